// A fresh engine on a manual clock and a headless window, for every test.
#pragma once

#include <memory>

#include "core/time_source.h"
#include "engine/engine.h"
#include "engine/headless_window.h"

namespace vistrel::testing {

struct EngineFixture {
    ManualTimeSource time;
    HeadlessWindow window;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>(time, window);
    Engine& e = *engine;
};

}  // namespace vistrel::testing
