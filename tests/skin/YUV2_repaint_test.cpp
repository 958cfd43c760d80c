// Repaints that redraw and reconvert only the rows where the composition's
// steps changed: after every kind of change the canvas and the output are
// what a repaint drawing everything gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Defined_Pixel;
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

// The canvas and output the last composition's steps give when drawn and
// converted pixel by pixel: the root block copied (transparent outside the
// picture), each cell's opaque pixels laid on the canvas, every output pixel
// converted by the definition.
Painted Reference(SkinFixture& t) {
    const YUV2_PAINT_STRUCT_H& p = t.e.yuv2_paint;
    const int w = p.canvas_w;
    const int h = p.canvas_h;
    const YUV2_Plane picture = Skin_Picture(t.e);
    Painted ref;
    ref.canvas.assign(size_t(w) * h * 2, 0xFF);
    for (const Draw_Step& step : p.steps.last) {
        for (int y = std::max(step.rect.y0, 0); y < std::min(step.rect.y1, h); ++y) {
            for (int x = std::max(step.rect.x0, 0); x < std::min(step.rect.x1, w); ++x) {
                uint16_t unit = 0xFFFF;
                if (step.src == nullptr) {
                    const int64_t sx = int64_t{step.root_src.x0} + x;
                    const int64_t sy = int64_t{step.root_src.y0} + y;
                    if (sx >= 0 && sy >= 0 && sx < picture.width && sy < picture.height) {
                        unit = get_u16le(picture.pixels + (sy * picture.width + sx) * 2);
                    }
                    put_u16le(ref.canvas.data() + (size_t(y) * w + x) * 2, unit);
                    continue;
                }
                const int64_t at = int64_t{y - step.rect.y0} * step.src_stride + (x - step.rect.x0);
                unit = get_u16le(step.src + at * 2);
                if (unit != 0xFFFF) put_u16le(ref.canvas.data() + (size_t(y) * w + x) * 2, unit);
            }
        }
    }
    ref.output.resize(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        put_u32le(ref.output.data() + i * 4,
                  Defined_Pixel(ref.canvas.data() + (i / 2) * 4, (i & 1) != 0));
    }
    return ref;
}

// A panel whose background runs in bands of equal rows between single
// rows, with rows that differ from the one above in their last pixel only
// and, at the bottom, rows below the skin picture; cells of every chroma
// fade lie across band edges, over the top and bottom edges and on each
// other, some with transparent pixels.
Skin_Writer Banded_Panel(int w) {
    constexpr int h = 40;
    Skin_Writer s = Panel_Skin(w, h, 0x40, 22 + h - 3);
    for (int y = 0; y < h - 3; ++y) {
        const int band = y % 7 == 3 ? 100 + y : y / 5;
        for (int x = 0; x < w; ++x) {
            const int chroma = 0x80 | (band & 3);
            s.Set_Pixel(x, 22 + y,
                        static_cast<uint16_t>(chroma << 8 | ((x * 3 + band * 17) & 0xFF)));
        }
        if (y % 11 == 10) s.Set_Pixel(w - 1, 22 + y, Luma(0xEE));
    }
    s.Add_Image({"Cell", 10, 8, 100, 22, 1, 1, 1, 9000, 0, 0});
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool clear = (x + y) % 5 == 0;
            s.Set_Pixel(100 + x, 22 + y,
                        clear ? 0xFFFF : static_cast<uint16_t>((0x81 + (x & 3)) << 8 | (y * 30)));
        }
    }
    const int16_t half_w = static_cast<int16_t>(w / 2);
    const struct {
        int16_t x, y;
    } places[] = {{0, -h / 2}, {static_cast<int16_t>(3 - half_w), -3}, {4, 0},
                  {6, 3},      {static_cast<int16_t>(half_w - 2), 12}, {-5, h / 2 - 1}};
    int n = 0;
    for (const auto& at : places) {
        s.Add_Key({"Cell" + std::to_string(n++), "Cell", "Root", at.x, at.y});
    }
    return s;
}

void Expect_Reference(SkinFixture& t, const char* what) {
    SCOPED_TRACE(what);
    const Painted got = Snapshot(t);
    const Painted ref = Reference(t);
    EXPECT_EQ(First_Difference(got.canvas, ref.canvas), -1);
    EXPECT_EQ(First_Difference(got.output, ref.output), -1);
}

// The first, an incremental and a from-scratch repaint, and one into a new
// output, each against the reference; on the shipped panel too when it has
// been built.
void Expect_Repaints_Match_Reference(SkinFixture& t) {
    ASSERT_FALSE(t.e.yuv2_paint.steps.last.empty());
    ASSERT_EQ(t.e.yuv2_paint.steps.last.front().src, nullptr) << "the root is drawn first";
    ASSERT_GT(t.e.yuv2_paint.steps.last.size(), 2u) << "cells are drawn";
    Expect_Reference(t, "first paint");
    t.e.UI_Main_Doing.IE_CH_A[0] ^= 1;
    t.Paint();
    Expect_Reference(t, "incremental");
    Steps_Forget(t.e.yuv2_paint.steps);
    t.Paint();
    Expect_Reference(t, "from scratch");
    std::vector<uint8_t> other(t.f.window.Panel_Pixels_Size(), 0);
    t.e.YUV_ptr = other.data();
    t.Paint();
    Expect_Reference(t, "into a new output");
}

TEST(SkinRepaint, RepaintsEqualTheStepsDrawnAndConvertedPixelByPixel) {
    SkinFixture t;
    t.Load(Banded_Panel(48));
    t.Paint();
    Expect_Repaints_Match_Reference(t);
}

TEST(SkinRepaint, TheShippedPanelRepaintsAsTheReferenceDrawsIt) {
#ifdef VISTREL_SHIPPED_SKIN
    SkinFixture t;
    std::snprintf(t.e.YUV2_FileName, sizeof t.e.YUV2_FileName, "%s", VISTREL_SHIPPED_SKIN);
    Load_YUV2(t.e, t.e.YUV2_FileName);
    if (t.e.yuv2.Ctrl_YUV2.slots == 0) GTEST_SKIP() << "the shipped skin is not built";
    t.Paint();
    *Get_Var_Binding(t.e, "IE_M_CH#SD").address = 16;  // the main page's sixteen camera keys
    t.Paint();
    Expect_Repaints_Match_Reference(t);
#else
    GTEST_SKIP() << "built without the shipped skin";
#endif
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
