// The recorder's default recording schedule as its description gives it,
// computed with the standard library's calendar rather than the recorder's
// own conversions, so that the two readings of the description meet.
#pragma once

#include <chrono>
#include <cstdint>

namespace vistrel::sim::testing {

// Days of the time stamps count 2000 as a common year (no 29 February
// 2000), so from 1 March 2000 on they are one less than the Gregorian days
// since 2000-01-01 (day 60 is 1 March 2000 in the Gregorian count).
inline int64_t Gregorian_Days(uint32_t stamp_day) {
    return stamp_day >= 59 ? int64_t{stamp_day} + 1 : stamp_day;
}

// Time stamp of a date and time (from 1 March 2000 on).
inline uint32_t At(int y, unsigned m, unsigned d, int hh = 0, int mm = 0, int ss = 0) {
    using namespace std::chrono;
    const int64_t g =
        (sys_days{year{y} / month{m} / day{d}} - sys_days{year{2000} / 1 / 1}).count();
    return static_cast<uint32_t>((g - 1) * 86400 + hh * 3600 + mm * 60 + ss);
}

// The default schedule as its description gives it, for a recorder made at
// `made`, as of `now`: the cell word of channel at second t.
inline uint16_t Model_Word(int channel, uint32_t t, uint32_t made, uint32_t now) {
    using namespace std::chrono;
    const uint32_t first = (made / 86400 - 29) * 86400;
    if (t < first || t > now) return 0;
    const sys_days date = sys_days{year{2000} / 1 / 1} + days{Gregorian_Days(t / 86400)};
    const unsigned wd = weekday{date}.c_encoding();  // 0 Sunday
    if (channel == 15 && (wd == 0 || wd == 6)) return 0;
    const unsigned mday = static_cast<unsigned>(year_month_day{date}.day());
    const uint32_t tod = t % 86400;
    if (mday % 2 == 1 && tod >= 2 * 3600 && tod < 4 * 3600) return 0x20;
    uint16_t w = 0x01;
    if (tod >= 12 * 3600 && tod < 13 * 3600) w |= 0x02;
    if (channel == 0 && tod >= 18 * 3600 && tod < 18 * 3600 + 900) w |= 0x04;
    return w;
}

}  // namespace vistrel::sim::testing
