// The command line of vistrel-recorder.
#pragma once

#include <string>
#include <vector>

#include "sim/recorder.h"

namespace vistrel::sim {

// Reads the arguments (without the program name) into *options. On a bad
// argument returns false with a one-line reason in *error. *help is set for
// --help.
bool Parse_Recorder_Args(const std::vector<std::string>& args, RecorderOptions* options, bool* help,
                         std::string* error);
// The --help text, made from recorder_help.cpp, where a new option is added.
const char* Recorder_Usage();

}  // namespace vistrel::sim
