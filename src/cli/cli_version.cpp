#include <cstdio>

#include "cli/commands.h"
#include "help/version.h"

namespace vistrel::cli {

int Run_Version(int /*argc*/, char** /*argv*/) {
    std::printf("vistrel-cli %s\n", help::Version());
    return 0;
}

}  // namespace vistrel::cli
