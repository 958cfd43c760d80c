// Pointer input: hit-testing, the press action of keys and their children,
// release hooks, auto-repeat on the service tick and drags.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/inet_main.h"
#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Luma;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

// Builds an image definition whose cells all come from the same sheet position, so tests vary size
// and click level alone. A click level of 0 makes keys that use the image impossible to hit.
Image_Def Clickable(const char* name, int w, int h, int click = 1, int type = 9000) {
    Image_Def m{name};
    m.cell_w = static_cast<int16_t>(w);
    m.cell_h = static_cast<int16_t>(h);
    m.sheet_x = 100;
    m.sheet_y = 22;
    m.type = static_cast<int16_t>(type);
    m.click_level = static_cast<int16_t>(click);
    return m;
}

// Builds a key under the root. The offsets move its centre away from the panel's centre, (32, 24)
// on the 64 × 48 panels here: offset (-8, 10) with an 8 × 8 cell covers x 20 to 28 and y 30 to 38.
Key_Def Key(const char* name, const char* image, int off_x, int off_y, const char* input,
            const char* output) {
    Key_Def k{name, image, "Root"};
    k.off_x = static_cast<int16_t>(off_x);
    k.off_y = static_cast<int16_t>(off_y);
    k.input = input;
    k.output = output;
    return k;
}

TEST(SkinInput, TheKeyLaterInTheTableWinsAndADisabledKeyOnTopHidesTheOneBelow) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image(Clickable("Big", 20, 20, 1));
    s.Add_Image(Clickable("Locked", 8, 8, 1));
    s.Add_Key(Key("Under", "Big", 0, 0, "1#CS", "IE_CH#SD"));
    s.Add_Key(Key("Over", "Big", 4, 0, "2#CS", "IE_CH#SD"));
    s.Add_Key(Key("Lock", "Locked", -8, 10, "3#CS", "IE_CH#SD"));  // x 20-28, y 30-38
    t.Load(s);
    EXPECT_EQ(Get_Cur(t.e, 38, 24, nullptr).element, 2) << "only the later key covers x 38";
    EXPECT_EQ(Get_Cur(t.e, 30, 24, nullptr).element, 2) << "both cover it: the later wins";
    // "Over" is 20 wide and centred at x 36, so it starts at x 26. The point at x 23 is left of it
    // but inside "Under", which starts at x 22.
    EXPECT_EQ(Get_Cur(t.e, 23, 16, nullptr).element, 1) << "only the earlier key";
    EXPECT_EQ(Get_Cur(t.e, 24, 32, nullptr).element, 3);
    t.e.yuv2_input.YUV2_Base_EN_Mod = 2;  // a backup runs: click level 1 is off
    const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(t.e, 24, 32, nullptr);
    EXPECT_EQ(hit.element, -1) << "the scan stops at the disabled key";
    EXPECT_EQ(hit.instance, -1);
    EXPECT_EQ(Get_Cur(t.e, 5, 5, nullptr).element, -1);
    // A named search covers only that list and reports its size and place.
    EXPECT_EQ(Get_Cur(t.e, 23, 16, nullptr).element, -1) << "disabled as well";
    // Back in mode 1 click level 1 works again, so the named searches below are not affected by
    // the backup state.
    t.e.yuv2_input.YUV2_Base_EN_Mod = 1;
    const Mouse_MOV_Image_STRUCT_H named = Get_Cur(t.e, 23, 16, "IE_KeyForm.YUV2");
    EXPECT_EQ(named.element, 1);
    EXPECT_EQ(named.width, 64);
    // The place is given relative to the panel's centre: half of the width 64 to the left is -32.
    EXPECT_EQ(named.left, -32);
    // The point lies on a key of the loaded list, so the miss comes from the name alone.
    EXPECT_EQ(Get_Cur(t.e, 23, 24, "Other.YUV2").element, -1);
}

