// Calls into parts of the client that are not built yet. Each stand-in does
// nothing but count its calls and keep its last arguments, so tests can see
// that the call was made. The part's owner replaces a stand-in by the real
// function (declared in the owner's header) and removes it from here.
#pragma once

#include <cstdint>

namespace vistrel {

struct Engine;

struct Standin_Calls {
    int count = 0;
    int32_t args[4] = {};
};

}  // namespace vistrel
