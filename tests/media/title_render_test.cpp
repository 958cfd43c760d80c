/*
 * These tests check how a title's font size is derived and what the drawn title looks like as
 * packed one-bit images. The arithmetic tests stand alone. The others store text with
 * VDTT_Text_Change, choose fonts through a Title_Renderer, draw with setTitleImage or
 * Rebuild_Channels, then read the result back from the engine's image_set. Renderers made on one
 * engine share those images and the title data, so a later draw can replace an earlier result.
 */
#include "media/title_render.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "services/inet_command_service.h"
#include "services/vdtt_command_service.h"

namespace vistrel {
namespace {

TEST(TitleFonts, PickedReceivedAndFirstMadeSizesFollowTheirIntegerRules) {
    struct Pick {
        int32_t point, ratio;
        Title_Font_Sizes sizes;
    };
    // Points 36 and 48 both end at ratio 100 with equal sizes, so the ratio stops growing there,
    // while 20 points gives 55.
    for (const Pick& p : {Pick{48, 100, {45, 36, 29, 22}}, Pick{8, 27, {12, 10, 8, 6}},
                          Pick{36, 100, {45, 36, 29, 22}}, Pick{20, 55, {25, 20, 16, 12}}}) {
        const Picked_Title_Font got = Title_Fonts_For_Pick(p.point);
        EXPECT_EQ(got.ratio, p.ratio) << p.point;
        EXPECT_EQ(got.sizes, p.sizes) << p.point;
    }
    // The same ratio of 60 gives 21 points for the largest class here but 26 in the loop below, so
    // the two functions are not interchangeable.
    EXPECT_EQ(Title_Fonts_Received(60), (Title_Font_Sizes{21, 16, 13, 10}));
    Title_Font_Sizes first{};
    for (int s = 0; s < 4; ++s) first[s] = Title_Font_Size_For_Ratio(60, s);
    EXPECT_EQ(first, (Title_Font_Sizes{26, 21, 17, 13}));
}

TEST(TitleFonts, ARatioOutOfAllProportionIsClampedBeforeAnySizeIsMade) {
    // Sizes from a ratio beyond 100 would cost FreeType gigabytes, and beyond
    // about 60 million the arithmetic itself overflows.
    for (int32_t ratio : {150000, 0x7FFFFFFF, -5}) {
        SCOPED_TRACE(ratio);
        // Each ratio is compared with the nearest end of 10..100: -5 must give the sizes of 10,
        // and 150000 those of 100.
        const int32_t edge = ratio < 0 ? 10 : 100;
        EXPECT_EQ(Title_Fonts_Received(ratio), Title_Fonts_Received(edge));
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(Title_Font_Size_For_Ratio(ratio, s), Title_Font_Size_For_Ratio(edge, s));
    }
}

// The lit box of a packed bitmap: columns and rows of its first and last bit.
struct Box {
    // These starting values mean that nothing is lit: the first lit pixel replaces left and right
    // through min and max, and a negative top marks that no row has been found.
    int left = 1 << 20, right = -1, top = -1, bottom = -1;
    int lit = 0;
};
Box Lit_Box(const uint8_t* bits, uint32_t width, uint32_t height) {
    Box b;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Pixels run on from row to row in little-endian 32-bit words, lowest bit first. At
            // width 448, pixel (33, 1) has index 481, so it is bit 1 of the word at byte 60.
            // Taking the bit from x alone needs a width that is a multiple of 32.
            const uint32_t word = get_u32le(bits + (y * width + x) / 32 * 4);
            if ((word >> (x % 32) & 1) == 0) continue;
            ++b.lit;
            b.left = std::min(b.left, static_cast<int>(x));
            b.right = std::max(b.right, static_cast<int>(x));
            // Rows are visited downwards, so the first lit one fixes top and the last one to write
            // bottom wins.
            if (b.top < 0) b.top = static_cast<int>(y);
            b.bottom = static_cast<int>(y);
        }
    }
    return b;
}

class TitleRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        VDTT_Init(f.e);
        put_u32le(f.e.inet.inet_pivot[0].second_reply + kInetChannelsAt, 16);
        Video_Title_FontSize_Change(state, 60);
    }
    // Returns a copy, which stays valid for comparison after the channel is drawn again.
    std::vector<uint8_t> Bitmap(int size_class, int channel) {
        const uint8_t* b = state.image_set[size_class][channel];
        return {b, b + kTitleSizeClass[size_class].image_bytes};
    }
    testing::EngineFixture f;
    // Refers into f, so it has to be declared after it: members are initialised in declaration
    // order.
    VDTT_PIVOT_STRUCT_H& state = f.e.vdtt.vdtt_pivot[0];
};

TEST_F(TitleRenderTest, ATitleIsDrawnCentredIntoEverySizeClass) {
    Title_Renderer r(f.e);
    VDTT_Text_Change(f.e, state, "Gate 7", 2);
    r.setTitleImage(2);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        const Title_Size_Class& sc = kTitleSizeClass[s];
        const Box b = Lit_Box(state.image_set[s][2], sc.width, sc.height);
        // Stops here if almost nothing was drawn, since the margins of an empty box mean nothing.
        ASSERT_GT(b.lit, 20);
        // Centred to within a pixel (the measured box is one short of the lit one).
        EXPECT_NEAR(b.left, static_cast<int>(sc.width) - 1 - b.right, 2);
        // With height 56 and lit rows 20 to 35, the margins are 20 above and 55 - 35 = 20 below.
        EXPECT_NEAR(b.top, static_cast<int>(sc.height) - 1 - b.bottom, 2);
        // The larger classes hold the larger text.
        if (s > 0) {
            const Title_Size_Class& up = kTitleSizeClass[s - 1];
            const Box bigger = Lit_Box(state.image_set[s - 1][2], up.width, up.height);
            EXPECT_GT(bigger.right - bigger.left, b.right - b.left);
        }
    }
    EXPECT_EQ(Lit_Box(state.image_set[0][1], 448, 56).lit, 0) << "other channels untouched";
}

TEST_F(TitleRenderTest, TheSameTitleAndFontGiveTheSameBitmapsAndAnotherTitleOthers) {
    VDTT_Text_Change(f.e, state, "North", 0);
    VDTT_Text_Change(f.e, state, "North", 1);
    VDTT_Text_Change(f.e, state, "South", 2);
    Title_Renderer one(f.e);
    one.Rebuild_Channels(3);
    Title_Renderer two(f.e);  // a second renderer, fonts made anew
    // Taken before the second renderer draws channel 0 into the same image_set.
    const std::vector<uint8_t> first = Bitmap(1, 0);
    two.setTitleImage(0);
    EXPECT_EQ(Bitmap(1, 0), first);
    EXPECT_EQ(Bitmap(1, 1), first);
    EXPECT_NE(Bitmap(1, 2), first);
}

TEST_F(TitleRenderTest, AnEmptyTitleLeavesItsBitmapsDark) {
    Title_Renderer r(f.e);
    // Starts with every bit lit, so the largest bitmap can only end dark if drawing an empty title
    // clears it.
    std::memset(state.image_set[0][4], 0xFF, kTitleSizeClass[0].image_bytes);
    r.setTitleImage(4);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(Bitmap(s, 4), std::vector<uint8_t>(Bitmap(s, 4).size()));
}

TEST_F(TitleRenderTest, AFontNameThatNamesNoFontFallsBackToArial) {
    Title_Renderer arial(f.e);
    arial.Set_Fonts("Arial", {26, 21, 17, 13});
    Title_Renderer unknown(f.e);
    unknown.Set_Fonts("No Such Font At All", {26, 21, 17, 13});
    Title_Renderer empty(f.e);  // the title data names no font
    // Without this, two failed lookups with empty paths would pass as equal.
    ASSERT_FALSE(arial.Font_File(0).empty());
    EXPECT_EQ(unknown.Font_File(0), arial.Font_File(0));
    EXPECT_EQ(empty.Font_File(0), arial.Font_File(0));
    Title_Renderer dejavu(f.e);
    dejavu.Set_Fonts("DejaVu Sans", {26, 21, 17, 13});
    // A known family must lead to another file, which shows that the name is really used.
    EXPECT_NE(dejavu.Font_File(0), arial.Font_File(0));
}