TEST(SkinInput, GridInstancesCountRowsFirstOrColumnsFirst) {
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation);
        SkinFixture t;
        Skin_Writer s = Panel_Skin(64, 48, 0x40);
        s.Add_Image(Clickable("Cell", 8, 8));
        Key_Def k = Key("Grid", "Cell", 0, 0, "IE_CH#ADN", "IE_CH#SD");
        k.instances = 10;
        k.grid_cols = 4;
        // The two skipped cells take up room in the grid: 10 instances plus 2 make 12 cells, hence
        // 3 rows of 4.
        k.grid_offset = 2;
        k.orientation = static_cast<int16_t>(orientation);
        s.Add_Key(k);
        t.Load(s);
        // 3 rows of 4 cells, 32 × 24, from (16, 12): third cell of the second row.
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(t.e, 16 + 2 * 8 + 3, 12 + 8 + 3, nullptr);
        EXPECT_EQ(hit.element, 1);
        // The instance is the 1-based number of the cell, with the skipped cells counted in. For
        // column 2 and row 1, both from 0, rows first gives 1 × 4 + 2 + 1 = 7 and columns first
        // gives 2 × 3 + 1 + 1 = 8.
        EXPECT_EQ(hit.instance, orientation == 1 ? 8 : 7);
        // Cell edges belong to both neighbours; the first in the walk wins.
        EXPECT_EQ(Get_Cur(t.e, 24, 12, nullptr).instance, orientation == 1 ? 1 : 1);
    }
}

TEST(SkinInput, KeysWithoutInputLettersOrClickLevelCannotBeHit) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image(Clickable("Cell", 8, 8, 1));
    s.Add_Image(Clickable("Deco", 8, 8, 0));
    // An empty input name yields the letters "000", and that alone rules the key out: its image
    // has a click level and its output is valid.
    s.Add_Key(Key("NoLetters", "Cell", -10, 0, "", "IE_CH#SD"));
    s.Add_Key(Key("NoClick", "Deco", 10, 0, "1#CS", "IE_CH#SD"));
    s.Add_Key(Key("Hidden", "Cell", 0, 10, "1#CS", "IE_CH#SD"));
    t.Load(s);
    // This key has input letters and a click level, so clearing its visibility is the single
    // reason for the miss at (32, 34).
    t.El(3).visible = 0;
    EXPECT_EQ(Get_Cur(t.e, 22, 24, nullptr).element, -1);
    EXPECT_EQ(Get_Cur(t.e, 42, 24, nullptr).element, -1);
    EXPECT_EQ(Get_Cur(t.e, 32, 34, nullptr).element, -1);
}

// Presses key "K" (instance n) with the given names; returns the engine.
struct Press_Case {
    const char* what;
    const char* input;
    const char* output;
    // Counted from 1, as hit-testing reports it, while the array entries it reaches count from 0.
    int instance;
    // The first function sets up the variables before the press and the second checks them after
    // it. Lambdas without captures convert to these plain function pointers.
    void (*before)(UI_MAIN_DOING_STRUCT_H&);
    void (*check)(const UI_MAIN_DOING_STRUCT_H&);
};

