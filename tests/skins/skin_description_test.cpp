/*
 * Checks the text description of a skin from parsing through to the built picture. Nearly all the
 * cases start from one small valid description, kGood, and change a single piece of it, so a
 * failure points at that piece. Parse_Description fills a Skin_Description, Check_Description
 * judges it, and Build_Skin turns it into a Skin_File with sheet positions and pixels. The refusal
 * tests look for a fragment of the error text as well as the false result, so rewording a message
 * can break them.
 */
#include "skin_description.h"

#include <gtest/gtest.h>

#include "binding_names.h"
#include "skin_build.h"

namespace vistrel::skinart {
namespace {

constexpr char kGood[] = R"(# a minimal panel
picture width=512
image Back cell=64x40 cols=1 rows=1 step=1 type=9 art=background
image Key  cell=16x10 cols=2 rows=1 step=0 type=9 click=1 art=keys labels="A" states="off|on"
key Root image=Back parent=#Vout count=1
key Keys image=Key parent=Root pos=32,20 count=2 grid=2 gap=4,0 in=IE_CH#ADN out=IE_CH#SD
key Act  image=Key parent=Keys in=16#CS out=IE_DOING#SD
)";

bool Parse_And_Check(const std::string& text, Skin_Description& d, std::string& error) {
    // The check runs only on text that parsed, so `error` comes from the first stage that failed.
    return Parse_Description(text, d, error) && Check_Description(d, error);
}

// Changes the first occurrence only. A missing `from` fails the test but still returns the text
// unchanged, so the caller then runs on unmodified input.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(SkinDescription, ParsesRecordsAndTurnsPositionsIntoOffsets) {
    Skin_Description d;
    std::string error;
    ASSERT_TRUE(Parse_And_Check(kGood, d, error)) << error;
    EXPECT_EQ(d.width, 512);
    ASSERT_EQ(d.images.size(), 2u);
    EXPECT_EQ(d.images[1].record.cell_width, 16);
    EXPECT_EQ(d.images[1].record.click_level, 1);
    EXPECT_EQ(d.images[1].art.recipe, "keys");
    EXPECT_EQ(d.images[1].art.get("states"), "off|on");
    ASSERT_EQ(d.keys.size(), 3u);
    // Records keep the order of the text: keys[0] is Root, so this is Keys.
    const Key_Record& k = d.keys[1].record;
    // pos=32,20 is the root's own centre (64 x 40 / 2): offset 0, 0.
    EXPECT_EQ(k.x, 0);
    EXPECT_EQ(k.y, 0);
    EXPECT_EQ(k.instances, 2);
    EXPECT_EQ(k.grid_columns, 2);
    EXPECT_EQ(k.gap_x, 4);
    EXPECT_EQ(k.input, "IE_CH#ADN");
}

