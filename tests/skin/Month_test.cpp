#include "skin/Month.h"

#include <gtest/gtest.h>

#include "core/A_Function.h"
#include "engine_fixture.h"
#include "services/pbba_command_service.h"
#include "skin/skin_state.h"

namespace vistrel {
namespace {

uint32_t At(uint16_t y, uint16_t mo, uint16_t d, uint16_t h = 0, uint16_t mi = 0, uint16_t s = 0) {
    return Time_To_Stamp(Time_Struct_HEADER{y, mo, d, h, mi, s});
}

struct Calendar {
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // The calendar open on the playback start `stamp`.
    void Open(uint32_t stamp, int32_t which = kMonthPlayback) {
        // The three times get the same stamp, so the calendar opens on it whichever of them is
        // asked for.
        d.Mon_P_N_T = d.Mon_B_F_T = d.Mon_B_T_T = static_cast<int32_t>(stamp);
        d.IE_Month_T = which;
        SET_Month(e, which);
    }
    template <typename Key>
    void Press(Key key) {
        key(d);
        Set_UI_Output_Month(e);
    }
    void Release() { Set_UI_Output_other_Month(e, 0, 0, 0); }
};

TEST(MonthGrid, RowsStartOnARealSaturday) {
    struct Case {
        const char* what;
        uint32_t stamp, first_cell;
    } const cases[] = {
        // 1 March 2009 is a Sunday: the row starts the day before.
        {"March 2009", At(2009, 3, 15, 10), At(2009, 2, 28)},
        // 1 August 2009 is a Saturday: the first row is the whole week before.
        {"August 2009", At(2009, 8, 9), At(2009, 7, 25)},
        // 1 January 2027 is a Friday, in the sixth ("Fr") column. The stamps'
        // own day count (2000 a common year) would put it under "Th".
        {"January 2027", At(2027, 1, 20, 8), At(2026, 12, 26)},
        // Before March 2000 the stamps' day count and the calendar agree.
        {"February 2000", At(2000, 2, 10), At(2000, 1, 29)},
        // A leap-year February that starts on a Saturday.
        {"February 2048", At(2048, 2, 10), At(2048, 1, 25)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calendar k;
        Get_Time_Array(k.e, c.stamp, 0);
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_Day[0]), c.first_cell);
        const Time_Struct_HEADER first = Stamp_To_Time(c.first_cell);
        EXPECT_EQ(Real_Weekday(first.year, first.month, first.day), 6u) << "a Saturday";
        EXPECT_NE(first.day, 1) << "the first row holds a day of the month before";
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_Day[41]), c.first_cell + 41 * 86400);
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_First_Day), c.first_cell);
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_PB_Month), c.first_cell + 22 * 86400);
        // The request values ask for windows that start on cell 0 and on the
        // selected day's midnight.
        const uint32_t midnight = c.stamp - c.stamp % 86400;
        EXPECT_EQ(PBBA_Window(kPbbaKindMonth, static_cast<uint32_t>(k.d.Mon_PB_Month)).start,
                  c.first_cell);
        EXPECT_EQ(PBBA_Window(kPbbaKindDay, static_cast<uint32_t>(k.d.Mon_PB_Day)).start, midnight);
        const uint32_t selected = (midnight - c.first_cell) / 86400;
        for (uint32_t i = 0; i < 42; ++i) EXPECT_EQ(k.d.Mon_Data[i], i == selected ? 4 : 0) << i;
    }
}

TEST(MonthGrid, RecordingFlagsMarkTheirCellsAndTheSelectedDay) {
    Calendar k;
    Get_Time_Array(k.e, At(2009, 3, 15), 0);
    int32_t flags[42] = {};
    flags[15] = 1;  // 15 March: cell 15 of a grid starting 28 February
    flags[20] = 1;
    k.e.month.Now_Time = At(2009, 3, 15, 8);
    Month_Bar_Flags(k.e, kPbbaKindMonth, flags, 42);
    EXPECT_EQ(k.d.Mon_Data[15], 5) << "selected with recording";
    EXPECT_EQ(k.d.Mon_Data[20], 1);
    EXPECT_EQ(k.d.Mon_Data[21], 0);
    EXPECT_EQ(Select_Month_Date(k.e, At(2009, 3, 20, 23)), 1);
    EXPECT_EQ(Select_Month_Date(k.e, At(2009, 2, 27)), 0) << "before the grid";
    EXPECT_EQ(Select_Month_Date(k.e, At(2009, 4, 11)), 0) << "after the grid";
    EXPECT_EQ(k.e.yuv2_paint.Bef_Mov.element, -2);
}

