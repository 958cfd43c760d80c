/*
 * Creates and deletes the engine where its full type is known; holders need only its declaration.
 */
#include "engine/engine_handle.h"

#include "engine/engine.h"

namespace vistrel {

void Engine_Deleter::operator()(Engine* e) const noexcept {
    delete e;
}

Engine_Handle Make_Engine(TimeSource& time_source, Window& window) {
    return Engine_Handle(new Engine(time_source, window));
}

}  // namespace vistrel
