#include "engine/view_verbs.h"

#include "engine/engine.h"

namespace vistrel {}  // namespace vistrel
