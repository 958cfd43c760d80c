// The speed-dome page: mode keys toggle, slider picks start a drag that a
// release ends, command keys act once, the preset page flips.
#include <gtest/gtest.h>

#include "skin/Speed_Dome.h"
#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::SkinFixture;

struct Dome {
    SkinFixture t;
    Engine& e = t.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    template <typename Key>
    void Press(Key key) {
        // Calls the dome's two hooks directly around the key's write, so most tests here need
        // neither a skin nor a hit test.
        Set_UI_Input_Speed_Dome(e);
        key(d);
        Set_UI_Output_Speed_Dome(e);
    }
};

TEST(SpeedDome, StartUpValues) {
    Dome p;
    EXPECT_EQ(p.d.Dm_SCh[0], 16);
    EXPECT_EQ(p.d.Dm_SCh[99], 16);
    EXPECT_EQ(p.d.Dm_SPre[50], 0);
    EXPECT_EQ(p.d.Bar_Value[1], 0);
    EXPECT_EQ(p.d.Bar_Value[2], 5);
    EXPECT_EQ(p.d.MOD, 0);
    EXPECT_EQ(p.d.Dm_Cmd, 0);
}

TEST(SpeedDome, TheInputHookTakesTheLayoutByteAsASignedChannel) {
    Dome p;
    // The layout byte is read as a signed 8-bit number, so 0xFF becomes -1 and not 255, while 16
    // passes through unchanged.
    for (auto [byte, channel] : {std::pair{5, 5}, {0xFF, -1}, {16, 16}}) {
        p.d.IE_Key_Bytes[0] = static_cast<uint8_t>(byte);
        Set_UI_Input_Speed_Dome(p.e);
        EXPECT_EQ(p.d.Dm_Ch, channel);
    }
}

TEST(SpeedDome, TheSameModeKeyTwiceTurnsTheModeOff) {
    Dome p;
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 3; });
    EXPECT_EQ(p.d.MOD, 3);
    // The key writes the 3 that is already there, so the hooks need the mode from before the press
    // to see that it is the same key again.
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 3; });
    EXPECT_EQ(p.d.MOD, 0);
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 2; });
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 5; });
    EXPECT_EQ(p.d.MOD, 5) << "another mode key switches over";
}

TEST(SpeedDome, CommandKeysActOnceAndTwentyOneFlipsThePresetPage) {
    Dome p;
    // The output hook resets Dm_Cmd after acting on it. Without that, the empty press below would
    // flip the page back.
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.Dm_Cmd = 21; });
    EXPECT_EQ(p.d.A_Num, kDomePresetPage);
    EXPECT_EQ(p.d.Dm_Cmd, kDomeNoCommand);
    p.Press([](UI_MAIN_DOING_STRUCT_H&) {});  // no command key: nothing flips
    EXPECT_EQ(p.d.A_Num, kDomePresetPage);
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.Dm_Cmd = 21; });
    EXPECT_EQ(p.d.A_Num, 0);

    // Command 4 raises the enable level until its held key is released.
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) {
        d.Dm_Cmd = 4;
        d.MOD2 = 4;
    });
    EXPECT_EQ(p.e.yuv2_input.YUV2_Base_EN_Mod, 2);
    p.e.yuv2_paint.Bef_Mov = {0, 0};
    Set_UI_Output_other_Speed_Dome(p.e, 0, 10, 20, -1);
    EXPECT_EQ(p.e.yuv2_input.YUV2_Base_EN_Mod, 1);
    EXPECT_EQ(p.d.MOD2, 0);
    EXPECT_EQ(p.e.yuv2_paint.Bef_Mov.element, -2) << "repaint";
    EXPECT_EQ(p.d.SD_Mouse, 10);
    EXPECT_EQ(p.d.SD_Mouse_Y, 20);

    // While a slider drag runs, command keys wait.
    p.d.UI_Key_Mode = 1;
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.Dm_Cmd = 21; });
    EXPECT_EQ(p.d.A_Num, 0);
    EXPECT_EQ(p.d.Dm_Cmd, 21);
}

TEST(SpeedDome, ThePresetPageMovesThePresetKeysHitInstance) {
    Dome p;
    testing::Skin_Writer s = testing::Panel_Skin(64, 48, 0x40);
    testing::Image_Def m{"Preset"};
    m.cell_w = 8;
    m.cell_h = 8;
    m.sheet_x = 100;
    m.sheet_y = 22;
    m.type = 8003;
    m.click_level = 1;
    s.Add_Image(m);
    testing::Key_Def k{"Presets", "Preset", "Root"};
    k.instances = 4;
    k.grid_cols = 4;
    k.input = "Dm_SPre#ADN";
    k.output = "Dm_Pre#SD";
    s.Add_Key(k);
    p.t.Load(s);
    // Cells 8 wide from x 16: the second cell is instance 2.
    EXPECT_EQ(Get_Cur(p.e, 27, 24, nullptr).instance, 2);
    // The preset page adds 50 to the hit instance at the same point: 2 becomes 52. Command 21
    // alone does this; the skin is not loaded again.
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.Dm_Cmd = 21; });
    EXPECT_EQ(Get_Cur(p.e, 27, 24, nullptr).instance, 52);
    p.Press([](UI_MAIN_DOING_STRUCT_H& d) { d.Dm_Cmd = 21; });
    EXPECT_EQ(Get_Cur(p.e, 27, 24, nullptr).instance, 2) << "presets 1 to 50 again";
}

