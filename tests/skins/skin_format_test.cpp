/*
 * Checks the skin file writer and reader against a byte layout spelled out here as plain numbers,
 * so a shared mistake in both cannot hide. One small valid skin is the starting point for each
 * test. It is written and inspected byte by byte, read back and compared, or spoiled in one
 * respect to see it refused. Records lie inside the picture's first 22 rows, which is why the byte
 * checks first gather those rows into one block, while pixels below them must survive unchanged.
 */
#include "skin_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/bytes.h"

namespace vistrel::skinart {
namespace {

// A small skin: a 512 x 24 picture, two images and two keys with every field
// set to a value of its own, so that a field written at the wrong offset shows.
Skin_File Small_Skin() {
    Skin_File s;
    s.width = 512;
    s.rows = 24;
    s.pixels.assign(size_t(s.width) * size_t(s.rows), 0x8080);
    // Rows count from 0 and the block takes rows 0 to 21, so row 23, the last one, is picture
    // only.
    s.pixels[size_t(23) * 512 + 7] = 0x1234;  // below the resource block: kept
    Image_Record bg;
    bg.name = "Back";
    bg.cell_width = 324, bg.cell_height = 2, bg.sheet_x = 0, bg.sheet_y = 22;
    bg.sheet_columns = 1, bg.sheet_rows = 1, bg.step = 1, bg.type = 9;
    Image_Record key;
    key.name = "Sprite";
    key.cell_width = 10, key.cell_height = 11, key.sheet_x = 12, key.sheet_y = 13;
    // 15 rows of 11 from y 13 reach far below the 24-row picture; the tests still expect the
    // writer to accept this.
    key.sheet_columns = 14, key.sheet_rows = 15, key.step = 16, key.type = 8010;
    key.group = 5, key.click_level = 2;
    s.images = {bg, key};
    Key_Record root;
    root.name = "Root", root.image = "Back", root.parent = "#Vout";
    Key_Record k;
    k.name = "Keys", k.image = "Sprite", k.parent = "Root";
    k.x = -21, k.y = 22, k.instances = 16, k.orientation = 1, k.layout = 0, k.radius = 25;
    k.gap_x = 4, k.gap_y = -6, k.grid_columns = 8, k.grid_offset = -2, k.number_base = 48;
    k.input = "IE_percentage#SD", k.output = "IE_CH#SD", k.hidden = 1;
    for (int i = 0; i < 32; ++i) k.extra[i] = uint8_t(0xA0 + i);
    s.keys = {root, k};
    return s;
}

// A NUL-terminated text field of at most 16 bytes.
std::string Text(const uint8_t* field) {
    // The 17th byte keeps the result terminated even when all 16 field bytes are used.
    char out[17] = {};
    copy_text_field(out, sizeof out, field, 16);
    return out;
}

// The resource block as the engine assembles it from the first 22 rows.
std::vector<uint8_t> Resource_Block(const std::vector<uint8_t>& file, int width) {
    std::vector<uint8_t> block(static_cast<size_t>(kResourceBytes));
    // Only the first 1024 bytes of a row belong to the block, so the source steps by the full row
    // (two bytes a pixel) and the target by 1024. Nothing is bounds-checked: the file must hold
    // all these rows.
    for (int r = 0; r < kResourceRows; ++r)
        std::memcpy(block.data() + r * 1024, file.data() + 16 + size_t(r) * size_t(width) * 2,
                    1024);
    return block;
}

TEST(SkinFormat, WritesTheFieldsAtTheirOffsets) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Write_Skin(Small_Skin(), file, error)) << error;
    EXPECT_EQ(file.size(), 16u + 512u * 2u * 24u);
    // 512 pixels of 2 bytes make 1024 bytes a row, or 256 units of 4.
    EXPECT_EQ(get_u16le(file.data() + 2), 256) << "width in 4-byte macropixels";
    EXPECT_EQ(get_u16le(file.data() + 16 + 23 * 1024 + 14), 0x1234) << "pixels from offset 16";

    const std::vector<uint8_t> b = Resource_Block(file, 512);
    EXPECT_EQ(int16_t(get_u16le(&b[8])), 2);
    EXPECT_EQ(int16_t(get_u16le(&b[10])), 2);
    // Image records are 100 bytes each and start at 100, so 64 of them end at 6500, where the keys
    // begin.
    const uint8_t* img = &b[100 + 100];  // image record 1
    EXPECT_EQ(Text(img), "Sprite");
    const int16_t image_fields[] = {10, 11, 12, 13, 14, 15, 16, 8010, 5, 2};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(int16_t(get_u16le(img + 16 + 2 * i)), image_fields[i]);

