// Texts from a recorder shown on a terminal: control characters and bytes
// that are not valid UTF-8 become "\xNN", so that a recorder cannot clear the
// screen, set a window title or break a line of the output.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// `text` with every control character (C0, DEL, C1, the bidirectional
// controls such as U+202E and the line and paragraph separators) and every
// byte outside a valid UTF-8 sequence written as "\xNN" (two upper-case hex
// digits, one a byte); a
// backslash is written as "\\" so that the result reads back unambiguously.
std::string Escape_Text(std::string_view text);

}  // namespace vistrel
