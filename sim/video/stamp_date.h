// Broken-down date and time of a recorder time stamp (seconds since
// 2000-01-01 00:00:00, recorder wall time), for the clock in the pictures.
#pragma once

#include <cstdint>

namespace vistrel::sim {

struct Stamp_Date {
    int year, month, day, hour, minute, second;
};

Stamp_Date Stamp_To_Date(uint32_t stamp);

}  // namespace vistrel::sim
