// The painter: colour conversion, cell choice and visibility rules, the
// raise offset, the special painters, clipping and the repaint decision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/A_Function.h"
#include "core/time_text.h"
#include "skin/YUV2_Key_Painters.h"
#include "skin/sin_cos_table.h"
#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Image_Def;
using testing::Key_Def;
using testing::Luma;
using testing::Panel_Skin;
using testing::Skin_Writer;
using testing::SkinFixture;

// The background differs from the cell colours these tests use: with at most three rows, Cell_Luma
// stays below 0x40. A pixel of this luma therefore means that no key was drawn there.
constexpr uint8_t kBg = 0x40;

// The luma of sheet cell (c, r): every cell of a test sheet is one flat colour.
constexpr uint8_t Cell_Luma(int c, int r) {
    // The column counts in the low digit and the row in the high one: cell (1, 1) is 0x21 and the
    // highlight cell (-1, 0) is 0x0F. Values stay distinct as long as a row has fewer than 15
    // columns.
    return static_cast<uint8_t>(0x10 + c + 0x10 * r);
}

// Adds a sheet of cols × rows cells (plus the highlight cell to its left and
// one spare column to its right) and returns its image index.
int Sheet(Skin_Writer& s, const std::string& name, int x, int y, int w, int h, int cols, int rows,
          int type, int step = 1, int click = 0, int group = 0) {
    Image_Def m{name};
    m.cell_w = static_cast<int16_t>(w);
    m.cell_h = static_cast<int16_t>(h);
    m.sheet_x = static_cast<int16_t>(x);
    m.sheet_y = static_cast<int16_t>(y);
    m.sheet_cols = static_cast<int16_t>(cols);
    m.sheet_rows = static_cast<int16_t>(rows);
    m.step = static_cast<int16_t>(step);
    m.type = static_cast<int16_t>(type);
    m.group = static_cast<int16_t>(group);
    m.click_level = static_cast<int16_t>(click);
    for (int r = 0; r < rows; ++r) {
        // The loop runs from column -1 up to and including cols, so x must be at least w and the
        // cells on both sides must not overlap another sheet. The outer columns have their own
        // lumas, so a read one column too far shows up as a wrong value.
        for (int c = -1; c <= cols; ++c) s.Fill(x + c * w, y + r * h, w, h, Luma(Cell_Luma(c, r)));
    }
    return s.Add_Image(m);
}

// ---- Colour conversion -------------------------------------------------

uint32_t Rgb(int r, int g, int b) {
    // Red is the lowest byte and alpha, always 0xFF, the highest. Read with get_u32le, this
    // matches output bytes in the order red, green, blue, alpha.
    return uint32_t(r) | (g << 8) | (b << 16) | 0xFF000000u;
}

TEST(SkinConversion, MacropixelsConvertWithTheFadeOfTheirEvenPixel) {
    struct Case {
        const char* what;
        // The low two bits of U carry the fade toward white in steps of 25 %. With U = 0x81, a
        // grey of 128 moves a quarter of the way to 255: 128 + 31.75, cut to 159. Blue ends at 161
        // because U is also one above its neutral 0x80.
        uint8_t y0, u, y1, v;
        uint32_t even, odd;
    } const cases[] = {
        {"neutral grey", 0x80, 0x80, 0x80, 0x80, Rgb(128, 128, 128), Rgb(128, 128, 128)},
        {"U low bits 01: 25 % toward white", 0x80, 0x81, 0x80, 0x80, Rgb(159, 159, 161),
         Rgb(159, 159, 161)},
        {"U low bits 11: 75 %", 0x80, 0x83, 0x80, 0x80, Rgb(223, 223, 224), Rgb(223, 223, 224)},
        {"odd pixel has its own luma", 0x50, 0x80, 0x80, 0x80, Rgb(80, 80, 80), Rgb(128, 128, 128)},
        {"clamped high", 0xFF, 0xFC, 0xFF, 0xFE, Rgb(255, 133, 255), Rgb(255, 133, 255)},
        {"clamped low", 0x00, 0x00, 0x00, 0x00, Rgb(0, 125, 0), Rgb(0, 125, 0)},
        {"transparent even pixel: white pair", 0xFF, 0xFF, 0x10, 0x80, Rgb(255, 255, 255),
         Rgb(255, 255, 255)},
        {"transparent odd pixel: neutral", 0x50, 0x80, 0xFF, 0xFF, Rgb(80, 80, 80),
         Rgb(128, 128, 128)},
    };
    for (const Case& c : cases) {
        const uint8_t canvas[4] = {c.y0, c.u, c.y1, c.v};
        uint8_t out[8] = {};
        // The row count comes before the width in pixels. One row of two pixels takes 4 canvas
        // bytes and gives 8 output bytes.
        CPU_W_YUV_Into(canvas, 1, 2, out, sizeof out);
        EXPECT_EQ(get_u32le(out), c.even) << c.what;
        EXPECT_EQ(get_u32le(out + 4), c.odd) << c.what;
        const uint32_t p = uint32_t{c.y0} | (c.u << 8) | (c.y1 << 16) | (uint32_t{c.v} << 24);
        // A pixel is transparent when its luma and the chroma byte beside it are both 0xFF. An
        // even one turns the whole pair white, while an odd one becomes neutral grey and leaves
        // its neighbour alone.
        const bool transparent_half =
            (c.y0 == 0xFF && c.u == 0xFF) || (c.y1 == 0xFF && c.v == 0xFF);
        if (!transparent_half) {
            // The single-pixel function must agree with the row converter when given the same fade
            // as a percentage. Macropixels with a transparent half are left out, since their
            // result comes from the transparency rule and not from the colour formula.
            EXPECT_EQ(YUV2RGB(p, 0, 255, 25 * (c.u & 3)), c.even) << c.what;
        }
    }
}

