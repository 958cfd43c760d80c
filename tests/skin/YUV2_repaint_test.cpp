// Repaints that redraw and reconvert only the rows where the composition's
// steps changed: after every kind of change the canvas and the output are
// what a repaint drawing everything gives.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Luma;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

struct Painted {
    std::vector<uint8_t> canvas;
    std::vector<uint8_t> output;
};

Painted Snapshot(SkinFixture& t) {
    const YUV2_PAINT_STRUCT_H& p = t.e.yuv2_paint;
    const size_t pixels = size_t(p.canvas_w) * p.canvas_h;
    return {std::vector<uint8_t>(p.ARM_Mem.get(), p.ARM_Mem.get() + pixels * 2),
            std::vector<uint8_t>(t.e.YUV_ptr, t.e.YUV_ptr + pixels * 4)};
}

// A panel with keys of several kinds: a row whose cells follow an array
// (-1 hides an instance, so steps come and go), a raised button, a key moved
// by a shift pair and a plain key whose sheet the picture can change.
Skin_Writer Mixed_Panel(int w, uint8_t sheet_luma = 0x60) {
    Skin_Writer s = Panel_Skin(w, 48, 0x40);
    Image_Def row{"Row", 8, 8, 100, 22, 4, 1, 1, 9000, 0, 1};
    s.Add_Image(row);
    s.Fill(100, 22, 32, 8, Luma(0x20));
    s.Fill(108, 22, 8, 8, Luma(0x90));
    Image_Def button{"Btn", 8, 8, 140, 22, 2, 1, 1, 8010, 0, 2};
    s.Add_Image(button);
    s.Fill(140, 22, 16, 8, Luma(0xC0));
    Image_Def shift{"Shift", 2, 2, 160, 22, 1, 1, 1, 8009, 0, 0};
    s.Add_Image(shift);
    Image_Def box{"Box", 6, 6, 170, 22, 1, 1, 1, 9000, 0, 0};
    s.Add_Image(box);
    s.Fill(170, 22, 6, 6, Luma(sheet_luma));
    // Transparent corners on the box, so the blit keeps the canvas there.
    s.Set_Pixel(170, 22, 0xFFFF);
    s.Set_Pixel(175, 27, 0xFFFF);
    Key_Def keys{"Row", "Row", "Root", 0, -12, 4};
    keys.grid_cols = 4;
    keys.input = "IE_CH#ADN";
    s.Add_Key(keys);
    s.Add_Key({"Btn", "Btn", "Root", -16, 10});
    Key_Def mover{"Shift", "Shift", "Root"};
    mover.input = "Mon_POS#AD";
    s.Add_Key(mover);
    s.Add_Key({"Box", "Box", "Root", 12, 12});
    return s;
}

// The first byte where two pictures differ, -1 when they are equal.
int64_t First_Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return static_cast<int64_t>(i);
    }
    return -1;
}

struct Change {
    const char* what;
    std::function<void()> apply;
};

// Paints after each change and compares with a paint that draws everything;
// every change but the first shows on the panel.
void Expect_Repaints_Match(SkinFixture& t, const std::vector<Change>& changes) {
    t.Paint();
    Painted previous = Snapshot(t);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        t.Paint();
        const Painted incremental = Snapshot(t);
        Steps_Forget(t.e.yuv2_paint.steps);
        t.Paint();
        const Painted whole = Snapshot(t);
        EXPECT_EQ(First_Difference(incremental.canvas, whole.canvas), -1);
        EXPECT_EQ(First_Difference(incremental.output, whole.output), -1);
        if (&change != &changes.front()) {
            EXPECT_NE(First_Difference(whole.output, previous.output), -1) << "shows no change";
        }
        previous = whole;
    }
}

TEST(SkinRepaint, EachRepaintEqualsOneThatDrawsEverything) {
    for (const int width : {64, 63}) {  // an odd width draws everything every time
        SCOPED_TRACE(width);
        SkinFixture t;
        std::string path = t.Load(Mixed_Panel(width));
        UI_MAIN_DOING_STRUCT_H& d = t.e.UI_Main_Doing;
        Expect_Repaints_Match(
            t, {
                   {"nothing", [] {}},
                   {"one cell of the row changes", [&] { d.IE_CH_A[1] = 1; }},
                   {"an instance is hidden: a step fewer", [&] { d.IE_CH_A[2] = -1; }},
                   {"and shown again", [&] { d.IE_CH_A[2] = 0; }},
                   {"the first and last instance change",
                    [&] {
                        d.IE_CH_A[0] = 2;
                        d.IE_CH_A[3] = 3;
                    }},
                   {"the button is hovered and rises", [&] { t.Hover(2, 1); }},
                   {"the pointer leaves it", [&] { t.Hover(-1, -1); }},
                   {"the shift moves the box",
                    [&] {
                        d.Mon_POS[0] = 6;
                        d.Mon_POS[1] = -20;
                    }},
                   {"the magnifier is drawn",
                    [&] {
                        t.e.yuv2_paint.Dont_Paint_UI_EN = 1;
                        d.UI_Key_Mode = 4;
                        t.Hover(1, 2);
                    }},
                   {"and gone",
                    [&] {
                        t.e.yuv2_paint.Dont_Paint_UI_EN = 0;
                        d.UI_Key_Mode = 0;
                        t.Hover(-1, -1);
                    }},
                   {"the skin file's pixels change on disk, its size kept",
                    [&] {
                        const auto stamp = std::filesystem::last_write_time(path);
                        Mixed_Panel(width, 0xA0).Write(path);
                        std::filesystem::last_write_time(path, stamp + std::chrono::seconds(1));
                        t.f.time.advance_ms(1000);
                    }},
                   {"a narrower panel is loaded", [&] { path = t.Load(Mixed_Panel(width - 8)); }},
               });
    }
}

TEST(SkinRepaint, AnOutputOverwrittenElsewhereIsConvertedWhole) {
    SkinFixture t;
    t.Load(Mixed_Panel(64));
    t.Paint();
    const Painted before = Snapshot(t);
    // A new output buffer (a new window): every row is converted into it.
    std::vector<uint8_t> other(t.f.window.Panel_Pixels_Size(), 0);
    t.e.YUV_ptr = other.data();
    t.Paint();
    EXPECT_EQ(Snapshot(t).output, before.output);
}

}  // namespace
}  // namespace vistrel
