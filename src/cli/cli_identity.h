// What the recorder said about itself in the session's second connect reply,
// as the commands print it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine.h"

namespace vistrel::cli {

// The text at `offset` of the second connect reply (the OS, serial, board or
// model field) without its "[OS] "-style prefix, as the recorder sent it:
// the caller escapes it for where it goes.
std::string Identity_Text(const Engine& e, uint32_t offset);

}  // namespace vistrel::cli
