// The help of vistrel-recorder: its usage, every option and every fault
// mode. --help and the manual page are both made from it; a new option is
// added here, in recorder_help.cpp (and parsed in cli_options.cpp).
#pragma once

#include "help/program_help.h"

namespace vistrel::sim {

const help::Program& Recorder_Help();

}  // namespace vistrel::sim
