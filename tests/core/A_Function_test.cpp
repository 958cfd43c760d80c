/*
 * Checks the conversions between calendar times and second counts, the byte checksums and the
 * decimal text helpers. Stamps count seconds from the start of 2000, and the calendar tests build
 * their inputs with T and compare results field by field with ExpectTime. The conversions are run
 * in both directions, so an error in one can't hide behind the other. The current time is read
 * from a manual clock, which makes its result exact.
 */
#include "core/A_Function.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/bytes.h"
#include "core/time_source.h"

namespace vistrel {
namespace {

// Takes plain ints and casts them, since brace initialization would refuse to narrow them to 16
// bits. A date alone means midnight.
Time_Struct_HEADER T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return Time_Struct_HEADER{uint16_t(y), uint16_t(mo), uint16_t(d),
                              uint16_t(h), uint16_t(mi), uint16_t(s)};
}

void ExpectTime(const Time_Struct_HEADER& t, int y, int mo, int d, int h, int mi, int s) {
    EXPECT_EQ(t.year, y);
    EXPECT_EQ(t.month, mo);
    EXPECT_EQ(t.day, d);
    EXPECT_EQ(t.hour, h);
    EXPECT_EQ(t.minute, mi);
    EXPECT_EQ(t.second, s);
}

// The last case by hand: nine years from 2000 with leap days in 2004 and 2008 give 3,287 days, and
// March 7 adds 65. 3,352 days are 289,612,800 seconds, and 05:04:03 adds 18,243.
TEST(TimeStamp, KnownDatesFollowTheRecordersLeapRule) {
    struct Case {
        Time_Struct_HEADER time;
        uint32_t stamp;
    } cases[] = {
        {T(2000, 1, 1), 0},
        {T(2001, 1, 1), 31'536'000},   // 2000 is a common year
        {T(2004, 3, 1), 131'328'000},  // 1,520 days, February 2004 has 29
        {T(2000, 3, 1), 5'097'600},    // 59 days: no February 29 in 2000
        {T(2000, 12, 31, 23, 59, 59), 31'535'999},
        {T(2009, 3, 7, 5, 4, 3), 289'631'043},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Time_To_Stamp(c.time), c.stamp) << c.time.year << "-" << c.time.month;
        Time_Struct_HEADER back = Stamp_To_Time(c.stamp);
        ExpectTime(back, c.time.year, c.time.month, c.time.day, c.time.hour, c.time.minute,
                   c.time.second);
    }
}

TEST(TimeStamp, OutOfRangeFieldsAreClampedAndDaysMayOverflowTheMonth) {
    EXPECT_EQ(Time_To_Stamp(T(1999, 1, 1)), Time_To_Stamp(T(2000, 1, 1)));
    EXPECT_EQ(Time_To_Stamp(T(2150, 5, 5)), Time_To_Stamp(T(2099, 5, 5)));
    EXPECT_EQ(Time_To_Stamp(T(2010, 0, 5)), Time_To_Stamp(T(2010, 1, 5)));
    EXPECT_EQ(Time_To_Stamp(T(2010, 13, 5)), Time_To_Stamp(T(2010, 12, 5)));
    // Unlike year and month, the day is not clamped to its month: February 2010 has 28 days, so
    // day 30 lands on March 2.
    EXPECT_EQ(Time_To_Stamp(T(2010, 2, 30)), Time_To_Stamp(T(2010, 3, 2)));
}