TEST(SkinConversion, OutputStopsAtItsCapacity) {
    std::vector<uint8_t> canvas(4 * 3 * 2, 0x80);
    // Three rows of four pixels would need 48 bytes, but the buffer holds 35: two rows of 16 and 3
    // bytes over. Bytes 28 to 31 are the last whole pixel that fits, and byte 32 must keep its
    // 0xEE filler.
    std::vector<uint8_t> out(4 * 4 * 2 + 3, 0xEE);  // two rows and a bit
    CPU_W_YUV_Into(canvas.data(), 3, 4, out.data(), out.size());
    EXPECT_EQ(get_u32le(out.data() + 28), Rgb(128, 128, 128));
    EXPECT_EQ(out[32], 0xEE);
}

TEST(SkinRect, RectanglesAreEvenAlignedAndEmptyForNegativeArguments) {
    // The left edge and the width are each rounded down to even before they are added: 3 becomes
    // 2, 7 becomes 6, and the right edge is 8. Rows are not rounded, so 5 + 2 gives 7.
    const TRect_YUV2_STRUCT_H r = Rect_YUV2(3, 5, 7, 2);
    EXPECT_EQ(r.x0, 2);
    EXPECT_EQ(r.y0, 5);
    EXPECT_EQ(r.x1, 8);
    EXPECT_EQ(r.y1, 7);
    for (const TRect_YUV2_STRUCT_H& e : {Rect_YUV2(-1, 0, 4, 4), Rect_YUV2(0, -2, 4, 4),
                                         Rect_YUV2(0, 0, -4, 4), Rect_YUV2(0, 0, 4, -1)}) {
        // The OR of the four edges is zero only if each of them is zero, so one comparison covers
        // the whole rectangle.
        EXPECT_EQ(e.x0 | e.y0 | e.x1 | e.y1, 0);
    }
}

// ---- Cell choice and visibility ----------------------------------------

// A row of `instances` 8 × 8 keys centred on a 64 × 48 panel; instance i
// is centred at (16 + 8 i, 24) for five instances.
struct Row_Skin {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);

    // The key has as many grid columns as instances, which keeps them in a single row. It is the
    // second key after the panel's root, hence element 1 in these tests. The constructor only
    // fills the writer, and Load hands the skin to the loader.
    Row_Skin(int type, int step, int cols, int rows, int instances, const char* input,
             const char* output, int group = 0) {
        Sheet(s, "Sheet", 100, 22, 8, 8, cols, rows, type, step, 1, group);
        Key_Def k{"Row", "Sheet", "Root"};
        k.instances = static_cast<int16_t>(instances);
        k.grid_cols = static_cast<int8_t>(instances);
        k.input = input;
        k.output = output;
        s.Add_Key(k);
    }
    void Load() { t.Load(s); }
    // The luma at the centre of instance i (five-instance layout).
    uint8_t At(int i) {
        // The count comes from the loaded element, so At needs Load first. For five instances the
        // row starts at 32 - 20 = 12 and the first centre is 16; for a single instance the centre
        // is 32.
        const int n = t.El(1).instances;
        const int x = 32 - (8 * n) / 2 + 4 + 8 * i;
        return t.Canvas_Luma(x, 24);
    }
};

TEST(SkinPaint, AStepZeroRadioGroupMarksTheInstanceEqualToItsOutput) {
    struct Case {
        int32_t value;
        const char* input;
        // With step 0 every instance shows column 0, and the marked one column 1. The value 256
        // marks nothing, so the comparison uses the full number and not its low byte, which would
        // be 0. The constant input 2 shifts the match: value 3 marks instance 3 - 2 = 1.
        int marked;  // instance showing cell 1, -1 none
    } const cases[] = {
        {3, "", 3}, {0, "", 0}, {-1, "", -1}, {256, "", -1}, {3, "2#CS", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Row_Skin r(9000, 0, 2, 1, 5, c.input, "IE_CH#SD");
        r.Load();
        r.t.e.UI_Main_Doing.IE_CH = c.value;
        r.t.Paint();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(r.At(i), Cell_Luma(i == c.marked ? 1 : 0, 0)) << "instance " << i;
        }
    }
}

