// Time stamps of the recorder (seconds since 2000-01-01 00:00:00 on its wall
// clock), their broken-down form, the two packet check sums and the decimal
// text conversions shared by every service.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

class TimeSource;

// Broken-down recorder time; twelve bytes, passed by value.
struct Time_Struct_HEADER {
    uint16_t year = 2000;  // 2000 to 2099
    uint16_t month = 1;    // 1 to 12
    uint16_t day = 1;      // 1 to 31
    uint16_t hour = 0;     // 0 to 23
    uint16_t minute = 0;   // 0 to 59
    uint16_t second = 0;   // 0 to 59
};
static_assert(sizeof(Time_Struct_HEADER) == 12);

// The recorder's leap rule: divisible by 4 and not by 100, so 2000 is common.
bool Is_Leap_Year(uint32_t year);
uint32_t Year_Date(uint32_t year);                   // 365 or 366
uint32_t Month_Date(uint32_t year, uint32_t month);  // month 1 to 12

uint32_t Time_To_Stamp(Time_Struct_HEADER time);
Time_Struct_HEADER Stamp_To_Time(uint32_t stamp);
// The stamp of the current local time.
uint32_t Get_Now_Time_Stamp(TimeSource& time);

// Wrapping sum of `length` bytes; 0 for no bytes.
uint32_t Check_Sum_Process(const uint8_t* bytes, size_t length);
// Wrapping sum of the first little-endian word of every whole 1,024-byte block.
uint32_t Check_Sum_Process_1k(const uint8_t* bytes, size_t length);
// The record check sum: byte sum up to 1,024 bytes, the sampled sum beyond.
uint32_t Record_Check_Sum(const uint8_t* bytes, size_t length);

// Decimal value of the digits of `text`; every other character is skipped.
uint32_t Str2Int(const char* text);
// Writes `value` with at least `width` digits, zero-padded, and a NUL. A width
// of 0 writes nothing. `capacity` bounds what is written, NUL included.
void Int2Str(char* buffer, size_t capacity, uint32_t value, int width);

}  // namespace vistrel
