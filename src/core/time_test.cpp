#include "core/time_test.h"

#include "core/time_source.h"

namespace vistrel {

namespace {
bool valid_slot(int slot) {
    return slot >= 0 && slot < kClockSlots;
}
}  // namespace

uint32_t Wall_Clock_Ms(TimeSource& time) {
    return static_cast<uint32_t>(time.wall_us() / 1000u);
}

void Start_C_Time(Clock_Slots& clocks, TimeSource& time, int slot) {
    if (valid_slot(slot)) clocks.Time_BS[slot] = Wall_Clock_Ms(time);
}

double Stop_C_Time(const Clock_Slots& clocks, TimeSource& time, int slot) {
    if (!valid_slot(slot)) return 0.0;
    return static_cast<double>(static_cast<uint32_t>(Wall_Clock_Ms(time) - clocks.Time_BS[slot]));
}

uint32_t Show_Clock_Time(double milliseconds) {
    // The unsigned wrap is what callers rely on when they subtract two readings.
    uint64_t whole = static_cast<uint64_t>(milliseconds);
    return static_cast<uint32_t>(whole * 100u);
}

}  // namespace vistrel
