// The help of vistrel-cli: every command's usage, what it does and its
// options. --help, the manual page and the shell completion are all made
// from it; a new command or option is added here, in cli_help.cpp.
#pragma once

#include "help/program_help.h"

namespace vistrel::cli {

const help::Program& Cli_Help();

}  // namespace vistrel::cli
