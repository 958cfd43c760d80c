// The engine's verbs for what is shown and heard: live cameras and split pages, playback from a
// time at a speed, listening to a camera.
#pragma once

namespace vistrel {

struct Engine;

}  // namespace vistrel