TEST(SkinInput, APressCopiesTheInputToTheOutputAsTheLettersSay) {
    const Press_Case cases[] = {
        {"constant to scalar: constant + n - 1", "16#CS", "IE_CH#SD", 3,
         [](UI_MAIN_DOING_STRUCT_H&) {},
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.IE_CH, 18); }},
        {"constant to array entry n - 1", "5#CA", "IE_CH#ADN", 2, [](UI_MAIN_DOING_STRUCT_H&) {},
         [](const UI_MAIN_DOING_STRUCT_H& d) {
             // Instance 2 writes entry 2 - 1 = 1, and the constant itself is stored without an
             // instance added, unlike the scalar case above.
             EXPECT_EQ(d.IE_CH_A[1], 5);
             EXPECT_EQ(d.IE_CH_A[4], 0);
         }},
        {"scalar to scalar, input reset by Z", "IE_ST#SDZ", "IE_ST2#SD", 1,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_ST = 7; },
         [](const UI_MAIN_DOING_STRUCT_H& d) {
             EXPECT_EQ(d.IE_ST2, 0) << "IE_ST#SDZ is no table name: it reads the spare";
         }},
        {"scalar to scalar", "IE_Logo#SD", "IE_ST2#SD", 1,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 7; },
         [](const UI_MAIN_DOING_STRUCT_H& d) {
             EXPECT_EQ(d.IE_ST2, 7);
             // Without the letter Z the input keeps its value after the copy.
             EXPECT_EQ(d.IE_Logo, 7);
         }},
        {"MOD#SDZ resets its input after the copy", "MOD#SDZ", "MOD2#SD", 1,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 4; },
         [](const UI_MAIN_DOING_STRUCT_H& d) {
             EXPECT_EQ(d.MOD2, 4);
             EXPECT_EQ(d.MOD, 0);
         }},
        {"scalar to array", "IE_Logo#SD", "IE_CH#ADN", 4,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 9; },
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.IE_CH_A[3], 9); }},
        {"array to array", "IE_CH2#ADN", "IE_CH#ADN", 2,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_CH2_A[1] = 6; },
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.IE_CH_A[1], 6); }},
        {"array to scalar, N: the 0-based instance", "IE_CH#ADN", "IE_CH#SD", 3,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_CH_A[2] = 1; },
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.IE_CH, 2); }},
        {"array to scalar: the entry", "Mon_Day#AD", "Mon_Time#SD", 2,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.Mon_Day[1] = 12345; },
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.Mon_Time, 12345); }},
        {"output letter X stores the parent offset", "1#CS", "Cent_X#SDX", 1,
         [](UI_MAIN_DOING_STRUCT_H&) {},
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.Cent_X, 6); }},
        {"lower-case letters act too", "4#cs", "IE_CH#SD", 1, [](UI_MAIN_DOING_STRUCT_H&) {},
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.IE_CH, 4); }},
        {"other letters copy nothing", "IE_Logo#SD", "IE_CH#CD", 1,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 3; },
         [](const UI_MAIN_DOING_STRUCT_H& d) { EXPECT_EQ(d.Get_Var_Address_Err, 0); }},
    };
    for (const Press_Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFixture t;
        Skin_Writer s = Panel_Skin(64, 48, 0x40);
        s.Add_Image(Clickable("Cell", 8, 8));
        // The offset of 6 has two uses: it shifts the child's cells to the centres used below, and
        // it is the value that the output letter X stores in Cent_X.
        Key_Def parent = Key("Parent", "Cell", 6, 0, "", "");
        parent.grid_cols = 0;  // not hit itself
        s.Add_Key(parent);
        Key_Def k{"K", "Cell", "Parent"};
        k.instances = 4;
        k.grid_cols = 4;
        k.input = c.input;
        k.output = c.output;
        s.Add_Key(k);
        t.Load(s);
        // Runs after loading and just before the press, so the values it sets are those the press
        // reads.
        c.before(t.e.UI_Main_Doing);
        // Instance centres 26, 34, 42, 50 on row 24.
        const int x = 26 + 8 * (c.instance - 1);
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(t.e, x, 24, nullptr);
        // Both checks are fatal because the action below works from this hit. A wrong element or
        // instance would make the later results meaningless.
        ASSERT_EQ(hit.element, 2);
        ASSERT_EQ(hit.instance, c.instance);
        // The key's own action, without the page hooks that act on the result.
        LinK_I_O_Search_Key(t.e, hit);
        c.check(t.e.UI_Main_Doing);
    }
}

TEST(SkinInput, APressActsOnTheKeyAndItsDirectChildrenThenRunsThePageHooks) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image(Clickable("Cell", 8, 8));
    Key_Def k = Key("Keys", "Cell", 0, 0, "IE_CH#ADN", "IE_CH#SD");
    k.instances = 4;
    k.grid_cols = 4;
    s.Add_Key(k);
    Key_Def child{"Child", "Cell", "Keys"};
    // With no grid columns the child cannot be hit itself, so its action can come only through its
    // parent.
    child.grid_cols = 0;
    child.input = "10#CS";
    child.output = "IE_Logo#SD";
    s.Add_Key(child);
    Key_Def grandchild{"Grand", "Cell", "Child"};
    grandchild.grid_cols = 0;
    grandchild.input = "20#CS";
    grandchild.output = "IE_ST2#SD";
    s.Add_Key(grandchild);
    t.Load(s);
    // The second argument is 1 for a press and 0 for a release. The grid covers x 16 to 48, so x
    // 29 lies in its second cell, x 24 to 32.
    Form_Search_Key(t.e, 1, 29, 24, "IE_KeyForm.YUV2");  // instance 2
    const UI_MAIN_DOING_STRUCT_H& d = t.e.UI_Main_Doing;
    // The letter N stores the 0-based instance: 2 - 1 = 1.
    EXPECT_EQ(d.IE_CH, 1);
    // The child's constant follows the scalar rule with the parent's instance: 10 + 2 - 1 = 11.
    EXPECT_EQ(d.IE_Logo, 11) << "the child acts with the same instance";
    EXPECT_EQ(d.IE_ST2, 0) << "grandchildren do not";
    // The hooks ran: the main page applied its state (channel keys 0 while
    // unconnected) and the month page was called after it; the dome's output
    // hook was not (its mode toggle would have cleared MOD).
    EXPECT_EQ(d.IE_CH_A[4], 0);
    EXPECT_EQ(t.e.yuv2_input.output_calls, 1);
    EXPECT_EQ(t.e.speed_dome.List_SD_MOD, 0);
    EXPECT_EQ(t.e.yuv2_paint.Bef_Mov.element, 0);

    // A press beside every key runs no hook but still asks for a repaint.
    t.e.yuv2_paint.Bef_Mov = {5, 5};
    Form_Search_Key(t.e, 1, 2, 2, "IE_KeyForm.YUV2");
    EXPECT_EQ(t.e.yuv2_input.output_calls, 1);
    EXPECT_EQ(t.e.yuv2_paint.Bef_Mov.element, 0);
    EXPECT_EQ(t.e.yuv2_paint.Bef_Mov.instance, 0);
}