// The slider fields hold a slot counted from 1, and the bar value is one less: slot 7 gives 6.
// When both fields are set, slider 1 is used, so its slot 4 gives 3 and slider 2's slot 9 is
// ignored.
TEST(SpeedDome, ASliderPickStartsADragThatTheReleaseEnds) {
    struct Case {
        const char* what;
        int32_t mod3, mod4;
        int32_t slider, value;
    } const cases[] = {
        {"slider 1", 7, 0, 1, 6},
        {"slider 2", 0, 3, 2, 2},
        {"slider 1 wins", 4, 9, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dome p;
        p.Press([&c](UI_MAIN_DOING_STRUCT_H& d) {
            d.MOD3 = c.mod3;
            d.MOD4 = c.mod4;
        });
        EXPECT_EQ(p.d.UI_Key_Mode, c.slider);
        EXPECT_EQ(p.d.SD_Bar, c.slider);
        EXPECT_EQ(p.d.Bar_Value[c.slider], c.value);
        EXPECT_EQ(p.e.yuv2_paint.Dont_Paint_UI_EN, 1);
        // The release takes two calls here: code 0 clears the slots and asks for a repaint but
        // leaves the drag mode on, and code 3 ends the drag and allows painting again.
        Set_UI_Output_other_Speed_Dome(p.e, 0, 1, 1, -1);
        EXPECT_EQ(p.d.MOD3, 0);
        EXPECT_EQ(p.d.MOD4, 0);
        EXPECT_EQ(p.d.UI_Repaint_Req, 1);
        EXPECT_EQ(p.d.UI_Key_Mode, c.slider) << "the drag mode ends with code 3";
        Set_UI_Output_other_Speed_Dome(p.e, 3, 1, 1, -1);
        EXPECT_EQ(p.d.UI_Key_Mode, 0);
        EXPECT_EQ(p.e.yuv2_paint.Dont_Paint_UI_EN, 0);
    }
}

TEST(SpeedDome, AReleaseWithCodeOneEndsTheMode) {
    Dome p;
    p.d.MOD = 6;
    // Code 1 ends the mode without a repaint request, since neither slider field was set.
    Set_UI_Output_other_Speed_Dome(p.e, 1, 0, 0, -1);
    EXPECT_EQ(p.d.MOD, 0);
    EXPECT_EQ(p.d.UI_Repaint_Req, 0) << "no slider was picked";
}

// A dome skin pressed through the engine's dispatch by skin name: the key's
// copy between the input hooks and the dome's output hook, then the release.
TEST(SpeedDome, PressesOnTheDomeSkinReachItsHooks) {
    constexpr const char* kDomeSkin = "Mouse_Preset.YUV2";
    Dome p;
    testing::Skin_Writer s = testing::Panel_Skin(64, 48, 0x40);
    testing::Image_Def m{"Cell"};
    m.cell_w = 8;
    m.cell_h = 8;
    m.sheet_x = 100;
    m.sheet_y = 22;
    m.click_level = 1;
    s.Add_Image(m);
    // Keys are centred on the panel and then moved by off_y, so on a 64 x 48 panel an 8 x 8 cell
    // with off_y -16 lies at y 4 to 12.
    auto key = [&s](const char* name, int y, int count, const char* in, const char* out) {
        testing::Key_Def k{name, "Cell", "Root"};
        k.off_y = static_cast<int16_t>(y);
        k.instances = static_cast<int16_t>(count);
        k.grid_cols = static_cast<int8_t>(count);
        k.input = in;
        k.output = out;
        s.Add_Key(k);
    };
    key("Modes", -16, 4, "1#CS", "MOD#SD");   // modes 1 to 4, y 4-12
    key("Page", 0, 1, "21#CS", "Dm_Cmd#SD");  // the preset page key, y 20-28
    key("Slider", 16, 6, "1#CS", "MOD3#SD");  // slider 1 slots 1 to 6, y 36-44
    p.t.Load(s);
    // Follows a press from end to end: find the key under the point, run the input hook, copy the
    // key's value into its field, run the output hook. ASSERT_GE returns from this lambda alone,
    // so after a miss the test still goes on with the checks below.
    auto press = [&p](int x, int y) {
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(p.e, x, y, nullptr);
        ASSERT_GE(hit.element, 0) << x << "," << y;
        Set_UI_Input(p.e, x, y, kDomeSkin);
        LinK_I_O_Search_Key(p.e, hit);
        Set_UI_Output(p.e, x, y, kDomeSkin);
    };
    press(35, 8);  // mode 3
    EXPECT_EQ(p.d.MOD, 3);
    press(35, 8);
    EXPECT_EQ(p.d.MOD, 0) << "the same mode key again";
    press(32, 24);
    EXPECT_EQ(p.d.A_Num, kDomePresetPage);
    press(32, 24);
    EXPECT_EQ(p.d.A_Num, 0) << "command 21 twice";
    // Six cells of 8 are 48 wide and start at x 8, so x 37 falls in cell (37 - 8) / 8 = 3, which
    // is slot 4 and bar value 3.
    press(37, 40);  // slot 4 of slider 1
    EXPECT_EQ(p.d.Bar_Value[1], 3);
    EXPECT_EQ(p.d.UI_Key_Mode, 1);
    Set_UI_Output_other(p.e, 0, 37, 40, kDomeSkin);
    EXPECT_EQ(p.d.MOD3, 0);
    EXPECT_EQ(p.d.UI_Repaint_Req, 1);
}

}  // namespace
}  // namespace vistrel
