// An engine as a front end holds it: made and destroyed here, and otherwise
// seen only through the face (engine_face.h). The front ends do not include
// engine/engine.h, so a reach into the engine's records does not compile
// there.
#pragma once

#include <memory>

namespace vistrel {

struct Engine;
class TimeSource;
class Window;

struct Engine_Deleter {
    void operator()(Engine* e) const noexcept;
};
using Engine_Handle = std::unique_ptr<Engine, Engine_Deleter>;

// A new engine on `time_source`, running in `window`; both must outlive it.
[[nodiscard]] Engine_Handle Make_Engine(TimeSource& time_source, Window& window);

}  // namespace vistrel
