// The one date-time text of the client ("2009/03/07 05:04:03") and its parts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

// Writes the date and time of `stamp` into `out` (`size` bytes, the last of
// which becomes the terminator). `short_year` is kept for callers; only the
// four-digit year form is written.
void get_Time_String(uint32_t stamp, char* out, size_t size, int short_year);
// Write `value` with exactly `digits` digits, then "/" or " " (date part, the
// last one) or ":" or nothing (time part, the last one); return digits + 1.
// `out` must hold digits + 2 bytes.
int get_YMD_Str(char* out, uint32_t value, int digits, bool last);
int get_HMS_Str(char* out, uint32_t value, int digits, bool last);

}  // namespace vistrel
