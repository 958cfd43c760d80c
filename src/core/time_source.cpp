/*
 * Supplies clock readings either from the operating system or from a counter moved by hand. The
 * manual local time is derived on each call from the counter, relative to the pair of readings
 * that set_local() stores, so advancing the counter moves both clocks together.
 */
#include "core/time_source.h"

#include <sys/time.h>

#include <ctime>

#include "core/A_Function.h"

namespace vistrel {

uint64_t SystemTimeSource::wall_us() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    return static_cast<uint64_t>(tv.tv_sec) * 1000000u + static_cast<uint64_t>(tv.tv_usec);
}

LocalTime SystemTimeSource::local_now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // The C library counts years from 1900 and months from 0, while LocalTime holds the calendar
    // year and months 1 to 12.
    return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                     tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

int64_t SystemTimeSource::cpu_clock() {
    return static_cast<int64_t>(std::clock());
}

void ManualTimeSource::set_local(const LocalTime& t) {
    local_set_ = true;
    local_base_ = t;
    // Storing the wall reading beside the pinned time makes the elapsed time zero at this moment.
    local_base_us_ = now_us_;
}

LocalTime ManualTimeSource::local_now() {
    if (!local_set_) {
        // Without a pinned local time, treat the wall clock as UTC local time.
        std::time_t secs = static_cast<std::time_t>(now_us_ / 1000000u);
        std::tm tm{};
        gmtime_r(&secs, &tm);
        return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                         tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    }
    // Walk forward from the pinned time using the recorder's own calendar.
    Time_Struct_HEADER base{
        static_cast<uint16_t>(local_base_.year),   static_cast<uint16_t>(local_base_.month),
        static_cast<uint16_t>(local_base_.day),    static_cast<uint16_t>(local_base_.hour),
        static_cast<uint16_t>(local_base_.minute), static_cast<uint16_t>(local_base_.second)};
    // Part seconds are dropped: 1,999 ms after pinning, the local time has moved by one second.
    uint32_t elapsed_s = static_cast<uint32_t>((now_us_ - local_base_us_) / 1000000u);
    // Going through a stamp carries the added seconds into minutes, days, months and years.
    Time_Struct_HEADER t = Stamp_To_Time(Time_To_Stamp(base) + elapsed_s);
    return LocalTime{t.year, t.month, t.day, t.hour, t.minute, t.second};
}

}  // namespace vistrel
