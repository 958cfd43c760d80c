// The one source of every clock reading in the engine: the wall clock (for the
// millisecond clock slots and the calendar time), the local broken-down time
// (for time stamps) and the processor clock. Tests drive a ManualTimeSource so
// that time-outs and pacing can be checked without sleeping.
#pragma once

#include <cstdint>

namespace vistrel {

struct LocalTime {
    int year = 2000;  // calendar year, e.g. 2026
    int month = 1;    // 1 to 12
    int day = 1;      // 1 to 31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Microseconds since 1970-01-01 00:00 UTC (what gettimeofday gives).
    virtual uint64_t wall_us() = 0;
    // The local date and time (what localtime gives for time()).
    virtual LocalTime local_now() = 0;
    // Processor time in clock() units (CLOCKS_PER_SEC a second).
    virtual int64_t cpu_clock() = 0;

    // Seconds since 1970, unsigned 32-bit, as time() would give.
    uint32_t calendar_seconds() { return static_cast<uint32_t>(wall_us() / 1000000u); }
};

// Reads the real clocks of the machine.
class SystemTimeSource final : public TimeSource {
public:
    uint64_t wall_us() override;
    LocalTime local_now() override;
    int64_t cpu_clock() override;
};

// A clock that moves only when told to; the local time follows the wall clock
// from the moment it was last set.
class ManualTimeSource final : public TimeSource {
public:
    explicit ManualTimeSource(uint64_t start_us = 1'700'000'000'000'000ull) : now_us_(start_us) {}

    uint64_t wall_us() override { return now_us_; }
    LocalTime local_now() override;
    int64_t cpu_clock() override { return cpu_; }

    void advance_ms(uint64_t ms) { now_us_ += ms * 1000u; }
    void advance_us(uint64_t us) { now_us_ += us; }
    void set_wall_us(uint64_t us) { now_us_ = us; }
    void set_cpu_clock(int64_t ticks) { cpu_ = ticks; }
    // Pins the local time to `t` at the present wall-clock reading.
    void set_local(const LocalTime& t);

private:
    uint64_t now_us_;
    int64_t cpu_ = 0;
    bool local_set_ = false;
    LocalTime local_base_{};
    uint64_t local_base_us_ = 0;
};

}  // namespace vistrel
