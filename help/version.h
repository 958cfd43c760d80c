// The version of the programs, from the project's version in CMakeLists.txt.
#pragma once

namespace vistrel::help {

const char* Version();

}  // namespace vistrel::help