TEST(SkinPaint, AnArrayInputOfMinusOneHidesThatInstanceAndMakesItUnclickable) {
    Row_Skin r(9000, 1, 4, 1, 4, "IE_CH#ADN", "IE_CH#SD");
    r.Load();
    const int32_t values[4] = {0, -1, 1, 0};
    std::memcpy(r.t.e.UI_Main_Doing.IE_CH_A, values, sizeof values);
    r.t.Paint();
    EXPECT_EQ(r.At(0), Cell_Luma(0, 0));
    EXPECT_EQ(r.At(1), kBg);
    // Instance 2 shows column 2 × 1 + 1 = 3, the same cell that instance 3 reaches with 3 × 1 + 0.
    EXPECT_EQ(r.At(2), Cell_Luma(3, 0));  // column i × step + value
    EXPECT_EQ(r.At(3), Cell_Luma(3, 0));
    // Instance centres for four: 20, 28, 36, 44.
    EXPECT_EQ(Get_Cur(r.t.e, 28, 24, nullptr).element, -1);
    const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(r.t.e, 36, 24, nullptr);
    EXPECT_EQ(hit.element, 1);
    // Grid instances are reported counting from 1, so the key painted as instance 2 comes back as
    // 3.
    EXPECT_EQ(hit.instance, 3);
}

TEST(SkinPaint, TypeRulesChooseTheCellOrHideTheKey) {
    struct Case {
        const char* what;
        // These numbers choose the cell. Type 7999 splits its value over the sheet: 3 on a 2 × 2
        // sheet is column 1, row 1, for both instances. Type 8007 adds it to the instance's
        // column: with step 2 and input 1, the columns are 0 × 2 + 1 and 1 × 2 + 1.
        int type, step, cols, rows;
        const char* input;
        const char* output;
        int group;
        // A plain function pointer is enough here because the lambdas in the table capture
        // nothing.
        void (*set)(UI_MAIN_DOING_STRUCT_H&);
        // The expected colours are distinct from kBg, so a hidden key cannot be mistaken for a
        // drawn one.
        int expect[2];  // cell luma of instances 0 and 1, or kBg
    } const cases[] = {
        {"7999: cell of the input value",
         7999,
         1,
         2,
         2,
         "IE_Logo#SD",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 3; },
         {Cell_Luma(1, 1), Cell_Luma(1, 1)}},
        {"8007: column advanced by the input",
         8007,
         2,
         4,
         1,
         "IE_Logo#SD",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 1; },
         {Cell_Luma(1, 0), Cell_Luma(3, 0)}},
        {"8013: hidden while negative",
         8013,
         1,
         2,
         1,
         "IE_Logo#SD",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = -1; },
         {kBg, kBg}},
        {"8013: shown otherwise",
         8013,
         1,
         2,
         1,
         "IE_Logo#SD",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 0; },
         {Cell_Luma(0, 0), Cell_Luma(1, 0)}},
        {"8000: shown for its mode",
         8000,
         1,
         2,
         1,
         "",
         "",
         2,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 2; },
         {Cell_Luma(0, 0), Cell_Luma(1, 0)}},
        {"8000: hidden for another mode",
         8000,
         1,
         2,
         1,
         "",
         "",
         2,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.MOD = 1; },
         {kBg, kBg}},
        {"chosen instance steps one column",
         9000,
         2,
         4,
         1,
         "",
         "IE_CH#SD",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_CH = 1; },
         {Cell_Luma(0, 0), Cell_Luma(3, 0)}},
        {"a column past the sheet is not drawn",
         7999,
         1,
         2,
         1,
         "IE_Logo#SD",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) { d.IE_Logo = 3; },
         {kBg, kBg}},
        {"single-column sheet: rows by array value",
         9000,
         0,
         1,
         3,
         "IE_CH#ADN",
         "",
         0,
         [](UI_MAIN_DOING_STRUCT_H& d) {
             // On a sheet with one column the array value picks the row, so the two instances show
             // rows 2 and 1 although they share column 0.
             d.IE_CH_A[0] = 2;
             d.IE_CH_A[1] = 1;
         },
         {Cell_Luma(0, 2), Cell_Luma(0, 1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Row_Skin r(c.type, c.step, c.cols, c.rows, 2, c.input, c.output, c.group);
        r.Load();
        // The values are set after the load and still decide the picture, because the painter
        // reads its inputs anew at each paint.
        c.set(r.t.e.UI_Main_Doing);
        r.t.Paint();
        EXPECT_EQ(r.At(0), c.expect[0]);
        EXPECT_EQ(r.At(1), c.expect[1]);
    }
}

TEST(SkinPaint, PageRulesShowType8005KeysOnTheMainSkin) {
    struct Case {
        // The rows fix how the fields combine. On page 0 the channel count chooses between group 0
        // (16) and group 5 (8). Page 1 shows group 4, and page 2 group 2, until the month value
        // matches that page, 1 or 3, which brings up group 3 instead. Group 6 depends on the
        // control value.
        int group, page, channels, month, control;
        bool shown;
    } const cases[] = {
        {6, 1, 16, 0, 1, true},
        {6, 1, 16, 0, 2, false},
        {5, 0, 8, 0, 0, true},
        {5, 0, 16, 0, 0, false},
        {0, 0, 16, 0, 0, true},
        {0, 0, 8, 0, 0, false},
        {0, 1, 16, 0, 0, false},
        {4, 1, 16, 0, 0, true},
        {3, 1, 16, 1, 0, true},
        {4, 1, 16, 1, 0, false},
        {3, 2, 16, 3, 0, true},
        {4, 2, 16, 2, 0, false},
        // A calendar opened for another page's time is not drawn here.
        {3, 1, 16, 2, 0, false},
        {4, 1, 16, 2, 0, true},
        {3, 2, 16, 1, 0, false},
        {2, 2, 16, 1, 0, true},
        {1, 2, 16, 0, 0, false},
        {3, 3, 16, 0, 0, false},
        {1, -1, 16, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "group " << c.group << " page " << c.page);
        // The sheet has a single cell and the key a single instance centred at (32, 24), so that
        // one pixel tells whether the key was shown.
        Row_Skin r(8005, 1, 1, 1, 1, "", "", c.group);
        r.Load();
        UI_MAIN_DOING_STRUCT_H& d = r.t.e.UI_Main_Doing;
        d.IE_Page2 = c.page;
        d.IE_M_CH = c.channels;
        d.IE_Month_T = c.month;
        d.IE_PB_PS = c.control;
        r.t.Paint();
        EXPECT_EQ(r.t.Canvas_Luma(32, 24), c.shown ? Cell_Luma(0, 0) : kBg);
    }
}

TEST(SkinPaint, AHoveredRaisedKeyLiftsItselfAndTheStepZeroLabelsAfterIt) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Btn", 100, 22, 8, 8, 2, 1, 8010, 1, 2);
    Sheet(s, "Lbl", 100, 40, 4, 4, 1, 1, 9000, 0);
    Sheet(s, "Oth", 100, 50, 4, 4, 1, 1, 9000, 1);
    s.Add_Key({"Btn", "Btn", "Root"});
    s.Add_Key({"Lbl", "Lbl", "Btn"});
    // The offset puts this key at (10, 10), away from the button. It follows the button in the
    // file as the label does, but its step is 1 and not 0, which is what keeps it from being
    // lifted.
    s.Add_Key({"Oth", "Oth", "Root", -22, -14});
    t.Load(s);
    // At rest the 8 × 8 button covers rows 20 to 27. Row 17 lies above that, so it takes the
    // button's colour only while the button is raised.
    auto raised = [&] { return t.Canvas_Luma(30, 17) == Cell_Luma(0, 0); };
    t.Paint();
    EXPECT_FALSE(raised());
    EXPECT_EQ(t.Canvas_Luma(31, 23), Cell_Luma(0, 0) + 0) << "label over the key";

    // Grid instances count from 1 in the hit record, so the button's single instance is number 1.
    t.Hover(1, 1);
    t.Paint();
    EXPECT_TRUE(raised());
    EXPECT_EQ(t.Canvas_Luma(30, 27), kBg) << "the key's old bottom rows are free";
    EXPECT_EQ(t.Canvas_Luma(31, 19), Cell_Luma(0, 0)) << "the label moved up with it";
    EXPECT_EQ(t.Canvas_Luma(10, 10), Cell_Luma(0, 0)) << "a step-1 key after it stays put";

    // Another key hovered with the same instance number raises nothing.
    t.Hover(3, 1);
    t.Paint();
    EXPECT_FALSE(raised());
}

