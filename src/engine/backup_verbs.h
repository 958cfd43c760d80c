// The engine's verbs for the backup download: starting and stopping it.
#pragma once

namespace vistrel {

struct Engine;

}  // namespace vistrel
