// The keys of the shipped panel write the variables the pages read: each
// press is the engine's own press action on the key found under the point.
#include <gtest/gtest.h>

#include <functional>

#include "panel_render.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2_Input.h"

namespace vistrel::testing {
namespace {

constexpr char kSkin[] = "IE_KeyForm.YUV2";

// Finds what lies under the centre of instance `instance` of key `name`
// (after a paint has placed the keys); when it is that key, runs the press
// action of the key and its children. True when the key took the press.
bool Press(Panel_Render& p, const char* name, int instance) {
    const int key = Key_Index(p.f.e, name);
    if (key < 0) return false;
    int x = 0, y = 0;
    p.centre(key, instance, x, y);
    const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(p.f.e, x, y, kSkin);
    if (hit.element != key || hit.instance != instance) return false;
    LinK_I_O_Search_Key(p.f.e, hit);
    return true;
}

void Page(Panel_Render& p, int page, int calendar) {
    p.connected(16);
    p.f.e.UI_Main_Doing.IE_Page2 = page;
    p.f.e.UI_Main_Doing.IE_Month_T = calendar;
    for (int i = 0; i < 42; ++i) p.f.e.UI_Main_Doing.Mon_Day[i] = 1000 + i * 86400;
    p.paint();
}

TEST(ShippedSkinKeys, PressesWriteThePagesVariables) {
    struct Case {
        const char* key;
        int instance, page, calendar;
        std::function<void(const UI_MAIN_DOING_STRUCT_H&)> check;
    };
    const Case cases[] = {
        {"ChKeys", 7, 0, 0,
         [](const auto& d) {
             EXPECT_EQ(d.IE_CH, 6);
             EXPECT_EQ(d.IE_DOING, 6);
         }},
        {"Splits", 5, 0, 0,
         [](const auto& d) {
             EXPECT_EQ(d.IE_CH2, 4);
             EXPECT_EQ(d.IE_CH, 20);
             EXPECT_EQ(d.IE_DOING, 20);
         }},
        {"Tabs", 3, 0, 0, [](const auto& d) { EXPECT_EQ(d.IE_Page2, 2); }},
        {"PBTime", 1, 1, 0, [](const auto& d) { EXPECT_EQ(d.IE_SET_T, 1); }},
        {"PBCtl", 4, 1, 0,
         [](const auto& d) {
             EXPECT_EQ(d.IE_PB_PS, 3);
             EXPECT_EQ(d.IE_PB_PS2, 4);  // "pressed": not 0
         }},
        {"BKFrom", 1, 2, 0, [](const auto& d) { EXPECT_EQ(d.IE_SET_T, 2); }},
        {"BKTo", 1, 2, 0, [](const auto& d) { EXPECT_EQ(d.IE_SET_T, 3); }},
        {"BKStart", 1, 2, 0, [](const auto& d) { EXPECT_EQ(d.IE_ST, 1); }},
        {"Days", 19, 1, 1,
         [](const auto& d) {
             EXPECT_EQ(d.Mon_Time, 1000 + 18 * 86400);
             EXPECT_EQ(d.Mon_Cmd, 19);
             EXPECT_EQ(d.Day_change, 19);  // "a day was picked": not 0
         }},
        {"Slots", 27, 1, 1, [](const auto& d) { EXPECT_EQ(d.IE_ST3, 27); }},
        {"MonNext", 1, 1, 1, [](const auto& d) { EXPECT_EQ(d.Mon_Add, 1); }},
        {"MonPrev", 1, 2, 2, [](const auto& d) { EXPECT_EQ(d.Mon_Sub, 1); }},
        {"StepUps", 1, 1, 1, [](const auto& d) { EXPECT_EQ(d.Mon_Add, 2); }},
        {"StepDowns", 3, 1, 1, [](const auto& d) { EXPECT_EQ(d.Mon_Sub, 4); }},
        {"Confirm", 1, 1, 1, [](const auto& d) { EXPECT_EQ(d.IE_OK, 1); }},
        {"Cancel", 1, 2, 3, [](const auto& d) { EXPECT_EQ(d.IE_CL, 1); }},
    };
    for (const Case& c : cases) {
        Panel_Render p;
        ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
        Page(p, c.page, c.calendar);
        ASSERT_TRUE(Press(p, c.key, c.instance)) << c.key << " is not under its own centre";
        SCOPED_TRACE(c.key);
        c.check(p.f.e.UI_Main_Doing);
    }
}

TEST(ShippedSkinKeys, HiddenKeysCannotBePressed) {
    // The calendar's days while it is closed, a channel key of a 4-channel
    // recorder above channel 4, and the live page's split keys on playback.
    Panel_Render p;
    ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
    Page(p, 1, 0);
    EXPECT_FALSE(Press(p, "Days", 10));
    EXPECT_FALSE(Press(p, "Splits", 2));
    EXPECT_TRUE(Press(p, "ChKeys", 9));

    Panel_Render four;
    ASSERT_TRUE(four.load(VISTREL_SKIN_FILE));
    four.connected(4);
    four.paint();
    EXPECT_TRUE(Press(four, "ChKeys", 4));
    EXPECT_FALSE(Press(four, "ChKeys", 5));
}

}  // namespace
}  // namespace vistrel::testing
