// The help of vistrel-client: its usage and options, the keys of its window
// and its files. --help and the manual page are both made from it; a new
// option is added here, in client_help.cpp (and parsed in
// shell/file_locations.cpp).
#pragma once

#include "help/program_help.h"

namespace vistrel {

const help::Program& Client_Help();

}  // namespace vistrel
