// The calendar of the shipped panel, clicked as the view clicks it: no
// calendar key leaves the panel unable to send, and a held hour key repeats
// at the panel's cadence.
#include <gtest/gtest.h>

#include <vector>

#include "engine/inet_main.h"
#include "panel_render.h"
#include "skin/Month.h"
#include "skin/YUV2_Input.h"

namespace vistrel::testing {
namespace {

struct Calendar_Panel {
    Panel_Render p;
    Engine& e = p.f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;

    Calendar_Panel() {
        EXPECT_EQ(INET_FormCreate(e), 0);  // the command service builds the view changes
        EXPECT_TRUE(p.load(VISTREL_SKIN_FILE));
        p.connected(16);
        p.paint();
    }
    // Every ICMD packet the panel's keys send raises the command's sequence.
    int Sends() const { return static_cast<int>(e.icmd.icmd_pivot[0].send_sequence); }

    bool Point(const char* name, int instance, int& x, int& y) {
        const int key = Key_Index(e, name);
        if (key < 0) return false;
        p.centre(key, instance, x, y);
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, x, y, nullptr);
        return hit.element == key && hit.instance == instance;
    }
    // Press and release at the centre of the key's instance; false when the
    // key is not there to be clicked.
    bool Click(const char* name, int instance) {
        int x = 0, y = 0;
        if (!Point(name, instance, x, y)) return false;
        YUV2_View_Mouse_Down(e, x, y);
        YUV2_View_Mouse_Up(e, x, y);
        p.paint();
        return true;
    }
};

TEST(ShippedSkinCalendar, AfterEveryCalendarKeyACameraKeyStillReachesTheRecorder) {
    struct Case {
        const char* key;
        int instance;
    } const cases[] = {
        {"Days", 19},     {"Slots", 27},  {"Slots", 1},   {"MonNext", 1},   {"MonPrev", 1},
        {"StepUps", 1},   {"StepUps", 2}, {"StepUps", 3}, {"StepDowns", 1}, {"StepDowns", 2},
        {"StepDowns", 3}, {"Confirm", 1}, {"Cancel", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.key << " " << c.instance);
        Calendar_Panel k;
        ASSERT_TRUE(k.Click("Tabs", 2));
        ASSERT_EQ(k.d.IE_Page2, 1);
        ASSERT_TRUE(k.Click("PBTime", 1));
        ASSERT_EQ(k.d.IE_Month_T, kMonthPlayback);
        ASSERT_TRUE(k.Click(c.key, c.instance)) << "not on the open calendar";
        for (int32_t flag :
             {k.d.IE_OK, k.d.IE_CL, k.d.Mon_Add, k.d.Mon_Sub, k.d.Day_change, k.d.IE_ST3}) {
            EXPECT_EQ(flag, 0) << "a flag the main page waits on is still set";
        }
        EXPECT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 1);
        EXPECT_EQ(k.e.yuv2_paint.Dont_Paint_UI_EN, 0);
        // Close the calendar if the key left it open, then pick camera 5.
        if (k.d.IE_Month_T != kMonthClosed) {
            ASSERT_TRUE(k.Click("Cancel", 1));
        }
        const int sends = k.Sends();
        ASSERT_TRUE(k.Click("ChKeys", 5));
        EXPECT_EQ(k.Sends(), sends + 1) << "the camera key was not sent";
        EXPECT_EQ(k.d.IE_Key_Bytes[kKeyByteLayout], 4);
    }
}

TEST(ShippedSkinCalendar, AHeldHourKeyStepsAtThePressThenRepeatsUntilTheRelease) {
    Calendar_Panel k;
    ASSERT_TRUE(k.Click("Tabs", 2));
    ASSERT_TRUE(k.Click("PBTime", 1));
    int x = 0, y = 0;
    ASSERT_TRUE(k.Point("StepUps", 1, x, y));
    const uint32_t opened = k.e.month.Now_Time;
    YUV2_View_Mouse_Down(k.e, x, y);
    EXPECT_EQ(k.e.month.Now_Time, opened + 3600) << "one hour at the press";
    std::vector<int> step_ms;
    uint32_t last = k.e.month.Now_Time;
    for (int tick = 1; tick <= 150; ++tick) {
        Timer10ms_Loop(k.e);
        if (k.e.month.Now_Time != last) {
            EXPECT_EQ(k.e.month.Now_Time - last, 3600u);
            step_ms.push_back(tick * 30);
            last = k.e.month.Now_Time;
        }
    }
    ASSERT_GE(step_ms.size(), 5u);
    EXPECT_GE(step_ms[0], 1350);
    EXPECT_LE(step_ms[0], 1700);
    for (size_t i = 1; i < step_ms.size(); ++i) {
        const int gap = step_ms[i] - step_ms[i - 1];
        EXPECT_TRUE(gap == 120 || gap == 150) << gap;
    }
    YUV2_View_Mouse_Up(k.e, x, y);
    const uint32_t released = k.e.month.Now_Time;
    for (int tick = 0; tick < 90; ++tick) Timer10ms_Loop(k.e);
    EXPECT_EQ(k.e.month.Now_Time, released);
    EXPECT_EQ(k.d.Mon_Add, 0);
    EXPECT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 1);
}

TEST(ShippedSkinCalendar, AReleaseLostOutsideTheViewIsMadeUpAtTheNextPress) {
    Calendar_Panel k;
    ASSERT_TRUE(k.Click("Tabs", 2));
    ASSERT_TRUE(k.Click("PBTime", 1));
    int x = 0, y = 0;
    ASSERT_TRUE(k.Point("StepUps", 1, x, y));
    YUV2_View_Mouse_Down(k.e, x, y);  // held, and released outside the view
    for (int tick = 0; tick < 100; ++tick) Timer10ms_Loop(k.e);
    ASSERT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 2);
    const uint32_t held = k.e.month.Now_Time;
    // The next press finishes the lost one: nothing repeats any more and
    // the panel takes presses again.
    // (The cancel key cannot be hit while the step holds the enable level.)
    EXPECT_FALSE(k.Point("Cancel", 1, x, y));
    YUV2_View_Mouse_Down(k.e, x, y);
    YUV2_View_Mouse_Up(k.e, x, y);
    k.p.paint();
    for (int tick = 0; tick < 90; ++tick) Timer10ms_Loop(k.e);
    EXPECT_EQ(k.e.month.Now_Time, held);
    EXPECT_EQ(k.e.yuv2_input.YUV2_Base_EN_Mod, 1);
    EXPECT_EQ(k.e.yuv2_paint.Dont_Paint_UI_EN, 0);
    EXPECT_EQ(k.d.IE_Month_T, kMonthClosed) << "and the press itself was the cancel key's";
    const int sends = k.Sends();
    if (k.d.IE_Month_T != kMonthClosed) {
        ASSERT_TRUE(k.Click("Cancel", 1));
    }
    ASSERT_TRUE(k.Click("ChKeys", 5));
    EXPECT_EQ(k.Sends(), sends + 1);
}

}  // namespace
}  // namespace vistrel::testing
