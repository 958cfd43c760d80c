// The panel's verbs: loading a skin says why it is not shown, panel
// variables are written by name within their entries, and the keyboard's
// held key is pressed once and released where it was pressed.
#include "engine/panel_verbs.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

// A 64 x 48 panel with one row of three 8 x 8 keys (from (20, 20)) whose
// instance n writes 10 + n - 1 to IE_CH.
Skin_Writer Row_Of_Keys() {
    Skin_Writer s = Panel_Skin(64, 48, 0x40);
    Image_Def cell{"Cell"};
    cell.cell_w = 8;
    cell.cell_h = 8;
    cell.sheet_x = 100;
    cell.sheet_y = 22;
    cell.type = 9000;
    cell.click_level = 1;
    s.Add_Image(cell);
    Key_Def row{"Row", "Cell", "Root"};
    row.input = "10#CS";
    row.output = "IE_CH#SD";
    row.instances = 3;
    row.grid_cols = 3;
    s.Add_Key(row);
    return s;
}

// A folder of the test's own, removed with everything in it.
struct Temp_Folder {
    std::string path;
    Temp_Folder() {
        std::string name =
            (std::filesystem::temp_directory_path() / "vistrel_panel_XXXXXX").string();
        if (mkdtemp(name.data()) != nullptr) path = name;
    }
    ~Temp_Folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

TEST(PanelVerbs, LoadingSaysWhyNoPanelIsShown) {
    Temp_Folder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::string written = Row_Of_Keys().Write(folder.path + "/row.YUV2");
    struct Case {
        std::string path;
        Panel_Load expected;
    } const cases[] = {
        {written, Panel_Load::Loaded},
        {folder.path + "/absent.YUV2", Panel_Load::Not_Loaded},
        {"/" + std::string(300, 'a') + ".YUV2", Panel_Load::Path_Too_Long},
    };
    for (const Case& c : cases) {
        SkinFixture fresh;
        Panel_Size size;
        EXPECT_EQ(Load_Panel_Skin(fresh.e, c.path.c_str(), size), c.expected) << c.path;
        if (c.expected != Panel_Load::Loaded) continue;
        EXPECT_EQ(size.width, 64);
        EXPECT_EQ(size.height, 48);
        EXPECT_GE(size.keys, 2) << "the root and the row";
        uint8_t pixels[64 * 48 * 4] = {};
        Set_Panel_Pixels(fresh.e, pixels);
        EXPECT_TRUE(Paint_Panel(fresh.e));
        EXPECT_EQ(pixels[3], 0xFF) << "painted opaque";
    }
}

TEST(PanelVerbs, VariablesAreWrittenByNameWithinTheirEntries) {
    SkinFixture t;
    struct Case {
        const char* name;
        int64_t index;
        Panel_Variable_Write expected;
        int32_t entries;
    } const cases[] = {
        {"IE_Page2#SD", 0, Panel_Variable_Write::Written, 1},  // a binding name
        {"Bar_Pos", 2, Panel_Variable_Write::Written, 3},      // unbound, changes the look
        {"Bar_Pos", 3, Panel_Variable_Write::Beyond_End, 3},
        {"Mon_Rec_Day", 41, Panel_Variable_Write::Written, 42},
        {"Mon_Rec_Day", -1, Panel_Variable_Write::Beyond_End, 42},
        {"NoSuch#SD", 0, Panel_Variable_Write::No_Variable, -1},
        {"", 0, Panel_Variable_Write::No_Variable, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Panel_Variable_Entries(t.e, c.name), c.entries) << c.name;
        EXPECT_EQ(Write_Panel_Variable(t.e, c.name, c.index, 7), c.expected)
            << c.name << "[" << c.index << "]";
    }
    EXPECT_EQ(t.e.UI_Main_Doing.IE_Page2, 7);
    EXPECT_EQ(t.e.UI_Main_Doing.Bar_Pos[2], 7);
    EXPECT_EQ(t.e.UI_Main_Doing.Mon_Rec_Day[41], 7);
    EXPECT_EQ(t.e.UI_Main_Doing.Get_Var_Address_Err, 0) << "no stray write to the spare";
}

TEST(PanelVerbs, AHeldKeyIsPressedOnceAndReleasedWhereItWasPressed) {
    Temp_Folder folder;
    SkinFixture t;
    Panel_Size size;
    ASSERT_EQ(Load_Panel_Skin(t.e, Row_Of_Keys().Write(folder.path + "/row.YUV2").c_str(), size),
              Panel_Load::Loaded);
    Panel_Focus f;
    Key_Target first;
    ASSERT_TRUE(Panel_Focused_Key(t.e, f, first));
    EXPECT_EQ(first.instance, 1) << "the ring starts on the top-left key";
    EXPECT_FALSE(Panel_Release_Focused(t.e, f)) << "nothing held";
    ASSERT_TRUE(Panel_Press_Focused(t.e, f));
    EXPECT_EQ(t.e.UI_Main_Doing.IE_CH, 10);
    EXPECT_EQ(t.e.mcc_Press, 1);
    EXPECT_FALSE(Panel_Press_Focused(t.e, f)) << "a second press while held";
    // The ring moves while the key is held: the hover look stays on the held key
    // and the release goes to the key pressed.
    ASSERT_TRUE(Panel_Move_Focus(t.e, f, Focus_Step::Right));
    EXPECT_EQ(t.e.yuv2_input.Mov.instance, 1);
    const int32_t releases = t.e.yuv2_input.release_calls;
    EXPECT_TRUE(Panel_Release_Focused(t.e, f));
    EXPECT_EQ(t.e.mcc_Press, 0);
    EXPECT_EQ(t.e.yuv2_input.release_calls, releases + 1);
    EXPECT_FALSE(Panel_Release_Focused(t.e, f)) << "released once";
    // Free again, a move takes the hover look along, and the pointer verbs
    // press where they are told.
    ASSERT_TRUE(Panel_Move_Focus(t.e, f, Focus_Step::Right));
    EXPECT_EQ(t.e.yuv2_input.Mov.instance, 3);
    EXPECT_FALSE(Panel_On_Time_Field(t.e, f)) << "no calendar on this panel";
    EXPECT_FALSE(Panel_Time_Field_Digit(t.e, f, '5'));
    EXPECT_FALSE(Panel_Time_Field_Arrow(t.e, f, Focus_Step::Up));
    const Key_Target second = f.targets->target[1];
    Panel_Pointer_Moved(t.e, second.Centre_X(), second.Centre_Y());
    Panel_Pointer_Down(t.e, second.Centre_X(), second.Centre_Y());
    EXPECT_EQ(t.e.UI_Main_Doing.IE_CH, 11);
    Panel_Pointer_Up(t.e, second.Centre_X(), second.Centre_Y());
    EXPECT_EQ(t.e.mcc_Press, 0);
}

}  // namespace
}  // namespace vistrel