TEST_F(TitleRenderTest, APickedFontSetsTheRatioAndTheFourSizes) {
    Title_Renderer r(f.e);
    r.changeFont("DejaVu Sans", 48);
    EXPECT_EQ(get_i32le(state.title_data + kTitleFontRatioAt), 100);
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(r.titleFont(s).size_pt, (Title_Font_Sizes{45, 36, 29, 22})[s]);
    // The 17 bytes are the 16 characters of the name and its terminating zero.
    std::memcpy(state.title_data + kTitleFontNameAt, "Liberation Serif", 17);
    Video_Title_FontSize_Change(state, 60);
    r.Fonts_From_Title_Data();
    EXPECT_EQ(r.titleFont(0).name, "Liberation Serif");
    EXPECT_EQ(r.titleFont(0).size_pt, 21);
    EXPECT_EQ(r.titleFont(3).size_pt, 10);
}

// A ratio from the recorder or a title file outside 10..100 makes the fonts
// of the default ratio, never a size FreeType would spend seconds or an
// overflow on; the record keeps the ratio the fonts were made from.
TEST_F(TitleRenderTest, TitleDataWithARatioOutsideTheRulesGetsTheDefaultFonts) {
    struct Case {
        int32_t stored, used;
    };
    // Values just outside, 9 and 101, fall back to 60 instead of moving to the nearest end as
    // Title_Fonts_Received does.
    const Case cases[] = {{10, 10}, {100, 100},   {9, 60},         {101, 60},      {0, 60},
                          {-5, 60}, {150000, 60}, {INT32_MAX, 60}, {INT32_MIN, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Title_Renderer r(f.e);
        put_u32le(state.title_data + kTitleFontRatioAt, static_cast<uint32_t>(c.stored));
        r.Fonts_From_Title_Data();
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(r.titleFont(s).size_pt, Title_Fonts_Received(c.used)[s]);
        // The stored ratio is rewritten as well: 150000 reads back as 60, while 10 and 100 stay as
        // they were.
        EXPECT_EQ(get_i32le(state.title_data + kTitleFontRatioAt), c.used);
    }
}

TEST_F(TitleRenderTest, ThePreviewShowsTheChannelLastClicked) {
    Title_Renderer r(f.e);
    VDTT_Text_Change(f.e, state, "Lobby", 3);
    VDTT_Text_Change(f.e, state, "Roof", 5);
    r.textField_Title_tag = 3;
    r.setTitleImage(5);  // not the clicked channel: the preview stays dark
    auto lit = [&r] {
        int n = 0;
        // Looks at one byte in every four (1, 5, 9 and so on), so a lit pixel is counted once.
        for (size_t i = 1; i < r.TitleImage_show().size(); i += 4) n += r.TitleImage_show()[i] != 0;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    r.setTitleImage(3);
    EXPECT_GT(lit(), 20);
}

}  // namespace
// Characters the chosen font lacks come from a font that has them, so two
// Chinese titles differ instead of both showing the same empty boxes.
TEST_F(TitleRenderTest, GlyphsTheFontLacksComeFromAFontThatHasThem) {
    VDTT_Text_Change(f.e, state, "\xE5\x8C\x97\xE9\x97\xA8", 0);  // 北门
    VDTT_Text_Change(f.e, state, "\xE5\x8D\x97\xE9\x97\xA8", 1);  // 南门
    Title_Renderer r(f.e);
    r.Set_Fonts("Arial", {26, 21, 17, 13});
    r.Rebuild_Channels(2);
    const Box north = Lit_Box(state.image_set[1][0], 352, 44);
    EXPECT_GT(north.lit, 40);
    // Both titles end in the same character, so the difference has to come from the first one.
    EXPECT_NE(Bitmap(1, 0), Bitmap(1, 1)) << "different characters, different bitmaps";
}

TEST(TitleFontNames, AFamilyExistsWhenFontconfigHasItOrMapsItOntoAnother) {
    EXPECT_TRUE(Title_Font_Exists("DejaVu Sans"));
    EXPECT_TRUE(Title_Font_Exists("Arial")) << "its metric twin";
    // Fontconfig offers a closest match even for unknown names, so getting a match does not prove
    // that the family exists.
    EXPECT_FALSE(Title_Font_Exists("NoSuchFont"));
    EXPECT_FALSE(Title_Font_Exists(""));
}

}  // namespace vistrel