TEST(SkinDescription, RefusesDescriptionsThatBreakTheFormat) {
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // Each entry breaks kGood in one respect. "Later" is never defined at all, and an unknown
    // parent gets the same message as one that comes too late. Names of 16 characters are one over
    // the limit: "Act" plus 13 letters. Renaming the image leaves Act still asking for Key, yet
    // the name length is the error expected.
    const Case cases[] = {
        {"input not in the table", Replace(kGood, "in=IE_CH#ADN", "in=IE_CHX#ADN"),
         "binding table"},
        {"output not in the table", Replace(kGood, "out=IE_CH#SD", "out=IE_Ch#SD"),
         "binding table"},
        {"constant without its letters", Replace(kGood, "in=16#CS", "in=16#C"), "binding table"},
        {"child before its parent",
         Replace(kGood, "key Act  image=Key parent=Keys", "key Act  image=Key parent=Later"),
         "before its parent"},
        {"root not first",
         Replace(kGood, "key Root image=Back parent=#Vout", "key Root image=Back parent=Keys"),
         "first key must be the root"},
        {"root on another image", Replace(kGood, "key Root image=Back", "key Root image=Key"),
         "only the first key may be the root"},
        {"unknown image", Replace(kGood, "key Keys image=Key", "key Keys image=Nope"),
         "not defined"},
        {"key name of 16", Replace(kGood, "key Act ", "key ActABCDEFGHIJKLM "), "1 to 15"},
        {"image name of 16",
         Replace(Replace(kGood, "image Key ", "image KeyABCDEFGHIJKLM "), "image=Key parent=Root",
                 "image=KeyABCDEFGHIJKLM parent=Root"),
         "1 to 15"},
        {"duplicate key", Replace(kGood, "key Act ", "key Keys "), "defined twice"},
        {"cell larger than the scratch", Replace(kGood, "cell=16x10", "cell=400x300"),
         "cell scratch"},
    };
    for (const Case& c : cases) {
        Skin_Description d;
        std::string error;
        EXPECT_FALSE(Parse_And_Check(c.text, d, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind("line ", 0), 0u) << c.what << " names the line: " << error;
    }
}

TEST(SkinDescription, RefusesTooManyRecords) {
    std::string images = "picture width=512\nimage Back cell=64x40 cols=1 rows=1 art=background\n";
    // Back is already one image, so 64 more make 65, one over the limit.
    for (int i = 0; i < 64; ++i)
        images += "image I" + std::to_string(i) + " cell=2x2 cols=1 rows=1 art=transparent\n";
    images += "key Root image=Back parent=#Vout\n";
    Skin_Description d;
    std::string error;
    EXPECT_FALSE(Parse_And_Check(images, d, error));
    EXPECT_NE(error.find("more than 64 images"), std::string::npos) << error;

    std::string keys =
        "picture width=512\nimage Back cell=64x40 cols=1 rows=1 art=background\n"
        "key Root image=Back parent=#Vout\n";
    // Root counts too: 1 + 96 = 97 keys, one over the limit. Back is reused for them all, which
    // keeps the image count at one.
    for (int i = 0; i < 96; ++i) keys += "key K" + std::to_string(i) + " image=Back parent=Root\n";
    EXPECT_FALSE(Parse_And_Check(keys, d, error));
    EXPECT_NE(error.find("more than 96 keys"), std::string::npos) << error;
}

TEST(SkinDescription, SyntaxErrorsNameTheirLine) {
    // These texts go through the parser alone, so a key may name image A without defining it. The
    // first two cases pin the line number, counted from 1; the others pin the wording.
    const std::pair<const char*, const char*> cases[] = {
        {"picture width=512\nfrobnicate\n", "line 2"},
        {"image A cell=10 art=keys\n", "line 1: bad value"},
        {"image A cell=10x10 cols=1\n", "needs art"},
        {"key K image=A parent=#Vout at=1\n", "bad value"},
        {"key K image=A parent=#Vout colour=red\n", "unknown key field"},
        {"image A cell=10x10 art=keys labels=\"open\n", "unterminated quote"},
    };
    for (const auto& [text, message] : cases) {
        Skin_Description d;
        std::string error;
        EXPECT_FALSE(Parse_Description(text, d, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << text << ": " << error;
    }
}

TEST(SkinDescription, NameGrammar) {
    EXPECT_TRUE(Is_Constant_Name("16#CS"));
    EXPECT_TRUE(Is_Constant_Name("0#CA"));
    EXPECT_FALSE(Is_Constant_Name("#CS"));
    EXPECT_FALSE(Is_Constant_Name("1a#CS"));
    // Digits alone do not make a constant; the letters after # must be CS or CA as well.
    EXPECT_FALSE(Is_Constant_Name("16#SD"));
    EXPECT_TRUE(Is_Binding_Name("IE_percentage#SD"));
    EXPECT_TRUE(Is_Binding_Name("MOD#SDZ"));
    EXPECT_TRUE(Is_Binding_Name("VS_CH_Pos#SD"));
    EXPECT_FALSE(Is_Binding_Name("IE_CH"));
    std::string error;
    EXPECT_TRUE(Check_Io_Name("", true, error));
    // The flag is true for an input and false for an output. The same 16#CS is accepted as the
    // input of Act in kGood.
    EXPECT_FALSE(Check_Io_Name("16#CS", false, error)) << "a constant is never an output";
}

TEST(SkinBuild, LaysSheetsOutBesideTheBackground) {
    Skin_Description d;
    std::string error;
    ASSERT_TRUE(Parse_Description(kGood, d, error)) << error;
    Typesetter type(VISTREL_SKIN_FONT, VISTREL_SKIN_FONT_BOLD);
    Skin_File s;
    ASSERT_TRUE(Build_Skin(d, type, s, error)) << error;
    EXPECT_EQ(s.width, 512);
    // The background sits at the left below the resource block.
    EXPECT_EQ(s.images[0].sheet_x, 0);
    EXPECT_EQ(s.images[0].sheet_y, 22);
    // The key sheet lies right of it, inside the picture, on even columns.
    const Image_Record& k = s.images[1];
    // The background is one cell 64 pixels wide from column 0, so column 64 is the first free one.
    EXPECT_GE(k.sheet_x, 64);
    // Pixels come in pairs that share their colour, so a sheet starting on an odd column would
    // split its pairs.
    EXPECT_EQ(k.sheet_x % 2, 0);
    EXPECT_LE(k.sheet_x + k.sheet_columns * k.cell_width, s.width);
    EXPECT_GE(k.sheet_y, 22);
    // Its cells are opaque; the rest of the picture is transparent.
    EXPECT_NE(s.pixels[size_t(k.sheet_y) * 512 + size_t(k.sheet_x)], 0xFFFF);
    EXPECT_EQ(s.pixels[size_t(s.rows - 1) * 512 + 511], 0xFFFF);
    // The action key draws nothing and is still a record.
    EXPECT_EQ(s.keys.size(), 3u);
    EXPECT_EQ(s.keys[2].input, "16#CS");
}

TEST(SkinBuild, FadeOnlyWhereAsked) {
    Typesetter type(VISTREL_SKIN_FONT, VISTREL_SKIN_FONT_BOLD);
    // The fade level sits in the two lowest bits of U; level 3 sets both. For 0 the field is left
    // out altogether, which tests the default. Only the Key image has art=keys, so the edit cannot
    // touch Back, whose pixel at column 10, row 30 is sampled afterwards.
    for (int fade : {0, 1, 3}) {
        Skin_Description d;
        std::string error;
        const std::string text =
            fade ? Replace(kGood, "art=keys", "fade=" + std::to_string(fade) + " art=keys") : kGood;
        ASSERT_TRUE(Parse_Description(text, d, error)) << error;
        Skin_File s;
        ASSERT_TRUE(Build_Skin(d, type, s, error)) << error;
        const Image_Record& k = s.images[1];
        // The even pixel of every pair carries U in its high byte.
        for (int y = 0; y < k.cell_height; ++y)
            for (int x = 0; x < 2 * k.cell_width; x += 2) {
                // Both cells of the sheet are covered, 2 x 16 = 32 columns. Since sheet_x is even,
                // an even x lands on the first pixel of a pair.
                const uint16_t even = s.pixels[size_t(k.sheet_y + y) * 512 + size_t(k.sheet_x + x)];
                ASSERT_EQ((even >> 8) & 3, fade) << "pixel " << x << "," << y;
            }
        // The background is never faded.
        EXPECT_EQ((s.pixels[size_t(30) * 512 + 10] >> 8) & 3, 0);
    }
}

TEST(SkinBuild, RefusesSheetsThatDoNotFitAndMissingFonts) {
    Skin_Description d;
    std::string error;
    // 600 columns of 16 pixels need 9600, far beyond the picture's 512. The text still parses; the
    // misfit shows only when the sheets are laid out.
    ASSERT_TRUE(
        Parse_Description(Replace(kGood, "cell=16x10 cols=2", "cell=16x200 cols=600"), d, error));
    Typesetter type(VISTREL_SKIN_FONT, VISTREL_SKIN_FONT_BOLD);
    Skin_File s;
    EXPECT_FALSE(Build_Skin(d, type, s, error));
    EXPECT_NE(error.find("does not fit the picture"), std::string::npos) << error;

    // Goes back to the text that builds in the layout test, so the fonts are the only difference.
    ASSERT_TRUE(Parse_Description(kGood, d, error));
    // The constructor reports nothing here; the bad paths surface as an error from Build_Skin.
    Typesetter missing("/nonexistent/regular.ttf", "/nonexistent/bold.ttf");
    EXPECT_FALSE(Build_Skin(d, missing, s, error));
    EXPECT_NE(error.find("cannot load font"), std::string::npos) << error;
}

}  // namespace
}  // namespace vistrel::skinart