TEST(SkinPaint, AHoveredKeyShowsTheHighlightCellLeftOfItsSheet) {
    Row_Skin r(9000, 0, 2, 1, 5, "", "IE_CH#SD");
    r.Load();
    // With -1 no instance is the chosen one, so the cell seen under the pointer is the highlight
    // and not the mark of the group.
    r.t.e.UI_Main_Doing.IE_CH = -1;
    r.t.Hover(1, 3);  // instance 2, 1-based in the hit record
    r.t.Paint();
    // The highlight is the cell at column -1, just left of the sheet's origin, which is why Sheet
    // fills that cell too.
    EXPECT_EQ(r.At(2), Cell_Luma(-1, 0));
    EXPECT_EQ(r.At(1), Cell_Luma(0, 0));
    // In magnifier mode the highlight gives way.
    r.t.e.yuv2_paint.Dont_Paint_UI_EN = 1;
    r.t.Paint();
    EXPECT_EQ(r.At(2), Cell_Luma(0, 0));
}

TEST(SkinPaint, AShiftKeyMovesTheLaterKeysOfItsPassByItsInputPair) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Shift", 100, 22, 2, 2, 1, 1, 8009, 1);
    Sheet(s, "Box", 100, 40, 8, 8, 1, 1, 9000, 1);
    Key_Def before{"Before", "Box", "Root", -20, 0};
    s.Add_Key(before);
    Key_Def shift{"Shift", "Shift", "Root", 0, 0};
    shift.input = "Mon_POS#AD";
    // The order of the keys matters: the shift takes effect from this key on, so "Before" must
    // come ahead of it and "After" behind it.
    s.Add_Key(shift);
    s.Add_Key({"After", "Box", "Root", 0, 0});
    t.Load(s);
    t.e.UI_Main_Doing.Mon_POS[0] = 10;
    t.e.UI_Main_Doing.Mon_POS[1] = -6;
    t.Paint();
    // "After" has no offset and would be centred at (32, 24). The pair (10, -6) moves it to (42,
    // 18).
    EXPECT_EQ(t.Canvas_Luma(42, 18), Cell_Luma(0, 0)) << "moved by (10, -6)";
    // This pixel lies inside the unmoved box but outside the 2 × 2 shift key at the centre, so
    // neither of them colours it.
    EXPECT_EQ(t.Canvas_Luma(30, 26), kBg) << "no longer at its own place";
    EXPECT_EQ(t.Canvas_Luma(12, 24), Cell_Luma(0, 0)) << "an earlier key stays";
}

