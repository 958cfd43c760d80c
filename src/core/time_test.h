// The 32 elapsed-time clock slots. Slot 1 runs free from start-up and measures
// durations and time-outs; slots 10 to 26 are the per-channel playback clocks.
// Every reading comes from the engine's time source.
#pragma once

#include <cstdint>

namespace vistrel {

class TimeSource;

constexpr int kClockSlots = 32;

struct Clock_Slots {
    uint32_t Time_BS[kClockSlots] = {};  // start reading of each slot, in ms
};

// Wall-clock milliseconds modulo 2^32, the unit of every slot.
uint32_t Wall_Clock_Ms(TimeSource& time);

void Start_C_Time(Clock_Slots& clocks, TimeSource& time, int slot);
// Milliseconds since the slot's last restart, in unsigned 32-bit arithmetic.
double Stop_C_Time(const Clock_Slots& clocks, TimeSource& time, int slot);
// The integer part of `milliseconds` times 100 (hundredths of a ms), wrapping.
uint32_t Show_Clock_Time(double milliseconds);

}  // namespace vistrel