TEST(SkinInput, TheSkinNameChoosesTheHooksAndGuardsTheDispatch) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    s.Add_Image(Clickable("Cell", 8, 8));
    s.Add_Key(Key("K", "Cell", 0, 0, "1#CS", "IE_CH#SD"));
    t.Load(s);
    // A null name, another extension, no extension and an extension one character short are each
    // turned away before any hook runs. The press is made on the key and the release off it, where
    // a valid name would have run hooks.
    for (const char* name :
         {static_cast<const char*>(nullptr), "IE_KeyForm.png", "NoDot", "IE_KeyForm.YUV"}) {
        Form_Search_Key(t.e, 1, 32, 24, name);
        Form_Search_Key(t.e, 0, 2, 2, name);
    }
    EXPECT_EQ(t.e.yuv2_input.output_calls, 0);
    EXPECT_EQ(t.e.yuv2_input.release_calls, 0);

    // Other names search their own (absent) list: the release finds no key.
    t.e.UI_Main_Doing.MOD = 3;
    Set_UI_Output(t.e, 0, 0, "Mouse_Preset.YUV2");
    EXPECT_EQ(t.e.speed_dome.List_SD_MOD, 3) << "the dome's output hook ran";
    Set_UI_Output_other(t.e, 1, 2, 3, "Mouse_Preset.YUV2");
    EXPECT_EQ(t.e.UI_Main_Doing.MOD, 0) << "the dome's release hook ran";
    EXPECT_EQ(t.e.UI_Main_Doing.SD_Mouse, 2);
    // The counter belongs to the month page, so it staying at 0 shows that the dome's skin name
    // did not reach that page's hook.
    EXPECT_EQ(t.e.yuv2_input.output_calls, 0);
    Set_UI_Output(t.e, 0, 0, "Other.YUV2");
    EXPECT_EQ(t.e.yuv2_input.output_calls, 0);
    Set_UI_Input(t.e, 0, 0, "ToolBar_BK.YUV2");
    EXPECT_EQ(t.e.UI_Main_Doing.ItemIndex, -1);
    Set_UI_Output_other(t.e, 0, 4, 5, "Month_Iphone.YUV2");
    EXPECT_EQ(t.e.yuv2_input.release_calls, 1);
}