// ---- Special painters ---------------------------------------------------

TEST(SkinSpecial, AFixedWidthNumberShowsLeadingZeros) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Digits", 100, 22, 4, 6, 10, 1, 2, 1);
    Key_Def k{"Num", "Digits", "Root"};
    // Each instance is one digit position, so three instances show 7 as 007. The sheet's column is
    // the digit itself.
    k.instances = 3;
    k.grid_cols = 3;
    k.input = "IE_percentage#SD";
    s.Add_Key(k);
    t.Load(s);
    t.e.UI_Main_Doing.IE_percentage = 7;
    t.Paint();
    // Three 4-pixel digits centred on x = 32: centres 28, 32, 36.
    EXPECT_EQ(t.Canvas_Luma(28, 24), Cell_Luma(0, 0));
    EXPECT_EQ(t.Canvas_Luma(32, 24), Cell_Luma(0, 0));
    EXPECT_EQ(t.Canvas_Luma(36, 24), Cell_Luma(7, 0));
    t.e.UI_Main_Doing.IE_percentage = -5;  // negative values draw nothing
    // This paint also shows that the panel is composed afresh: the 7 from the paint before is
    // gone.
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(36, 24), kBg);
}

TEST(SkinSpecial, InstanceLabelsNumberTheirParentsInstancesFromTheNumberBase) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Key", 100, 22, 16, 16, 1, 1, 9000, 1);
    Sheet(s, "Digits", 100, 40, 4, 6, 10, 1, 0, 1);
    Key_Def grid{"Grid", "Key", "Root"};
    grid.instances = 4;
    grid.grid_cols = 4;
    s.Add_Key(grid);
    // The label has one instance of its own but is drawn for each of the four instances of its
    // parent. Its number is the parent's instance index plus number_base, hence 1 to 4.
    Key_Def label{"Label", "Digits", "Grid"};
    label.number_base = 1;
    s.Add_Key(label);
    t.Load(s);
    t.Paint();
    // Key centres 8, 24, 40, 56; one digit each: 1 to 4.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t.Canvas_Luma(8 + 16 * i, 24), Cell_Luma(i + 1, 0));
}

TEST(SkinSpecial, ACalendarDayOfAnotherMonthTakesTheNextColour) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Cell", 100, 22, 16, 16, 1, 1, 9000, 1);
    // The sheet has 11 columns and not 10 because the next colour is found one column further on:
    // a 9 of another month needs column 10.
    Sheet(s, "Days", 100, 40, 4, 6, 11, 1, 8001, 1);
    Key_Def grid{"Grid", "Cell", "Root"};
    grid.instances = 2;
    grid.grid_cols = 2;
    grid.gap_x = 8;
    s.Add_Key(grid);
    Key_Def day{"Day", "Days", "Grid"};
    day.input = "Mon_Day#AD";
    s.Add_Key(day);
    t.Load(s);
    UI_MAIN_DOING_STRUCT_H& d = t.e.UI_Main_Doing;
    // The displayed month is March. The first date lies in February and takes the next colour,
    // while the second one belongs to the month and keeps its plain digit column.
    d.Mon_M = 3;
    d.Mon_Day[0] = static_cast<int32_t>(Time_To_Stamp({2009, 2, 28, 0, 0, 0}));
    d.Mon_Day[1] = static_cast<int32_t>(Time_To_Stamp({2009, 3, 7, 0, 0, 0}));
    t.Paint();
    // Cells centred at 20 and 44: "28" in the next colour, then "7".
    EXPECT_EQ(t.Canvas_Luma(18, 24), Cell_Luma(2 + 1, 0));
    EXPECT_EQ(t.Canvas_Luma(22, 24), Cell_Luma(8 + 1, 0));
    EXPECT_EQ(t.Canvas_Luma(44, 24), Cell_Luma(7, 0));
}

