/*
 * Builds the text in a local buffer, part by part, each call returning how far to move the write
 * position, then copies as much as the caller's buffer holds.
 */
#include "core/time_text.h"

#include <cstring>

#include "core/A_Function.h"

namespace vistrel {

namespace {
// Exactly `digits` digits, leading zeros, higher digits dropped.
void put_digits(char* out, uint32_t value, int digits) {
    // Filling from the right takes the lowest digits first: 2009 in two digits gives "09".
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

int put_part(char* out, uint32_t value, int digits, char separator) {
    if (digits < 0) digits = 0;
    put_digits(out, value, digits);
    out[digits] = separator;
    out[digits + 1] = '\0';
    return digits + 1;
}
}  // namespace

int get_YMD_Str(char* out, uint32_t value, int digits, bool last) {
    return put_part(out, value, digits, last ? ' ' : '/');
}

int get_HMS_Str(char* out, uint32_t value, int digits, bool last) {
    // The last part has a NUL as its separator, so the returned count includes it and is one more
    // than the visible digits.
    return put_part(out, value, digits, last ? '\0' : ':');
}

void get_Time_String(uint32_t stamp, char* out, size_t size, int /*short_year*/) {
    if (out == nullptr || size == 0) return;
    Time_Struct_HEADER t = Stamp_To_Time(stamp);
    // The six parts need 20 bytes, the terminator included.
    char text[32];
    char* p = text;
    p += get_YMD_Str(p, t.year, 4, false);
    p += get_YMD_Str(p, t.month, 2, false);
    p += get_YMD_Str(p, t.day, 2, true);
    p += get_HMS_Str(p, t.hour, 2, false);
    p += get_HMS_Str(p, t.minute, 2, false);
    get_HMS_Str(p, t.second, 2, true);
    size_t n = std::strlen(text);
    // The size is at least 1 here, so size - 1 cannot wrap; a short buffer gets the beginning of
    // the text.
    if (n > size - 1) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = '\0';
}

}  // namespace vistrel
