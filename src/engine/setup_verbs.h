// The engine's verbs for the recorder's settings and channel titles: reading them, applying a setup
// record, setting a title.
#pragma once

namespace vistrel {

struct Engine;

}  // namespace vistrel
