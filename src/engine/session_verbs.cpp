#include "engine/session_verbs.h"

#include "engine/engine.h"

namespace vistrel {}  // namespace vistrel
