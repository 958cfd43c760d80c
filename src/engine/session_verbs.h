// The engine's verbs for connecting to a recorder, logging in, waiting for the session and closing
// it.
#pragma once

namespace vistrel {

struct Engine;

}  // namespace vistrel