// A month step lands on the first of the month, not on the same day. That way 31 January goes to 1
// February and no day is asked for that the month lacks, while a time such as 06:07:08 is kept.
TEST(MonthKeys, MonthStepsWrapTheYearAndKeepTheTimeOfDay) {
    struct Case {
        int32_t add, sub;
        uint32_t from, to;
    } const cases[] = {
        {kStepMonth, 0, At(2009, 12, 17, 6, 7, 8), At(2010, 1, 1, 6, 7, 8)},
        {0, kStepMonth, At(2010, 1, 17, 6, 7, 8), At(2009, 12, 1, 6, 7, 8)},
        {kStepMonth, 0, At(2009, 1, 31, 23), At(2009, 2, 1, 23)},
    };
    for (const Case& c : cases) {
        Calendar k;
        k.Open(c.from);
        k.Press([&c](UI_MAIN_DOING_STRUCT_H& v) {
            v.Mon_Add = c.add;
            v.Mon_Sub = c.sub;
        });
        EXPECT_EQ(k.e.month.Now_Time, c.to);
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_Time), c.to);
        EXPECT_EQ(k.d.Mon_M, Stamp_To_Time(c.to).month);
        EXPECT_EQ(k.d.Mon_Add, 0) << "the step key is let go";
        EXPECT_EQ(k.d.Mon_Sub, 0);
    }
}

TEST(MonthKeys, SliderSlotsPickHalfHoursAndTheReleaseEndsTheDrag) {
    struct Case {
        int32_t slot;
        uint16_t hour, minute;
    } const cases[] = {{27, 13, 0}, {28, 13, 30}, {1, 0, 0}, {48, 23, 30}};
    for (const Case& c : cases) {
        Calendar k;
        k.Open(At(2009, 3, 7, 5, 4, 3));
        // Slot n stands for (n - 1) x 30 minutes: slot 28 gives 27 x 30 = 810 minutes, or 13:30.
        // Slots count from 1 because 0 means no slot is held; the old 4 minutes and 3 seconds are
        // dropped.
        k.Press([&c](UI_MAIN_DOING_STRUCT_H& v) { v.IE_ST3 = c.slot; });
        EXPECT_EQ(k.e.month.Now_Time, At(2009, 3, 7, c.hour, c.minute, 0)) << c.slot;
        EXPECT_EQ(k.d.Bar_Value[1], c.slot - 1);
        EXPECT_EQ(k.d.Mon_h, c.hour);
        EXPECT_EQ(k.d.Mon_m2, c.minute);
        EXPECT_EQ(k.d.UI_Key_Mode, kKeyModeSlider);
        EXPECT_EQ(k.e.yuv2_paint.Dont_Paint_UI_EN, 1);
        k.Release();
        EXPECT_EQ(k.d.IE_ST3, 0);
        EXPECT_EQ(k.d.UI_Key_Mode, 0) << "later presses are not drags";
        EXPECT_EQ(k.e.month.Now_Time, At(2009, 3, 7, c.hour, c.minute, 0));
    }
}

