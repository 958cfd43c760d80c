// The recorder's time stamps: seconds since 2000-01-01 00:00:00 of its own
// wall clock, counted with its calendar rule (a leap year is divisible by 4
// and not by 100, so 2000 has 365 days).
#pragma once

#include <cstdint>

namespace vistrel::sim {

struct DateTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

uint32_t Stamp_Of(const DateTime& t);
DateTime Date_Of(uint32_t stamp);
// The local wall clock in milliseconds since 2000-01-01 00:00:00.
int64_t Local_Clock_Ms();

}  // namespace vistrel::sim
