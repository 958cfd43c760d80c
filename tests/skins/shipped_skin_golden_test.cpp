// Golden renderings of the shipped panel, painted by the engine from the
// built skin file. Each state is set the way the pages leave the panel
// variables, then painted; the RGBA picture must match its checksum. On a
// mismatch (or with VISTREL_SKIN_REVIEW_DIR set) the picture is written as a
// PNG so that a person can look at it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/A_Function.h"
#include "panel_render.h"
#include "skin/UI_A_Variable.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace vistrel::testing {
namespace {

uint32_t Stamp(int y, int mo, int d, int h, int mi, int s) {
    Time_Struct_HEADER t;
    t.year = uint16_t(y), t.month = uint16_t(mo), t.day = uint16_t(d);
    t.hour = uint16_t(h), t.minute = uint16_t(mi), t.second = uint16_t(s);
    return Time_To_Stamp(t);
}

// The playback page of a 16-channel recorder with channel 1 full screen.
void Playback_Page(Panel_Render& p) {
    UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
    p.connected(16);
    d.IE_Page2 = 1;
    const int32_t tabs[4] = {0, 1, 0, 0};
    for (int i = 0; i < 4; ++i) d.IE_Page[i] = tabs[i];
    d.IE_DOING = d.IE_CH = 0;
    for (int i = 0; i < 16; ++i) d.IE_CH_A[i] = i == 0 ? 1 : 0;
    d.Mon_P_N_T = int32_t(Stamp(2009, 3, 7, 5, 4, 3));
}

// The month grid of March 2009 as the calendar builds it: from Saturday
// 28 February, the 18th selected, recordings on some days and half-hours.
void March_2009(Panel_Render& p) {
    UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
    const uint32_t start = Stamp(2009, 2, 28, 0, 0, 0);
    for (int i = 0; i < 42; ++i) {
        d.Mon_Day[i] = int32_t(start + uint32_t(i) * 86400);
        const int day = i - 1;  // 1 March is cell 1
        d.Mon_Data[i] = (day == 3 || day == 4 || day == 9 || (day >= 14 && day <= 18)) ? 1 : 0;
    }
    d.Mon_Data[18] = 5;  // 18 March, recorded and selected
    d.Mon_Y = 2009;
    d.Mon_M = 3;
    d.Mon_h = 13, d.Mon_m2 = 30, d.Mon_s = 0;
    for (int i = 0; i < 48; ++i) d.IE_Data[i] = (i >= 14 && i < 22) || (i >= 26 && i < 40) ? 1 : 0;
    d.Bar_Value[1] = 27;
    d.SD_Bar = 1;
}

struct Scene {
    const char* name;
    std::function<void(Panel_Render&)> set;
    uint64_t checksum;
};

const Scene kScenes[] = {
    {"unconnected",
     [](Panel_Render& p) {
         // As the main page starts: everything hidden until a recorder answers.
         UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
         d.IE_M_CH = 0;
         d.IE_Logo = 1;
         d.IE_Page2 = 0;
         for (int32_t& t : d.IE_Page) t = -1;
         for (int32_t& c : d.IE_CH_A) c = -1;
         for (int32_t& c : d.IE_CH2_A) c = -1;
         d.IE_DOING = 16;
     },
     0x7f153f6df363c5cbull},
    {"live16", [](Panel_Render& p) { p.connected(16); }, 0x677934badcc9d1c2ull},
    {"live4", [](Panel_Render& p) { p.connected(4); }, 0x1a970c9c5862810bull},
    {"live8", [](Panel_Render& p) { p.connected(8); }, 0x7186778246e345d9ull},
    {"playback",
     [](Panel_Render& p) {
         Playback_Page(p);
         UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
         d.IE_PB_PS = 3;
         const int32_t controls[4] = {0, 0, 0, 1};
         for (int i = 0; i < 4; ++i) d.IE_PB_BT_En[i] = controls[i];
     },
     0x1fdbf28d21be929eull},
    {"backup50",
     [](Panel_Render& p) {
         Playback_Page(p);
         UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
         d.IE_Page2 = 2;
         const int32_t tabs[4] = {0, 0, 1, 0};
         for (int i = 0; i < 4; ++i) d.IE_Page[i] = tabs[i];
         d.Mon_B_F_T = int32_t(Stamp(2009, 3, 7, 5, 0, 0));
         d.Mon_B_T_T = int32_t(Stamp(2009, 3, 7, 5, 30, 0));
         d.IE_ST2 = 1;
         d.IE_percentage = 50;
     },
     0x3ae6ce3f326fc7f8ull},
    {"calendar",
     [](Panel_Render& p) {
         Playback_Page(p);
         March_2009(p);
         p.f.e.UI_Main_Doing.IE_Month_T = 1;
     },
     0x5d2ace3abbb288e3ull},
    {"hover8010",
     [](Panel_Render& p) {
         p.connected(16);
         p.paint();  // places the keys before the pointer is looked up
         p.hover(Key_Index(p.f.e, "ChKeys"), 6);
     },
     0xeab378226ec0bf46ull},
    {"pressed",
     [](Panel_Render& p) {
         p.connected(16);
         UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
         for (int i = 0; i < 16; ++i) d.IE_CH_A[i] = i == 6 ? 1 : 0;
         for (int i = 0; i < 7; ++i) d.IE_CH2_A[i] = 0;
         d.IE_CH = d.IE_DOING = 6;
         p.paint();
         p.f.e.mcc_Press = 1;
         p.hover(Key_Index(p.f.e, "ChKeys"), 7);
     },
     0x362a61665eca465full},
    {"setup",
     [](Panel_Render& p) {
         p.connected(16);
         UI_MAIN_DOING_STRUCT_H& d = p.f.e.UI_Main_Doing;
         d.IE_Page2 = 3;
         const int32_t tabs[4] = {0, 0, 0, 1};
         for (int i = 0; i < 4; ++i) d.IE_Page[i] = tabs[i];
         for (int32_t& c : d.IE_CH_A) c = -1;
     },
     0x4b5f6b9b0d74f148ull},
    {"calendar_pick",
     [](Panel_Render& p) {
         Playback_Page(p);
         March_2009(p);
         p.f.e.UI_Main_Doing.IE_Month_T = 1;
         p.paint();
         p.f.e.yuv2_paint.Dont_Paint_UI_EN = 1;
         p.f.e.UI_Main_Doing.UI_Key_Mode = 4;
         p.hover(Key_Index(p.f.e, "Days"), 12);
     },
     0xdca0475b516eab27ull},
    {"magnifier_top",
     [](Panel_Render& p) {
         p.connected(16);
         p.paint();
         p.f.e.yuv2_paint.Dont_Paint_UI_EN = 1;
         p.f.e.UI_Main_Doing.UI_Key_Mode = 4;
         p.hover(Key_Index(p.f.e, "Tabs"), 4);
     },
     0x81260c8442aadb4bull},
};

// The temporary folder for review pictures of a test that did not match.
std::string Review_Dir() {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / "vistrel-skin-review";
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(ShippedSkinGolden, PaintsEveryStateAsRecorded) {
    const char* review = std::getenv("VISTREL_SKIN_REVIEW_DIR");
    for (const Scene& s : kScenes) {
        Panel_Render p;
        ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
        s.set(p);
        p.paint();
        const uint64_t sum = p.checksum();
        const bool same = sum == s.checksum;
        if (review || !same) {
            // A mismatch leaves the painted panel for review outside the source tree.
            const std::string dir = review ? std::string(review) : Review_Dir();
            p.save_png(dir + "/panel_" + s.name + ".png");
            std::printf("review picture: %s/panel_%s.png\n", dir.c_str(), s.name);
        }
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(sum));
        EXPECT_TRUE(same) << s.name << " painted " << text;
    }
}

// Colour of one pixel of the painted panel.
struct Pixel {
    int r, g, b;
};
Pixel At(const Panel_Render& p, int x, int y) {
    const uint8_t* q = &p.rgba[(size_t(y) * kPanelWidth + size_t(x)) * 4];
    return Pixel{q[0], q[1], q[2]};
}
bool Is_Accent(Pixel c) {
    return c.b > 200 && c.r < 90;
}

TEST(ShippedSkinGolden, HoveredChannelKeyRisesFourPixelsWithItsNumber) {
    Panel_Render flat, raised;
    ASSERT_TRUE(flat.load(VISTREL_SKIN_FILE));
    ASSERT_TRUE(raised.load(VISTREL_SKIN_FILE));
    flat.connected(16);
    raised.connected(16);
    flat.paint();
    raised.paint();
    raised.hover(Key_Index(raised.f.e, "ChKeys"), 6);
    raised.paint();
    int x = 0, y = 0;
    flat.centre(Key_Index(flat.f.e, "ChKeys"), 6, x, y);
    // Inside the ring, the face and its number move up by 4 rows.
    int same = 0, total = 0;
    for (int dy = -8; dy <= 8; ++dy)
        for (int dx = -10; dx <= 10; ++dx) {
            const Pixel a = At(flat, x + dx, y + dy), b = At(raised, x + dx, y + dy - 4);
            same += (a.r == b.r && a.g == b.g && a.b == b.b) ? 1 : 0;
            ++total;
        }
    EXPECT_GT(same, total * 9 / 10);
    // Below the raised key the background's slot shows, darker than the face.
    const Pixel face = At(flat, x, y + 13), slot = At(raised, x, y + 13);
    EXPECT_LT(slot.r + slot.g + slot.b, face.r + face.g + face.b);
}

TEST(ShippedSkinGolden, LitKeysUseTheAccent) {
    Panel_Render p;
    ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
    p.connected(16);
    p.paint();
    int x = 0, y = 0;
    p.centre(Key_Index(p.f.e, "ChKeys"), 1, x, y);
    EXPECT_TRUE(Is_Accent(At(p, x - 12, y))) << "channel 1 is on in layout 16";
    p.centre(Key_Index(p.f.e, "ChKeys"), 5, x, y);
    EXPECT_FALSE(Is_Accent(At(p, x - 12, y))) << "channel 5 is off";
    p.centre(Key_Index(p.f.e, "Tabs"), 1, x, y);
    EXPECT_TRUE(Is_Accent(At(p, x - 30, y))) << "the live tab is current";
}

TEST(ShippedSkinGolden, ProgressFillsItsShare) {
    Panel_Render p;
    ASSERT_TRUE(p.load(VISTREL_SKIN_FILE));
    p.connected(16);
    p.f.e.UI_Main_Doing.IE_Page2 = 2;
    const int32_t levels[] = {0, 25, 50, 100};
    for (int32_t level : levels) {
        p.f.e.UI_Main_Doing.IE_percentage = level;
        p.paint();
        // The bar spans x 146 to 270 on row 297.
        int lit = 0;
        for (int x = 146; x < 270; ++x) lit += Is_Accent(At(p, x, 297)) ? 1 : 0;
        EXPECT_NEAR(lit, 124 * level / 100, 3) << level << " %";
    }
}

}  // namespace
}  // namespace vistrel::testing