TEST(MonthKeys, ADayPickTakesTheDayWithTheTimeAndTheReleaseShowsIt) {
    Calendar k;
    k.Open(At(2009, 3, 7, 5, 4, 3));
    k.Press([](UI_MAIN_DOING_STRUCT_H& v) {
        v.Mon_Time = v.Mon_Day[20];  // what the day key writes: 20 March
        v.Mon_Cmd = 21;
        v.Day_change = 21;
    });
    EXPECT_EQ(k.e.month.Now_Time, At(2009, 3, 20, 5, 4, 3));
    EXPECT_EQ(k.d.Day_change, 0);
    EXPECT_EQ(k.d.UI_Key_Mode, kKeyModeDayPick);
    EXPECT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 16);
    k.Release();
    EXPECT_EQ(k.d.Mon_Cmd, 0);
    EXPECT_EQ(k.d.UI_Key_Mode, 0);
    EXPECT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 1);
    EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_Time), At(2009, 3, 20, 5, 4, 3));
    EXPECT_EQ(k.d.Mon_Data[20], 4) << "the picked day is the selected cell";
}

// The time just picked is kept and the other end moves to make room. An end of s + 3 is less than
// five seconds after s, so the start goes to s - 2; a start of s + 98 pushes the end from s + 100
// to s + 103.
TEST(MonthKeys, ConfirmingABackupTimeKeepsTheRangeFiveSecondsLong) {
    const uint32_t s = At(2009, 3, 7, 12);
    struct Case {
        const char* what;
        int32_t which;
        uint32_t start, end, picked, want_start, want_end;
    } const cases[] = {
        {"end 3 s after the start", kMonthBackupEnd, s, s + 100, s + 3, s - 2, s + 3},
        {"end before the start", kMonthBackupEnd, s, s + 100, s - 50, s - 55, s - 50},
        {"end far enough", kMonthBackupEnd, s, s + 100, s + 60, s, s + 60},
        {"start 2 s before the end", kMonthBackupStart, s, s + 100, s + 98, s + 98, s + 103},
        {"start far enough", kMonthBackupStart, s, s + 100, s + 10, s + 10, s + 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Calendar k;
        k.d.IE_Page2 = 2;
        k.d.Mon_B_F_T = static_cast<int32_t>(c.start);
        k.d.Mon_B_T_T = static_cast<int32_t>(c.end);
        k.d.IE_Month_T = c.which;
        SET_Month(k.e, c.which);
        k.e.month.Now_Time = c.picked;
        k.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_OK = 1; });
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_B_F_T), c.want_start);
        EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_B_T_T), c.want_end);
        EXPECT_EQ(k.d.IE_Month_T, kMonthClosed);
        EXPECT_EQ(k.d.IE_OK, 0);
    }
}

TEST(MonthKeys, CancelClosesWithoutWritingAndLeavesNoKeySet) {
    Calendar k;
    k.Open(At(2009, 3, 7, 12), kMonthBackupStart);
    // An hour of unsaved change, which the cancel must throw away.
    k.e.month.Now_Time += 3600;
    k.d.Day_change = 7;  // a day key whose press was not taken
    k.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_CL = 1; });
    EXPECT_EQ(static_cast<uint32_t>(k.d.Mon_B_F_T), At(2009, 3, 7, 12));
    EXPECT_EQ(k.d.IE_Month_T, kMonthClosed);
    for (int32_t flag :
         {k.d.IE_OK, k.d.IE_CL, k.d.Mon_Add, k.d.Mon_Sub, k.d.Day_change, k.d.IE_ST3})
        EXPECT_EQ(flag, 0);
}

// Calendar 1 belongs to page 1, and calendars 2 and 3, the two backup times, to page 2. Value 0 is
// a closed calendar and is not shown.
TEST(MonthKeys, TheCalendarIsDrawnOnlyOnThePageThatOpenedIt) {
    struct Case {
        int32_t which, page;
        bool shown;
    } const cases[] = {{1, 1, true},  {1, 2, false}, {2, 2, true}, {3, 2, true},
                       {2, 1, false}, {3, 0, false}, {0, 1, false}};
    for (const Case& c : cases) {
        UI_MAIN_DOING_STRUCT_H d{};
        d.IE_Month_T = c.which;
        d.IE_Page2 = c.page;
        EXPECT_EQ(Month_Calendar_Shown(d), c.shown) << c.which << " on page " << c.page;
    }
}

}  // namespace
}  // namespace vistrel