    // Key records are 164 bytes each; 96 of them end at 22244, inside the 22528 bytes of 22 rows.
    const uint8_t* key = &b[6500 + 164];  // key record 1
    EXPECT_EQ(Text(key), "Keys");
    EXPECT_EQ(Text(key + 16), "Sprite");
    EXPECT_EQ(Text(key + 32), "Root");
    const int16_t key_fields[] = {-21, 22, 16, 1, 0, 25, 4, -6};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(int16_t(get_u16le(key + 48 + 2 * i)), key_fields[i]);
    // The two grid fields are single signed bytes, so the next 16-bit field sits at 66.
    EXPECT_EQ(int8_t(key[64]), 8);
    EXPECT_EQ(int8_t(key[65]), -2);
    EXPECT_EQ(int16_t(get_u16le(key + 66)), 48);
    // A 16-character variable name fills its field with no terminator.
    EXPECT_EQ(std::memcmp(key + 68, "IE_percentage#SD", 16), 0);
    EXPECT_EQ(Text(key + 84), "IE_CH#SD");
    EXPECT_EQ(int16_t(get_u16le(key + 130)), 1);
    // The 32 extra bytes run from 132 to 163 and close the record.
    EXPECT_EQ(key[132], 0xA0);
    EXPECT_EQ(key[163], 0xA0 + 31);
    const uint8_t* root = &b[6500];
    EXPECT_EQ(Text(root + 32), "#Vout");
}

TEST(SkinFormat, ReadsBackWhatItWrote) {
    const Skin_File s = Small_Skin();
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Write_Skin(s, file, error)) << error;
    Skin_File r;
    ASSERT_TRUE(Read_Skin(file, r, error)) << error;
    EXPECT_EQ(r.width, 512);
    EXPECT_EQ(r.rows, 24);
    // These two must stop the test on failure, since the lines below index element 1.
    ASSERT_EQ(r.images.size(), 2u);
    ASSERT_EQ(r.keys.size(), 2u);
    EXPECT_EQ(r.images[1].name, "Sprite");
    EXPECT_EQ(r.images[1].type, 8010);
    const Key_Record& k = r.keys[1];
    EXPECT_EQ(k.input, "IE_percentage#SD");
    EXPECT_EQ(k.output, "IE_CH#SD");
    EXPECT_EQ(k.grid_offset, -2);
    EXPECT_EQ(k.number_base, 48);
    EXPECT_EQ(std::memcmp(k.extra, s.keys[1].extra, 32), 0);
    EXPECT_EQ(r.pixels[size_t(23) * 512 + 7], 0x1234);
}

// Each case breaks one limit of a valid skin, mostly by the smallest step, and the error must
// contain the given text. Names and parents stop at 15 characters, leaving room for a terminator;
// an input name may fill all 16.
TEST(SkinFormat, RefusesWhatTheLayoutCannotHold) {
    struct Case {
        const char* what;
        std::function<void(Skin_File&)> change;
        const char* message;
    };
    const Case cases[] = {
        {"65 images", [](Skin_File& s) { s.images.resize(65, s.images[1]); }, "at most 64"},
        {"97 keys", [](Skin_File& s) { s.keys.resize(97, s.keys[1]); }, "at most 96"},
        {"no image", [](Skin_File& s) { s.images.clear(); }, "no image"},
        {"narrow picture",
         [](Skin_File& s) {
             s.width = 510;
             // The pixels are resized along with the width so that their count still agrees and
             // only the width is at fault.
             s.pixels.resize(510 * 24);
         },
         "at least 512"},
        {"odd width",
         [](Skin_File& s) {
             // Above the 512 minimum, so only the oddness can be refused: two pixels share each
             // 4-byte unit.
             s.width = 513;
             s.pixels.resize(513 * 24);
         },
         "even"},
        {"too few rows",
         [](Skin_File& s) {
             s.rows = 21;
             s.pixels.resize(512 * 21);
         },
         "22"},
        {"larger than the skin buffer",
         [](Skin_File& s) {
             s.width = 1024;
             s.rows = 1024;
             // The pixels alone take 1024 * 1024 * 2 = 2097152 bytes, and the 16-byte header comes
             // on top.
             s.pixels.resize(1024 * 1024);
         },
         "2097152"},
        {"image name of 16", [](Skin_File& s) { s.images[1].name = "ABCDEFGHIJKLMNOP"; }, "15"},
        {"key name of 16", [](Skin_File& s) { s.keys[1].name = "ABCDEFGHIJKLMNOP"; }, "15"},
        {"parent name of 16", [](Skin_File& s) { s.keys[1].parent = "ABCDEFGHIJKLMNOP"; }, "15"},
        {"input name of 17", [](Skin_File& s) { s.keys[1].input = "ABCDEFGHIJKLMNOPQ"; }, "16"},
    };
    for (const Case& c : cases) {
        Skin_File s = Small_Skin();
        c.change(s);
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_FALSE(Write_Skin(s, file, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(SkinFormat, ReaderRefusesFilesOutsideTheLayout) {
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Write_Skin(Small_Skin(), file, error)) << error;
    Skin_File r;
    std::vector<uint8_t> narrow = file;
    // 255 units are 510 pixels, just under the minimum of 512.
    put_u16le(narrow.data() + 2, 255);
    EXPECT_FALSE(Read_Skin(narrow, r, error));
    // Keeps the header and 21 whole rows, so the block's last row is missing.
    std::vector<uint8_t> short_file(file.begin(), file.begin() + 16 + 21 * 1024);
    EXPECT_FALSE(Read_Skin(short_file, r, error));
    std::vector<uint8_t> counts = file;
    put_u16le(counts.data() + 16 + 8, 65);  // image count, block offset 8 in row 0
    EXPECT_FALSE(Read_Skin(counts, r, error));
}

}  // namespace
}  // namespace vistrel::skinart
