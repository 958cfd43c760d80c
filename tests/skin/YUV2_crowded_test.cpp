// Skins with far more instances than a panel can show: a repaint visits the
// instances that can reach the canvas and paints them exactly as it would
// paint every instance.
#include <gtest/gtest.h>

#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Luma;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

constexpr uint8_t kBg = 0x40;
constexpr uint8_t kDot = 0xE0;

TEST(SkinCrowded, TheStepsMeetingASpanAreThoseABruteForceWalkFinds) {
    struct Case {
        int64_t start, pitch, size, count;
    } const cases[] = {
        {-4980, 10, 8, 1001}, {-4980, 10, 8, 100}, {0, 10, 8, 5},    {-100, 0, 8, 7},
        {10, 0, 8, 7},        {500, -10, 8, 300},  {-3, 1, 1, 40},   {-50, 7, 0, 40},
        {700, 10, 8, 40},     {-9, 10, 8, 3},      {63, -1, 2, 200}, {-20000, 3, 5, 32767},
    };
    constexpr int64_t lo = -8;
    constexpr int64_t hi = 72;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.start << " " << c.pitch << " " << c.size << " " << c.count);
        int64_t first = -1;
        int64_t last = -1;
        for (int64_t k = 0; k < c.count; ++k) {
            const int64_t a = c.start + k * c.pitch;
            if (c.size > 0 && a + c.size > lo && a < hi) {
                if (first < 0) first = k;
                last = k + 1;
            }
        }
        const Step_Range r = Steps_Meeting_Span(c.start, c.pitch, c.size, c.count, lo, hi);
        if (first < 0) {
            EXPECT_EQ(r.first, r.last);
        } else {
            EXPECT_EQ(r.first, first);
            EXPECT_EQ(r.last, last);
        }
    }
}

// A 64 × 48 panel with an 8 × 8 dot (luma kDot) and a digit sheet.
Skin_Writer Dot_Panel() {
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    s.Add_Image({"Dot", 8, 8, 100, 22, 1, 1, 0, 9000, 0, 1});
    s.Add_Image({"Digit", 4, 6, 120, 22, 10, 1, 1, 0, 0, 0});
    s.Fill(100, 22, 8, 8, Luma(kDot));
    s.Fill(120, 22, 40, 6, Luma(0x90));
    return s;
}

TEST(SkinCrowded, AColumnOfAThousandDotsPaintsEveryDotOnTheCanvasAndVisitsOnlyThose) {
    SkinFixture t;
    Skin_Writer s = Dot_Panel();
    Key_Def column{"Column", "Dot", "Root"};
    column.instances = 1001;  // rows 10 pixels apart, centred on the panel
    column.gap_y = 2;
    s.Add_Key(column);
    Key_Def label{"Label", "Digit", "Column", 20};  // a number beside each dot
    label.number_base = 1;
    s.Add_Key(label);
    t.Load(s);
    t.Paint();
    // The column's top lies at 24 - (1001 × 8 + 1000 × 2) / 2 = -4980, a
    // multiple of 10: dots cover rows 10m to 10m + 7 of the canvas.
    for (int y = 0; y < 48; ++y) {
        EXPECT_EQ(t.Canvas_Luma(32, y), y % 10 < 8 ? kDot : kBg) << "row " << y;
        EXPECT_EQ(t.Canvas_Luma(10, y), kBg) << "row " << y;
    }
    // The labels beside the dots on the canvas are drawn too.
    EXPECT_EQ(t.Canvas_Luma(52, 4), 0x90);
    // About six rows reach the canvas: a handful of visits, not 2,002.
    EXPECT_LT(t.e.yuv2_paint.visits, 40);
}

TEST(SkinCrowded, AWideGridNumberedDownItsColumnsPaintsEveryDotOnTheCanvas) {
    SkinFixture t;
    Skin_Writer s = Dot_Panel();
    Key_Def grid{"Grid", "Dot", "Root"};
    grid.instances = 1001;  // 127 columns of 8 rows, 10 pixels apart, centred
    grid.grid_cols = 127;
    grid.orientation = 1;
    grid.gap_x = 2;
    grid.gap_y = 2;
    s.Add_Key(grid);
    t.Load(s);
    t.Paint();
    // Cells start at x = -602 + 10 c and y = -15 + 10 r; cells past the left
    // or top edge are left out whole.
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const bool dot = x >= 8 && (x - 8) % 10 < 8 && y >= 5 && (y - 5) % 10 < 8;
            ASSERT_EQ(t.Canvas_Luma(x, y), dot ? kDot : kBg) << x << "," << y;
        }
    }
    EXPECT_LT(t.e.yuv2_paint.visits, 100);
}

TEST(SkinCrowded, ARootRepeatedOnEveryLayerIsCopiedOnceAndCoversWhatCameBefore) {
    SkinFixture t;
    Skin_Writer s = Dot_Panel();
    s.key(0).instances = 30000;
    s.Add_Key(Key_Def{"Dot", "Dot", "Root", -16});  // follows the root on every layer
    Key_Def early{"Early", "Dot", "Root", 16};      // layer 0 only: the last root copy covers it
    early.instances = 2;
    early.grid_cols = 2;
    s.Add_Key(early);
    t.Load(s);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(16, 24), kDot);
    EXPECT_EQ(t.Canvas_Luma(44, 24), kBg);
    EXPECT_EQ(t.e.yuv2_paint.visits,
              1 + 30000 + 30000);  // the root once, its children on every layer
}

TEST(SkinCrowded, ACrowdedCircleDrawsOnlyTheCellsThatCanShow) {
    struct Case {
        int16_t step;
        int16_t sheet_y;
        uint8_t at_right;  // luma at the instance's place, angle 0
        int64_t most_visits;
    } const cases[] = {
        {0, 22, kDot, 2},   // every instance draws the same cell: the last one shows
        {1, 22, kDot, 31},  // the 30 cells down to the picture's last row (256)
        {1, 300, kBg, 1},   // no cell lies inside the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        SkinFixture t;
        Skin_Writer s = Panel_Skin(64, 48, kBg);
        s.Add_Image({"Ring", 8, 8, 100, c.sheet_y, 1, 1, c.step, 9000, 0, 0});
        s.Fill(100, 22, 8, 8, Luma(kDot));
        Key_Def k{"Ring", "Ring", "Root"};
        k.instances = 20000;
        k.layout = 1;
        k.radius = 16;
        k.grid_cols = 0;
        s.Add_Key(k);
        t.Load(s);
        t.Paint();
        EXPECT_EQ(t.Canvas_Luma(48, 24), c.at_right);
        EXPECT_LE(t.e.yuv2_paint.visits, c.most_visits);
    }
}

TEST(SkinCrowded, TheLargestCountsTheFormatAllowsCostAFewThousandVisits) {
    SkinFixture t;
    t.Load(testing::Crowded_Panel_Skin());
    t.Paint();
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].layers, 32767);
    EXPECT_LT(t.e.yuv2_paint.visits, 12000);
    EXPECT_EQ(t.Canvas_Luma(162, 320) != 0x30, true);  // the column and field reach the middle
}

}  // namespace
}  // namespace vistrel
