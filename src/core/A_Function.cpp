/*
 * Converts between calendar fields and a 32-bit stamp, adds up checksums, and turns numbers into
 * text and back. A stamp counts seconds from the start of 2000, and both directions walk the same
 * year and month lengths, so those helpers must stay shared. Nothing here keeps state; the current
 * time comes from the TimeSource passed in.
 */
#include "core/A_Function.h"

#include <algorithm>

#include "core/bytes.h"
#include "core/time_source.h"

namespace vistrel {

namespace {
constexpr uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint32_t kFirstYear = 2000;
constexpr uint32_t kEndYear = 2100;  // first year past the stamp range
}  // namespace

bool Is_Leap_Year(uint32_t year) {
    return year % 4 == 0 && year % 100 != 0;
}

uint32_t Year_Date(uint32_t year) {
    return Is_Leap_Year(year) ? 366 : 365;
}

// A month outside 1 to 12 is taken as the nearest one, which keeps the table index in range.
uint32_t Month_Date(uint32_t year, uint32_t month) {
    uint32_t m = std::clamp<uint32_t>(month, 1, 12) - 1;
    return kMonthDays[m] + ((m == 1 && Is_Leap_Year(year)) ? 1 : 0);
}

// Whole years, then whole months, then days are added up: 2000-01-02 01:00:00 is 1 * 86400 + 3600
// = 90000. Years outside 2000 to 2099 are pulled to the nearest end. Late years pass the signed
// 32-bit limit, so stamps must stay unsigned.
uint32_t Time_To_Stamp(Time_Struct_HEADER time) {
    uint32_t y = std::clamp<int>(static_cast<int>(time.year) - 2000, 0, 99);
    uint32_t m = std::clamp<int>(static_cast<int>(time.month) - 1, 0, 11);
    uint32_t d = std::clamp<int>(static_cast<int>(time.day) - 1, 0, 31);
    uint32_t year = kFirstYear + y;
    uint32_t days = 0;
    for (uint32_t past = kFirstYear; past < year; ++past) days += Year_Date(past);
    for (uint32_t month = 1; month <= m; ++month) days += Month_Date(year, month);
    return (days + d) * kSecondsPerDay + uint32_t{time.hour} * 3600u + uint32_t{time.minute} * 60u +
           uint32_t{time.second};
}

Time_Struct_HEADER Stamp_To_Time(uint32_t stamp) {
    uint32_t days = stamp / kSecondsPerDay;
    uint32_t rest = stamp % kSecondsPerDay;
    uint32_t year = kFirstYear;
    while (year < kEndYear && days >= Year_Date(year)) days -= Year_Date(year++);
    // Stamps past the range all give its last second.
    if (year >= kEndYear) return Time_Struct_HEADER{2099, 12, 31, 23, 59, 59};
    uint32_t month = 1;
    while (month < 12 && days >= Month_Date(year, month)) days -= Month_Date(year, month++);
    Time_Struct_HEADER t;
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(days + 1);
    t.hour = static_cast<uint16_t>(rest / 3600);
    t.minute = static_cast<uint16_t>(rest % 3600 / 60);
    t.second = static_cast<uint16_t>(rest % 60);
    return t;
}

uint32_t Get_Now_Time_Stamp(TimeSource& time) {
    LocalTime now = time.local_now();
    // Clamping comes before narrowing; otherwise -1 would turn into 65535.
    auto u16 = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 65535)); };
    return Time_To_Stamp(Time_Struct_HEADER{u16(now.year), u16(now.month), u16(now.day),
                                            u16(now.hour), u16(now.minute), u16(now.second)});
}

uint32_t Check_Sum_Process(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    uint32_t sum = 0;
    for (size_t i = 0; i < length; ++i) sum += bytes[i];
    return sum;
}

// Adds only the first four bytes of each full 1024-byte block, as a little-endian number. With
// 2500 bytes it reads at 0 and 1024 and ignores the last 452.
uint32_t Check_Sum_Process_1k(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    uint32_t sum = 0;
    for (size_t block = 0; block < length / 1024; ++block) sum += get_u32le(bytes + block * 1024);
    return sum;
}

// Exactly 1024 bytes still get the byte sum; 1025 get a single word.
uint32_t Record_Check_Sum(const uint8_t* bytes, size_t length) {
    return length <= 1024 ? Check_Sum_Process(bytes, length) : Check_Sum_Process_1k(bytes, length);
}

// Characters other than digits are skipped, so "12:30" gives 1230; too large a number wraps.
uint32_t Str2Int(const char* text) {
    uint32_t value = 0;
    if (text == nullptr) return 0;
    for (; *text != '\0'; ++text) {
        if (*text >= '0' && *text <= '9') value = value * 10u + static_cast<uint32_t>(*text - '0');
    }
    return value;
}

// Pads with zeros to width: 7 at width 3 gives "007", while 1234 at width 2 stays whole. A short
// buffer loses the last digits but is still terminated.
void Int2Str(char* buffer, size_t capacity, uint32_t value, int width) {
    if (buffer == nullptr || capacity == 0 || width <= 0) return;
    char digits[16];
    int n = 0;
    // Runs at least once, so 0 yields a digit; digits collect lowest first.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t out = 0;
    for (int pad = width - n; pad > 0 && out + 1 < capacity; --pad) buffer[out++] = '0';
    while (n > 0 && out + 1 < capacity) buffer[out++] = digits[--n];
    buffer[out] = '\0';
}

}  // namespace vistrel
