// The transport's state alone on a manual clock, for tests that need no
// service above the transport.
#pragma once

#include <memory>

#include "core/time_source.h"
#include "net/net_state.h"

namespace vistrel::testing {

struct NetFixture {
    ManualTimeSource time;
    std::unique_ptr<Net_State> state = std::make_unique<Net_State>(time);
    Net_State& e = *state;
};

}  // namespace vistrel::testing
