/*
 * Checks the text form of time stamps, both as a whole and by its date and clock parts, including
 * how it is cut to a small buffer.
 */
#include "core/time_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/A_Function.h"

namespace vistrel {
namespace {

TEST(TimeText, WritesTheOneDateTimeForm) {
    char out[64];
    get_Time_String(Time_To_Stamp({2009, 3, 7, 5, 4, 3}), out, sizeof out, 0);
    EXPECT_STREQ(out, "2009/03/07 05:04:03");
    EXPECT_EQ(std::strlen(out), 19u);
}

TEST(TimeText, IsCutToTheBufferWithItsTerminator) {
    // Room for the ten characters of the date and the terminator.
    char out[11];
    get_Time_String(0, out, sizeof out, 0);
    EXPECT_STREQ(out, "2000/01/01");
}

TEST(TimeText, PartsCarryTheirSeparators) {
    char out[8];
    EXPECT_EQ(get_YMD_Str(out, 7, 2, false), 3);
    EXPECT_STREQ(out, "07/");
    EXPECT_EQ(get_YMD_Str(out, 2026, 4, true), 5);
    EXPECT_STREQ(out, "2026 ");
    EXPECT_EQ(get_HMS_Str(out, 5, 2, false), 3);
    EXPECT_STREQ(out, "05:");
    // The last part still returns digits plus one, though a terminator stands where the separator
    // would be.
    EXPECT_EQ(get_HMS_Str(out, 59, 2, true), 3);
    EXPECT_STREQ(out, "59");
}

}  // namespace
}  // namespace vistrel