TEST(SkinSpecial, ADateTextShowsOneGlyphPerCharacter) {
    SkinFixture t;
    Skin_Writer s(512, 100);
    s.Add_Image({"BK", 160, 40, 0, 22});
    s.Add_Key({"Root", "BK"});
    s.Fill(0, 22, 160, 40, Luma(kBg));
    Sheet(s, "Glyphs", 200, 22, 8, 8, 13, 1, 8008, 1);
    Key_Def k{"Date", "Glyphs", "Root"};
    k.instances = 19;
    k.grid_cols = 19;
    k.input = "Mon_Time#SD";
    s.Add_Key(k);
    t.Load(s);
    const uint32_t stamp = Time_To_Stamp({2009, 3, 7, 5, 4, 3});
    t.e.UI_Main_Doing.Mon_Time = static_cast<int32_t>(stamp);
    t.Paint();
    char text[64];
    get_Time_String(stamp, text, sizeof text, 0);
    // The loop and the 19 instances rely on this length, so a text of another length must stop the
    // test here.
    ASSERT_EQ(std::strlen(text), 19u);
    for (int i = 0; i < 19; ++i) {
        const char ch = text[i];
        // The first ten columns of the sheet are the digits, followed by the colon, the slash and
        // the blank. The expected text comes from get_Time_String itself, so this test checks the
        // drawing of the glyphs and not the date format.
        const int glyph = ch == '/' ? 11 : ch == ':' ? 10 : ch == ' ' ? 12 : ch - '0';
        // The 19 glyphs take 152 pixels and are centred on 80, so the row begins at 80 - 76 = 4
        // and glyph 0 is centred at 8.
        EXPECT_EQ(t.Canvas_Luma(80 - 76 + 4 + 8 * i, 20), Cell_Luma(glyph, 0)) << i << " " << ch;
    }
}

TEST(SkinSpecial, ASliderThumbSitsAtItsValue) {
    struct Case {
        int32_t value;
        int32_t pos;
    } const cases[] = {{24, 100}, {0, 28}, {48, 172}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SkinFixture t;
        Skin_Writer s(512, 100);
        s.Add_Image({"BK", 200, 40, 0, 22});
        s.Add_Key({"Root", "BK"});
        s.Fill(0, 22, 200, 40, Luma(kBg));
        Sheet(s, "Thumb", 300, 22, 4, 8, 1, 1, 8011, 1, 0, 1);
        Key_Def k{"Bar", "Thumb", "Root"};
        k.gap_x = 3;
        k.number_base = 48;
        s.Add_Key(k);
        t.Load(s);
        UI_MAIN_DOING_STRUCT_H& d = t.e.UI_Main_Doing;
        // Index 1 is the group number given to the thumb's image, which ties the key to its value
        // and its position.
        d.Bar_Value[1] = c.value;
        d.SD_Bar = 1;
        d.UI_Repaint_Req = 1;
        t.Paint();
        EXPECT_EQ(d.Bar_Pos[1], c.pos);
        // The paint consumes the request: it clears both fields, so a caller has to set them again
        // for the next change.
        EXPECT_EQ(d.SD_Bar, 0);
        EXPECT_EQ(d.UI_Repaint_Req, 0);
        EXPECT_EQ(t.Canvas_Luma(c.pos, 20), Cell_Luma(0, 0));
        // Without a request the thumb stays where it was.
        d.Bar_Value[1] = 10;
        t.Paint();
        EXPECT_EQ(d.Bar_Pos[1], c.pos);
        d.UI_Repaint_Req = 99;  // re-place from the value, once
        t.Paint();
        // The new value of 10 takes effect only now: 100 - 42 puts the thumb at 58, wherever it
        // was before.
        EXPECT_EQ(d.Bar_Pos[1], 100 + (10 - 24) * 3);
        EXPECT_EQ(d.UI_Repaint_Req, 0);
    }
}

TEST(SkinSpecial, CircleInstancesGoCounterClockwiseFromTheRight) {
    int32_t x = 0;
    int32_t y = 0;
    // Four instances lie 90 degrees apart. Rows grow downward, so going counter-clockwise from the
    // right means that instance 1 is at the top, with the smaller y of 60.
    const int32_t want[4][2] = {{140, 100}, {100, 60}, {60, 100}, {100, 140}};
    for (int i = 0; i < 4; ++i) {
        Circle_Instance_Centre(100, 100, 40, 4, i, x, y);
        EXPECT_EQ(x, want[i][0]) << i;
        EXPECT_EQ(y, want[i][1]) << i;
    }
    for (int i = 0; i < kAngleSteps; ++i) {
        const double a = i * 2 * 3.14159265358979323846 / kAngleSteps;
        // The tables hold one full turn in kAngleSteps entries, scaled by 65,536. The tolerance of
        // 1 allows for a different rounding of the last unit.
        EXPECT_NEAR(sin_table[i], std::lround(65536 * std::sin(a)), 1) << i;
        EXPECT_NEAR(cos_table[i], std::lround(65536 * std::cos(a)), 1) << i;
    }
}

