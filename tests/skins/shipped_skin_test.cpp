// The shipped panel "IE_KeyForm.YUV2": its records against the description
// and the pages' variables, and golden renderings of its states painted by
// the engine.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "binding_names.h"
#include "core/A_Function.h"
#include "panel_render.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"
#include "skin_description.h"
#include "skin_format.h"

namespace vistrel::testing {
namespace {

// The built file, read once (it does not change while the tests run).
const skinart::Skin_File& Shipped_File() {
    static const skinart::Skin_File file = [] {
        std::ifstream in(VISTREL_SKIN_FILE, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
        skinart::Skin_File s;
        std::string error;
        EXPECT_TRUE(skinart::Read_Skin(bytes, s, error)) << error;
        return s;
    }();
    return file;
}

TEST(ShippedSkin, IsAPanelOf324By640WithinTheFormat) {
    const skinart::Skin_File& s = Shipped_File();
    ASSERT_FALSE(s.images.empty());
    EXPECT_EQ(s.images[0].cell_width, kPanelWidth);
    EXPECT_EQ(s.images[0].cell_height, kPanelHeight);
    EXPECT_EQ(s.images[0].sheet_x, 0);
    EXPECT_LE(s.images.size(), 64u);
    EXPECT_LE(s.keys.size(), 96u);
    // Every drawn cell lies inside the picture and below the resource block.
    for (const skinart::Image_Record& m : s.images) {
        if (m.sheet_columns == 0 || m.type == 8002) continue;
        EXPECT_GE(m.sheet_y, 22) << m.name;
        EXPECT_LE(m.sheet_x + m.sheet_columns * m.cell_width, s.width) << m.name;
        EXPECT_LE(m.sheet_y + m.sheet_rows * m.cell_height, s.rows) << m.name;
    }
}

TEST(ShippedSkin, BindsEveryVariableOfTheMainPageAndTheCalendar) {
    const skinart::Skin_File& s = Shipped_File();
    std::set<std::string> used;
    for (const skinart::Key_Record& k : s.keys) {
        std::string error;
        EXPECT_TRUE(skinart::Check_Io_Name(k.input, true, error)) << k.name << ": " << error;
        EXPECT_TRUE(skinart::Check_Io_Name(k.output, false, error)) << k.name << ": " << error;
        used.insert(k.input);
        used.insert(k.output);
    }
    const char* wanted[] = {"IE_Page#ADN",  "IE_Page2#SD",   "IE_M_CH#SD",       "IE_DOING#SD",
                            "IE_CH#ADN",    "IE_CH2#ADN",    "IE_CH#SD",         "IE_CH2#SD",
                            "IE_Logo#SD",   "IE_PB_PS#SD",   "IE_PB_PS2#SD",     "IE_PB_BT_En#ADN",
                            "IE_SET_T#SD",  "IE_Month_T#SD", "IE_OK#SD",         "IE_CL#SD",
                            "IE_ST#SD",     "IE_ST2#SD",     "IE_percentage#SD", "Mon_P_N_T#SD",
                            "Mon_B_F_T#SD", "Mon_B_T_T#SD",  "IE_Data#ADN",      "IE_ST3#SD",
                            "Mon_Day#AD",   "Mon_Data#AD",   "Mon_Y#SD",         "Mon_M#SD",
                            "Mon_h#SD",     "Mon_m2#SD",     "Mon_s#SD",         "Mon_Time#SD",
                            "Mon_Add#SD",   "Mon_Sub#SD",    "Mon_Cmd#SD",       "Day_change#SD"};
    for (const char* name : wanted) EXPECT_TRUE(used.count(name)) << name << " is not bound";
}

TEST(ShippedSkin, BuilderKnowsTheEnginesBindingTable) {
    // The builder checks names against its own copy of the table (it runs
    // before the engine is built); the copy must be the engine's table.
    EXPECT_EQ(skinart::Binding_Name_Count(), kUiMainDoingLinks);
    for (int i = 0; i < kUiMainDoingLinks; ++i)
        EXPECT_TRUE(skinart::Is_Binding_Name(UI_Main_Doing_Link[i].name))
            << UI_Main_Doing_Link[i].name;
}

TEST(ShippedSkin, LoadsAndLinksEveryKey) {
    Panel_Render p;
    ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
    const skinart::Skin_File& s = Shipped_File();
    EXPECT_EQ(p.f.e.yuv2.Ctrl_YUV2.list[0].count, int32_t(s.keys.size()));
    EXPECT_EQ(p.f.e.yuv2.Ctrl_YUV2.list[0].layers, 48);
    for (size_t k = 0; k < s.keys.size(); ++k)
        EXPECT_NE(p.f.e.UI_Key_C.element[k].visible, 0) << s.keys[k].name << " was not linked";
}

}  // namespace
}  // namespace vistrel::testing
