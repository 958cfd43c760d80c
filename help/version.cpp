#include "help/version.h"

namespace vistrel::help {

const char* Version() {
    return VISTREL_VERSION;
}

}  // namespace vistrel::help