TEST(SkinSpecial, ACircleKeyPaintsAndHitsEachInstanceAroundItsCentre) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Dot", 100, 22, 4, 4, 4, 1, 9000, 1, 1);
    Key_Def k{"Dial", "Dot", "Root"};
    k.instances = 4;
    // Layout 1 places the instances on a circle of the given radius instead of in a grid, so no
    // grid columns are needed. Around (32, 24) with radius 16 they fall on the points listed in
    // `at`.
    k.layout = 1;
    k.radius = 16;
    k.grid_cols = 0;
    s.Add_Key(k);
    t.Load(s);
    t.Hover(1, 2);  // circle instances count from 0
    t.Paint();
    const int at[4][2] = {{48, 24}, {32, 8}, {16, 24}, {32, 40}};
    for (int i = 0; i < 4; ++i) {
        // With step 1, instance i shows column i. The hovered instance 2 shows the cell to the
        // left of its own, which is column 1 and not the column left of the whole sheet.
        const uint8_t want = i == 2 ? Cell_Luma(1, 0) : Cell_Luma(i, 0);  // hovered: cell left
        EXPECT_EQ(t.Canvas_Luma(at[i][0], at[i][1]), want) << i;
        // The pointer is put at the corner of the 4 × 4 dot and not on its centre, so the hit area
        // must reach the dot's full half size.
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(t.e, at[i][0] + 2, at[i][1] - 2, nullptr);
        EXPECT_EQ(hit.element, 1);
        EXPECT_EQ(hit.instance, i);
    }
    // The middle of the circle belongs to the key's layout but to none of its instances, so
    // nothing is hit there.
    EXPECT_EQ(Get_Cur(t.e, 32, 24, nullptr).element, -1);
}

TEST(SkinSpecial, AProgressWindowSlidesOverItsSheet) {
    struct Case {
        // The window starts on the empty cell at x 200 and moves left by the percentage of its
        // 16-pixel width. At 50 it begins at 192, so its left half shows the full bar and its
        // right half the empty one. At 100 it lies wholly on the full bar at 184.
        int32_t percent;
        uint8_t left, right;
    } const cases[] = {{0, 0x22, 0x22}, {50, 0x11, 0x22}, {100, 0x11, 0x11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        SkinFixture t;
        Skin_Writer s = Panel_Skin(64, 48, kBg);
        Image_Def m{"Bar", 16, 4, 200, 22, 1, 1, 1, 8006};
        s.Add_Image(m);
        s.Fill(184, 22, 16, 4, Luma(0x11));  // full
        s.Fill(200, 22, 16, 4, Luma(0x22));  // empty
        Key_Def k{"Progress", "Bar", "Root"};
        k.gap_x = 1;
        k.input = "IE_percentage#SD";
        s.Add_Key(k);
        t.Load(s);
        t.e.UI_Main_Doing.IE_percentage = c.percent;
        t.Paint();
        // The bar covers x 24 to 39, so 26 and 37 lie in its left and right halves.
        EXPECT_EQ(t.Canvas_Luma(26, 24), c.left);
        EXPECT_EQ(t.Canvas_Luma(37, 24), c.right);
    }
}

// ---- Composition as a whole --------------------------------------------

TEST(SkinPaint, TheRepaintDecisionSkipsATickWithNothingChanged) {
    Row_Skin r(9000, 1, 4, 1, 4, "", "");
    r.Load();
    SkinFixture& t = r.t;
    auto paints = [&] { return t.e.yuv2_paint.paints; };
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 0) << "no request, no hover";
    // -1 stands for no key, so -2 as the previous position differs from whatever the pointer is on
    // and brings about one repaint. Without it, the pointer resting nowhere would count as
    // unchanged.
    t.e.yuv2_paint.Bef_Mov = {-2, -2};
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 1);
    t.Hover(1, 2);
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 2) << "pointer moved onto a key";
    // The paint before has taken over the pointer position as the previous one, so the same hover
    // no longer counts as a change.
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 2) << "resting on the same instance";
    t.Hover(1, 3);
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 3);
    t.Hover(-1, -1);
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 4) << "pointer left the key";
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 4);
    t.e.UI_Main_Doing.UI_Repaint_Req = 1;
    Paint_YUV2(t.e, 0);
    Paint_YUV2(t.e, 0);
    EXPECT_EQ(paints(), 6) << "a standing request repaints every tick";
    t.e.UI_Main_Doing.UI_Repaint_Req = 0;
    // A nonzero second argument repaints without a request or a pointer move.
    Paint_YUV2(t.e, 1);
    EXPECT_EQ(paints(), 7);
    EXPECT_EQ(t.Output(1, 1), Rgb(kBg, kBg, kBg));
}

TEST(SkinPaint, ASkinWithoutInstancesPaintsNotEvenTheBackground) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    // The writer's root record is changed directly. With no instances in it, the largest count,
    // and so the number of layers, is 0.
    s.key(0).instances = 0;
    t.Load(s);
    t.Paint();
    EXPECT_EQ(t.e.yuv2.Ctrl_YUV2.list[0].layers, 0);
    // The untouched canvas word is 0, whereas a painted background would have the luma kBg.
    EXPECT_EQ(t.Canvas(10, 10), 0);
}