TEST(TimeStamp, StampsBeyond2099ClampToTheLastSecond) {
    uint32_t last = Time_To_Stamp(T(2099, 12, 31, 23, 59, 59));
    ExpectTime(Stamp_To_Time(last), 2099, 12, 31, 23, 59, 59);
    // The last valid stamp is 3,155,673,599, so 32 bits leave room for larger values. Adding 400
    // days still does not wrap.
    for (uint32_t stamp : {last + 1, last + 86'400 * 400u, 0xFFFFFFFFu}) {
        ExpectTime(Stamp_To_Time(stamp), 2099, 12, 31, 23, 59, 59);
    }
}

TEST(TimeStamp, RoundTripsEveryMidnightOfTheRange) {
    // Counted up by one day per step, independently of the conversions, so Month_Date and both
    // directions must agree on the length of each month.
    uint32_t stamp = 0;
    for (int year = 2000; year <= 2099; ++year) {
        for (uint32_t month = 1; month <= 12; ++month) {
            for (uint32_t day = 1; day <= Month_Date(year, month); ++day) {
                ASSERT_EQ(Time_To_Stamp(T(year, month, day)), stamp);
                ExpectTime(Stamp_To_Time(stamp), year, month, day, 0, 0, 0);
                stamp += 86'400;
            }
        }
    }
}

TEST(TimeStamp, NowComesFromTheLocalTimeOfTheTimeSource) {
    ManualTimeSource time;
    time.set_local(LocalTime{2026, 12, 18, 11, 47, 5});
    EXPECT_EQ(Get_Now_Time_Stamp(time), Time_To_Stamp(T(2026, 12, 18, 11, 47, 5)));
    // 61 seconds carry into the minute: 11:47:05 becomes 11:48:06.
    time.advance_ms(61'000);
    EXPECT_EQ(Get_Now_Time_Stamp(time), Time_To_Stamp(T(2026, 12, 18, 11, 48, 6)));
}

TEST(CheckSum, ByteSumWrapsAndIgnoresMissingData) {
    std::vector<uint8_t> bytes(20'000'000, 0xFF);
    // The true sum 5,100,000,000 exceeds 32 bits and wraps to 805,032,704.
    EXPECT_EQ(Check_Sum_Process(bytes.data(), bytes.size()),
              static_cast<uint32_t>(20'000'000ull * 255));
    EXPECT_EQ(Check_Sum_Process(nullptr, 10), 0u);
    EXPECT_EQ(Check_Sum_Process(bytes.data(), 0), 0u);
}

TEST(CheckSum, SampledSumReadsTheFirstWordOfEveryWholeKilobyte) {
    // The 0x11 filler would show up in the sum if a byte outside the sampled words were read.
    // 3,000 bytes hold two whole blocks, giving 1 + 0x100.
    std::vector<uint8_t> bytes(3000, 0x11);
    put_u32le(&bytes[0], 1);
    put_u32le(&bytes[1024], 0x100);
    put_u32le(&bytes[2048], 0x10000);  // block 2 is not whole in 3,000 bytes
    EXPECT_EQ(Check_Sum_Process_1k(bytes.data(), 3000), 0x101u);
    EXPECT_EQ(Check_Sum_Process_1k(bytes.data(), 1023), 0u);
    EXPECT_EQ(Check_Sum_Process_1k(nullptr, 3000), 0u);
}

TEST(CheckSum, RecordRuleSwitchesAfter1024Bytes) {
    std::vector<uint8_t> bytes(1025, 1);
    EXPECT_EQ(Record_Check_Sum(bytes.data(), 1024), 1024u);
    // One byte more switches to the sampled sum: a single whole block, whose first word of four 1
    // bytes is 0x01010101.
    EXPECT_EQ(Record_Check_Sum(bytes.data(), 1025), 0x01010101u);
}

TEST(DecimalText, Str2IntSkipsEveryNonDigit) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {{"1a2", 12}, {"-5", 5}, {"", 0}, {" 42\r", 42}, {"4294967296", 0}};
    // A minus sign is skipped like other non-digits, and 4294967296, which is 2 to the 32nd, wraps
    // to 0.
    for (const Case& c : cases) EXPECT_EQ(Str2Int(c.text), c.value) << c.text;
}

TEST(DecimalText, Int2StrPadsToWidthAndNeverCutsANumber) {
    char out[16];
    Int2Str(out, sizeof out, 7, 3);
    EXPECT_STREQ(out, "007");
    Int2Str(out, sizeof out, 12345, 3);
    EXPECT_STREQ(out, "12345");
    Int2Str(out, sizeof out, 0, 1);
    EXPECT_STREQ(out, "0");
    // Width 0 writes nothing, not even a terminator, so the old text must survive.
    std::strcpy(out, "keep");
    Int2Str(out, sizeof out, 5, 0);
    EXPECT_STREQ(out, "keep");
    char small[4];
    // Four bytes hold the three leading digits and the terminator.
    Int2Str(small, sizeof small, 123456, 2);  // bounded by the buffer
    EXPECT_STREQ(small, "123");
}

}  // namespace
}  // namespace vistrel