TEST(SkinInput, AReleaseRunsTheReleaseHooksOffKeysOnSetOutputsAndInMagnifierMode) {
    struct Case {
        const char* what;
        // The row is fixed at 24, so x alone decides: the key covers x 28 to 36, which puts 32 on
        // it and 2 beside it.
        int x;
        // Starting value of IE_CH, the key's output. Zero counts as set; a negative value holds
        // the hooks back when the release is on the key.
        int32_t output;
        int32_t magnifier;
        int32_t key_mode;
        int hooks;  // release hook calls on the month page
    } const cases[] = {
        {"outside every key", 2, 0, 0, 0, 1},
        {"on a key whose output is set", 32, 0, 0, 0, 1},
        {"on a key whose output is negative", 32, -1, 0, 0, 0},
        {"in magnifier mode", 32, -1, 1, 0, 1},
        {"with a key mode: a second call with code 3", 2, 0, 0, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SkinFixture t;
        Skin_Writer s = Panel_Skin(64, 48, 0x40);
        s.Add_Image(Clickable("Cell", 8, 8));
        s.Add_Key(Key("K", "Cell", 0, 0, "1#CS", "IE_CH#SD"));
        t.Load(s);
        t.e.UI_Main_Doing.IE_CH = c.output;
        t.e.yuv2_paint.Dont_Paint_UI_EN = c.magnifier;
        t.e.UI_Main_Doing.UI_Key_Mode = c.key_mode;
        // A marker that tells the outcomes apart: the release hooks replace it with -2, and
        // without them it stays 1.
        t.e.yuv2_paint.Bef_Mov = {1, 1};
        Form_Search_Key(t.e, 0, c.x, 24, "IE_KeyForm.YUV2");
        EXPECT_EQ(t.e.yuv2_input.release_calls, c.hooks);
        if (c.hooks > 0) {
            EXPECT_EQ(t.e.yuv2_paint.Dont_Paint_UI_EN, 0);
            EXPECT_EQ(t.e.yuv2_paint.Bef_Mov.element, -2);
            // The code of the last call is kept, so with a key mode of 3 the second call's code
            // replaces the first call's 0.
            EXPECT_EQ(t.e.yuv2_input.release_code, c.hooks == 2 ? 3 : 0);
        } else {
            EXPECT_EQ(t.e.yuv2_paint.Bef_Mov.element, 1);
        }
    }
}

// A skin with one step key at the panel centre, as the tick sees it.
struct Ticking_Panel {
    SkinFixture t;
    // "Step" has two 8 × 8 cells side by side, instance 1 at x 24 to 32 and instance 2 at x 32 to
    // 40. "Other" covers x 48 to 56. Pressing "Step" stores the 0-based instance in IE_CH, so the
    // tests can tell which cell was pressed.
    Ticking_Panel() {
        Skin_Writer s = Panel_Skin(64, 48, 0x40);
        s.Add_Image(Clickable("Cell", 8, 8));
        s.Add_Image(Clickable("Other", 8, 8));
        Key_Def k = Key("Step", "Cell", 0, 0, "IE_CH#ADN", "IE_CH#SD");
        k.instances = 2;
        k.grid_cols = 2;
        s.Add_Key(k);
        s.Add_Key(Key("Other", "Other", 20, 0, "1#CS", "IE_Logo#SD"));
        t.Load(s);
    }
    // The main skin's output hooks end with the month page's.
    int Presses() const { return t.e.yuv2_input.output_calls; }
};

TEST(SkinInput, AHeldRepeatingKeyRepeatsAboutOneAndAHalfSecondsAfterThePressThenEvery120To150Ms) {
    Ticking_Panel p;
    Engine& e = p.t.e;
    YUV2_View_Mouse_Down(e, 29, 24);
    EXPECT_EQ(p.Presses(), 1);
    EXPECT_EQ(e.mcc_Press, 1);
    // Without a repeat mode from the page nothing repeats.
    for (int tick = 0; tick < 90; ++tick) Timer10ms_Loop(e);
    EXPECT_EQ(p.Presses(), 1);
    YUV2_View_Mouse_Up(e, 29, 24);

    e.UI_Main_Doing.UI_Key_Mode = kKeyModeRepeat;  // what a step key's page sets
    YUV2_View_Mouse_Down(e, 37, 24);
    ASSERT_EQ(e.yuv2_input.Mov_Down_Flag[kDownRepeat], 1);
    EXPECT_EQ(e.UI_Main_Doing.IE_CH, 1);
    // No press of this key can store 9, so finding 1 at the end proves that the repeats wrote the
    // variable again.
    e.UI_Main_Doing.IE_CH = 9;
    const int first = p.Presses();
    std::vector<int> repeat_ms;
    for (int tick = 1; tick <= 200; ++tick) {
        const int before = p.Presses();
        Timer10ms_Loop(e);
        // One call of the loop counts as 30 ms here, despite its name, so the times are multiples
        // of 30.
        if (p.Presses() != before) repeat_ms.push_back(tick * 30);
    }
    // Fatal because the first entry is read next. Five repeats also give at least four gaps to
    // check.
    ASSERT_GE(repeat_ms.size(), 5u);
    EXPECT_GE(repeat_ms[0], 1350);
    EXPECT_LE(repeat_ms[0], 1700);
    for (size_t i = 1; i < repeat_ms.size(); ++i) {
        const int gap = repeat_ms[i] - repeat_ms[i - 1];
        // These are four or five ticks of 30 ms.
        EXPECT_TRUE(gap == 120 || gap == 150) << gap;
    }
    // The list gets one entry per tick with a press, so equal counts show that no tick pressed
    // twice.
    EXPECT_EQ(p.Presses() - first, static_cast<int>(repeat_ms.size()));
    EXPECT_EQ(e.UI_Main_Doing.IE_CH, 1) << "each repeat presses instance 2 again";

    YUV2_View_Mouse_Up(e, 37, 24);
    // Taken after the release, so any press counted later could only come from a repeat that the
    // release failed to stop.
    const int after = p.Presses();
    for (int tick = 0; tick < 90; ++tick) Timer10ms_Loop(e);
    EXPECT_EQ(p.Presses(), after);
    EXPECT_EQ(e.mcc_Press, 0);
}

TEST(SkinInput, ADragRepeatsThePressOnlyOnThePressedKeyOrOffEveryKey) {
    Ticking_Panel p;
    Engine& e = p.t.e;
    // Must be in place before the moves: the drag repeats the press under this mode.
    e.UI_Main_Doing.UI_Key_Mode = 3;  // a slider drag, as the calendar sets it
    YUV2_View_Mouse_Down(e, 29, 24);
    const int pressed = p.Presses();
    // What matters is the key, not the instance: x 35 is in cell 2 of the same key, so the press
    // repeats and stores 1.
    YUV2_View_Mouse_Moved(e, 35, 24);  // the same key, its other instance
    EXPECT_EQ(p.Presses(), pressed + 1);
    EXPECT_EQ(e.UI_Main_Doing.IE_CH, 1);
    YUV2_View_Mouse_Moved(e, 52, 24);  // another key: no repeat
    EXPECT_EQ(p.Presses(), pressed + 1);
    // The element under the pointer is still tracked although the press is not repeated there.
    EXPECT_EQ(e.yuv2_input.Mov.element, 2);
    // The repeated press finds no key here, so the count stays at pressed + 1 and the next move
    // brings it to pressed + 2.
    YUV2_View_Mouse_Moved(e, 2, 2);  // no key: repeats, and the press hits nothing
    EXPECT_EQ(e.yuv2_input.Mov.element, -1);
    YUV2_View_Mouse_Moved(e, 27, 24);  // back on the pressed key
    EXPECT_EQ(p.Presses(), pressed + 2);
    // x 27 is in the first cell again, so the stored instance goes from 1 back to 0.
    EXPECT_EQ(e.UI_Main_Doing.IE_CH, 0);
    YUV2_View_Mouse_Up(e, 27, 24);
    YUV2_View_Mouse_Moved(e, 29, 24);  // hover only after the release
    EXPECT_EQ(p.Presses(), pressed + 2);
}

TEST(SkinInput, APressInMagnifierModeIsIgnoredUntilTheRelease) {
    Ticking_Panel p;
    Engine& e = p.t.e;
    e.yuv2_paint.Dont_Paint_UI_EN = 1;
    YUV2_View_Mouse_Down(e, 29, 24);
    EXPECT_EQ(p.Presses(), 0);
    // The button is recorded as held even though the press reached no key.
    EXPECT_EQ(e.mcc_Press, 1);
    // Hook dispatch ignores names without the .YUV2 extension, so a skin name is put in place
    // before the release.
    std::strcpy(e.yuv2_input.Timer_Paint_YUV2_File_Name, "IE_KeyForm.YUV2");
    YUV2_View_Mouse_Up(e, 29, 24);
    EXPECT_EQ(e.yuv2_input.release_calls, 1);
    // The release is what ends magnifier mode, so the next press can act again.
    EXPECT_EQ(e.yuv2_paint.Dont_Paint_UI_EN, 0);
}

TEST(SkinInput, TheTickPaintsThePanelTwiceInNineTicks) {
    Ticking_Panel p;
    Engine& e = p.t.e;
    // Setting this pair to -2 asks for a repaint, the same value the release hooks leave behind.
    e.yuv2_paint.Bef_Mov = {-2, -2};
    for (int tick = 0; tick < 9; ++tick) Timer10ms_Loop(e);
    // Of the two paint ticks in nine, one serves the request and the other finds nothing to do.
    EXPECT_EQ(e.yuv2_paint.paints, 1) << "one request, one paint";
    e.mcc_Press = 1;  // a held button repaints on every paint tick
    for (int tick = 0; tick < 9; ++tick) Timer10ms_Loop(e);
    // Both paint ticks now paint because the button is held: 1 + 2 = 3.
    EXPECT_EQ(e.yuv2_paint.paints, 3);
    uint8_t* px = p.t.f.window.Panel_Pixels();
    // The corner shows the background of luma 0x40 as an opaque grey. Read as a little-endian
    // word, the alpha byte comes out on top.
    EXPECT_EQ(get_u32le(px), 0xFF404040u);
}

}  // namespace
}  // namespace vistrel