TEST(SkinPaint, KeysPastTheCanvasEdgesAreClippedOrLeftOut) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Big", 100, 22, 20, 20, 1, 1, 9000, 1);
    s.Add_Key({"Right", "Big", "Root", 28, 0});    // spans x 50 to 70
    s.Add_Key({"Bottom", "Big", "Root", 0, 20});   // spans y 34 to 54
    s.Add_Key({"Left", "Big", "Root", -26, 0});    // starts at x -4
    s.Add_Key({"Far", "Big", "Root", 500, 500});   // off the canvas
    s.Add_Key({"Under", "Big", "Root", 0, -200});  // negative top
    t.Load(s);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(63, 24), Cell_Luma(0, 0));
    EXPECT_EQ(t.Canvas_Luma(32, 47), Cell_Luma(0, 0));
    // The two sides differ: a key reaching past the right or bottom edge is cut there, but one
    // starting at a negative x or y is dropped whole, even though most of "Left" would be visible.
    EXPECT_EQ(t.Canvas_Luma(2, 24), kBg);
    EXPECT_EQ(t.Canvas_Luma(0, 0), kBg);
}

TEST(SkinPaint, SheetCellsOutsideTheSkinPictureComeOutTransparent) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    // The cell spans 504 to 520 while the picture ends at 512, so just its first 8 columns have
    // pixels to read. On the panel the key begins at x 24: x 26 comes from inside the picture and
    // x 37 from beyond it.
    Image_Def m{"Edge", 16, 16, 504, 22};  // half past the picture's right edge
    s.Add_Image(m);
    s.Fill(504, 22, 8, 16, Luma(0x33));
    Image_Def low{"Low", 16, 16, 0, 250};  // past the last row
    s.Add_Image(low);
    s.Add_Key({"Edge", "Edge", "Root"});
    s.Add_Key({"Low", "Low", "Root", 20, 0});
    t.Load(s);
    t.Paint();
    EXPECT_EQ(t.Canvas_Luma(26, 24), 0x33);
    EXPECT_EQ(t.Canvas_Luma(37, 24), kBg);
    // This point is 8 rows down in the "Low" cell, which is picture row 258.
    EXPECT_EQ(t.Canvas_Luma(52, 24), kBg);
}

TEST(SkinPaint, TheMagnifierDrawsATwiceSizedFramedCopyAboveTheKeyClippedAtTheEdges) {
    SkinFixture t;
    Skin_Writer s = Panel_Skin(64, 48, kBg);
    Sheet(s, "Day", 100, 22, 8, 8, 1, 1, 9000, 1, 1);
    s.Add_Key({"Top", "Day", "Root", 0, -18});     // spans y 2 to 10
    s.Add_Key({"Corner", "Day", "Root", 26, 18});  // bottom right: x 54-62, y 38-46
    t.Load(s);
    // The magnifier needs this flag, key mode 4 and a hovered key together in this test. The paint
    // carries the request out and sets it back to 0.
    t.e.yuv2_paint.Dont_Paint_UI_EN = 1;
    t.e.UI_Main_Doing.UI_Key_Mode = 4;
    t.Hover(1, 1);
    t.Paint();
    EXPECT_EQ(t.e.yuv2_paint.Zoom_KEY_Source.request, 0);
    // Source x 28: bubble at x 24 (28 - 4), y clamped to 0; 16 × 16 plus a 4-row tail.
    EXPECT_EQ(t.Canvas(30, 0), 0x8000) << "top row black";
    EXPECT_EQ(t.Canvas(24, 5), 0x8000) << "left frame";
    // The bubble is 16 pixels wide, so its right frame is at 24 + 15 = 39. The word 0x8000 is luma
    // 0 in the low byte with neutral chroma above it, which is black.
    EXPECT_EQ(t.Canvas(39, 5), 0x8000) << "right frame";
    EXPECT_EQ(t.Canvas_Luma(30, 5), Cell_Luma(0, 0));
    EXPECT_EQ(t.Canvas(25, 16), 0x8000) << "tail row 1 narrows by one";
    EXPECT_EQ(t.Canvas_Luma(24, 16), kBg);
    EXPECT_EQ(t.Canvas(41, 5) & 0xFF, kBg);

    // Near the bottom right the bubble moves left and its tail is clipped.
    t.Hover(2, 1);
    t.Paint();
    // The key starts at x 54, so the bubble would begin at 54 - 4 = 50 and end past the canvas at
    // 66. It is moved back to 64 - 16 = 48, which puts its right frame on the last column, 63.
    EXPECT_EQ(t.Canvas(63, 30), 0x8000) << "right frame at the canvas edge";
    EXPECT_EQ(t.Canvas(48, 30), 0x8000) << "left frame at x 64 - 16";
    EXPECT_EQ(t.Canvas_Luma(55, 30), Cell_Luma(0, 0));
}

}  // namespace
}  // namespace vistrel
