#include "core/standins.h"

#include "core/engine.h"

namespace vistrel {}  // namespace vistrel
