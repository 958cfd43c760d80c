// Shell completion of a program with commands (vistrel-cli), made from its
// help: the commands, each command's options, the words after its first
// argument, file and folder names for the options that take them, and for a
// HOST:PORT argument the recorders of the desktop client's DVR list.
#pragma once

#include <string>

#include "help/program_help.h"

namespace vistrel::help {

// How an option's value is completed, from the name of the value: FILE... a
// file name, DIR a folder, anything else nothing.
enum class Value_Completion { none, file, folder };
Value_Completion Completion_Of(const std::string& value);

std::string Bash_Completion(const Program& p);
std::string Zsh_Completion(const Program& p);

}  // namespace vistrel::help
