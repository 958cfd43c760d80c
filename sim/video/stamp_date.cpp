#include "sim/video/stamp_date.h"

namespace vistrel::sim {
namespace {

// The recorder's calendar: a leap year is divisible by 4 and not by 100, so
// 2000 has 365 days. The clock drawn in the picture must agree with the stamps.
bool leap(int y) {
    return y % 4 == 0 && y % 100 != 0;
}

}  // namespace

Stamp_Date Stamp_To_Date(uint32_t stamp) {
    Stamp_Date d{};
    uint32_t days = stamp / 86400;
    const uint32_t secs = stamp % 86400;
    d.hour = static_cast<int>(secs / 3600);
    d.minute = static_cast<int>(secs / 60 % 60);
    d.second = static_cast<int>(secs % 60);
    int y = 2000;
    while (days >= (leap(y) ? 366u : 365u)) days -= leap(y++) ? 366u : 365u;
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int m = 0;
    for (; m < 11; ++m) {
        const uint32_t len = static_cast<uint32_t>(kMonthDays[m] + (m == 1 && leap(y) ? 1 : 0));
        if (days < len) break;
        days -= len;
    }
    d.year = y;
    d.month = m + 1;
    d.day = static_cast<int>(days) + 1;
    return d;
}

}  // namespace vistrel::sim
