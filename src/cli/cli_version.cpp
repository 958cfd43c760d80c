#include <cstdio>

#include "cli/commands.h"

namespace vistrel::cli {

int Run_Version(int /*argc*/, char** /*argv*/) {
    std::printf("vistrel-cli 0.1.0\n");
    return 0;
}

}  // namespace vistrel::cli
