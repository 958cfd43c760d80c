// The desktop application as a function, for vistrel-client (app/main.cpp)
// and for a test build that reads the simulated recorder's picture strips
// into the paint log (bench/client_strips.cpp).
#pragma once

#include "shell/paint_log.h"

namespace vistrel {

// Runs the client with its command line; the exit status. `strip_reader`,
// when given, reads the strips of the painted pictures for --paint-log.
int Run_Client(int argc, char** argv, Strip_Reader strip_reader);

}  // namespace vistrel
