/*
 * Converts between calendar dates and seconds since the start of 2000 by adding or removing whole
 * years, then whole months, then days. Both directions share the same year and month lengths, so
 * they must change together. Local_Clock_Ms feeds the system's local time through the same count.
 */
#include "sim/stamp.h"

#include <sys/time.h>

#include <ctime>

namespace vistrel::sim {
namespace {

bool Leap(int year) {
    return year % 4 == 0 && year % 100 != 0;
}
int Year_Days(int year) {
    return Leap(year) ? 366 : 365;
}
int Month_Days(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (month == 2 && Leap(year)) ? 29 : kDays[month - 1];
}

}  // namespace

uint32_t Stamp_Of(const DateTime& t) {
    // Year and month are clamped because the loops and the month table rely on them; the day has
    // no upper limit, so 31 April counts as 1 May.
    int year = t.year < 2000 ? 2000 : (t.year > 2099 ? 2099 : t.year);
    int month = t.month < 1 ? 1 : (t.month > 12 ? 12 : t.month);
    uint32_t days = 0;
    for (int y = 2000; y < year; ++y) days += static_cast<uint32_t>(Year_Days(y));
    for (int m = 1; m < month; ++m) days += static_cast<uint32_t>(Month_Days(year, m));
    days += static_cast<uint32_t>(t.day > 0 ? t.day - 1 : 0);
    return days * 86400u + static_cast<uint32_t>(t.hour * 3600 + t.minute * 60 + t.second);
}

DateTime Date_Of(uint32_t stamp) {
    DateTime t;
    uint32_t days = stamp / 86400;
    uint32_t r = stamp % 86400;
    t.hour = static_cast<int>(r / 3600);
    t.minute = static_cast<int>(r % 3600 / 60);
    t.second = static_cast<int>(r % 60);
    int year = 2000;
    while (year < 2100 && days >= static_cast<uint32_t>(Year_Days(year))) {
        days -= static_cast<uint32_t>(Year_Days(year));
        ++year;
    }
    // The years 2000 to 2099 hold 36,524 days, so stamps from 3,155,673,600 on end here. Without
    // this return the month loop could run past December and off the table.
    if (year == 2100) return DateTime{2099, 12, 31, 23, 59, 59};
    int month = 1;
    while (days >= static_cast<uint32_t>(Month_Days(year, month))) {
        days -= static_cast<uint32_t>(Month_Days(year, month));
        ++month;
    }
    t.year = year;
    t.month = month;
    t.day = static_cast<int>(days) + 1;
    return t;
}

int64_t Local_Clock_Ms() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm lt{};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    DateTime d{lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec};
    // Widened before the multiplication, as the milliseconds soon outgrow 32 bits.
    return int64_t{Stamp_Of(d)} * 1000 + tv.tv_usec / 1000;
}

}  // namespace vistrel::sim
