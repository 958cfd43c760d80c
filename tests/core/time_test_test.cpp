/*
 * Checks the numbered stopwatch slots, which are restarted and read independently against a manual
 * clock, and the conversion of their readings to hundredths of a millisecond.
 */
#include "core/time_test.h"

#include <gtest/gtest.h>

#include "core/time_source.h"

namespace vistrel {
namespace {

TEST(ClockSlots, ReadTheMillisecondsSinceTheirOwnRestart) {
    ManualTimeSource time;
    Clock_Slots clocks;
    Start_C_Time(clocks, time, 1);
    time.advance_ms(100);
    Start_C_Time(clocks, time, 10);
    time.advance_ms(250);
    EXPECT_DOUBLE_EQ(Stop_C_Time(clocks, time, 10), 250.0);
    EXPECT_DOUBLE_EQ(Stop_C_Time(clocks, time, 1), 350.0);  // untouched by slot 10
    EXPECT_EQ(Show_Clock_Time(Stop_C_Time(clocks, time, 10)), 25'000u);
}

TEST(ClockSlots, ANeverRestartedSlotReadsTheRawMillisecondCount) {
    // The clock is set in microseconds; the 456 below a whole millisecond are dropped.
    ManualTimeSource time(5'000'123'456ull);
    Clock_Slots clocks;
    EXPECT_DOUBLE_EQ(Stop_C_Time(clocks, time, 3), 5'000'123.0);
}

TEST(ClockSlots, ReadingsSurviveTheWrapOfTheMillisecondCount) {
    ManualTimeSource time((0x1'0000'0000ull - 40) * 1000);  // 40 ms before the wrap
    Clock_Slots clocks;
    Start_C_Time(clocks, time, 1);
    time.advance_ms(100);
    // The count goes from 2^32 - 40 to 60, and the difference modulo 2^32 is still 100.
    EXPECT_DOUBLE_EQ(Stop_C_Time(clocks, time, 1), 100.0);
}

TEST(ClockSlots, HundredthsWrapAt32Bits) {
    // The fraction is dropped before multiplying by 100: 42,949,673 gives 4,294,967,300, which is
    // 4 past 2^32. Likewise 1.99 gives 100, not 199.
    EXPECT_EQ(Show_Clock_Time(42'949'673.5), 4u);  // 4,294,967,300 wraps
    EXPECT_EQ(Show_Clock_Time(1.99), 100u);
}

}  // namespace
}  // namespace vistrel
