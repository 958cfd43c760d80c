/*
 * Collects image records, key records and pixels, then serialises them as a 16-byte header
 * followed by the picture, whose top 22 rows carry the records. Nothing is laid out until Bytes
 * runs, so records can still be edited through image() and key() up to then. The two panel
 * builders return writers already filled with a scene.
 */
#include "skin_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vistrel::testing {

namespace {

constexpr int kHeader = 16;
constexpr int kResourceRows = 22;
constexpr int kRowBytes = 1024;
constexpr int kImages = 100;
constexpr int kImageSize = 100;
constexpr int kKeys = 6500;
constexpr int kKeySize = 164;

// The low byte goes first, and a negative value keeps its two's complement form: -12 is stored as
// F4 FF.
void Put16(std::vector<uint8_t>& b, size_t at, int v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A short name is padded with zeros; one of 16 or more characters is cut to 16 and has no
// terminator.
void Put_Name(std::vector<uint8_t>& b, size_t at, const std::string& s) {
    for (size_t i = 0; i < 16; ++i) b[at + i] = i < s.size() ? static_cast<uint8_t>(s[i]) : 0;
}

}  // namespace

Skin_Writer::Skin_Writer(int width, int rows)
    : width_(width), rows_(rows), pixels_(size_t(width) * rows * 2, 0xFF) {}

int Skin_Writer::Add_Image(const Image_Def& image) {
    images_.push_back(image);
    return static_cast<int>(images_.size()) - 1;
}

int Skin_Writer::Add_Key(const Key_Def& key) {
    keys_.push_back(key);
    return static_cast<int>(keys_.size()) - 1;
}

void Skin_Writer::Set_Pixel(int x, int y, uint16_t unit) {
    // Dropping outside pixels here lets Fill take rectangles that overhang the picture.
    if (x < 0 || y < 0 || x >= width_ || y >= rows_) return;
    Put16(pixels_, (size_t(y) * width_ + x) * 2, unit);
}

void Skin_Writer::Fill(int x, int y, int w, int h, uint16_t unit) {
    for (int r = y; r < y + h; ++r) {
        for (int c = x; c < x + w; ++c) Set_Pixel(c, r, unit);
    }
}

// A negative count stands for the real number of records, so -1 restores the default.
void Skin_Writer::Set_Counts(int16_t images, int16_t keys) {
    image_count_ = images;
    key_count_ = keys;
}

std::vector<uint8_t> Skin_Writer::Bytes() const {
    std::vector<uint8_t> block(kResourceRows * kRowBytes, 0);
    Put16(block, 8, image_count_ >= 0 ? image_count_ : static_cast<int>(images_.size()));
    Put16(block, 10, key_count_ >= 0 ? key_count_ : static_cast<int>(keys_.size()));
    // The limits keep the tables apart: 64 images of 100 bytes from offset 100 end at 6500, where
    // the keys start, and 96 keys of 164 bytes end at 22244, within the block's 22528.
    for (size_t i = 0; i < images_.size() && i < 64; ++i) {
        const Image_Def& m = images_[i];
        const size_t at = kImages + i * kImageSize;
        Put_Name(block, at, m.name);
        const int16_t f[] = {m.cell_w,     m.cell_h, m.sheet_x, m.sheet_y, m.sheet_cols,
                             m.sheet_rows, m.step,   m.type,    m.group,   m.click_level};
        for (size_t k = 0; k < 10; ++k) Put16(block, at + 16 + 2 * k, f[k]);
    }
    for (size_t i = 0; i < keys_.size() && i < 96; ++i) {
        const Key_Def& k = keys_[i];
        const size_t at = kKeys + i * kKeySize;
        Put_Name(block, at, k.name);
        Put_Name(block, at + 16, k.image);
        Put_Name(block, at + 32, k.parent);
        const int16_t f[] = {k.off_x,  k.off_y,  k.instances, k.orientation,
                             k.layout, k.radius, k.gap_x,     k.gap_y};
        for (size_t n = 0; n < 8; ++n) Put16(block, at + 48 + 2 * n, f[n]);
        block[at + 64] = static_cast<uint8_t>(k.grid_cols);
        block[at + 65] = static_cast<uint8_t>(k.grid_offset);
        Put16(block, at + 66, k.number_base);
        Put_Name(block, at + 68, k.input);
        Put_Name(block, at + 84, k.output);
        Put16(block, at + 130, k.hidden);
    }
    std::vector<uint8_t> out(kHeader, 0);
    // The width is stored in pairs of pixels, 256 for a 512-pixel picture, which is why it must be
    // even.
    Put16(out, 2, width_ / 2);
    std::vector<uint8_t> pixels = pixels_;
    const size_t stride = size_t(width_) * 2;
    for (int r = 0; r < kResourceRows && r < rows_; ++r) {
        // The records replace whatever was drawn in these rows. At 512 pixels both strides are
        // 1024 bytes; a narrower picture would lose the tail of each block row.
        std::memcpy(pixels.data() + r * stride, block.data() + r * kRowBytes,
                    std::min<size_t>(kRowBytes, stride));
    }
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::string Skin_Writer::Write(const std::string& path) const {
    const std::vector<uint8_t> bytes = Bytes();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return {};
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

Skin_Writer Panel_Skin(int w, int h, uint8_t bg, int rows) {
    Skin_Writer s(512, rows);
    Image_Def bk;
    bk.name = "BK";
    bk.cell_w = static_cast<int16_t>(w);
    bk.cell_h = static_cast<int16_t>(h);
    // Row 22 is the first one below the records; a sheet placed higher would be overwritten.
    bk.sheet_y = 22;
    s.Add_Image(bk);
    s.Add_Key(Key_Def{"Root", "BK"});
    s.Fill(0, 22, w, h, Luma(bg));
    return s;
}

Skin_Writer Crowded_Panel_Skin() {
    constexpr int16_t kMost = 32767;
    Skin_Writer s = Panel_Skin(324, 640, 0x30, 700);
    s.Add_Image({"Dot", 8, 8, 330, 22, 1, 1, 0, 9000, 0, 1});
    s.Add_Image({"Digit", 8, 12, 330, 40, 10, 1, 1, 0, 0, 0});
    // Its 64 rows from 660 end at 724, past the picture's 700.
    s.Add_Image({"Big", 64, 64, 448, 660, 1, 1, 1, 9000, 0, 0});
    s.Fill(330, 22, 8, 8, Luma(0xE0));
    s.Fill(330, 40, 80, 12, Luma(0x90));
    Key_Def column{"Column", "Dot", "Root"};
    column.instances = kMost;
    s.Add_Key(column);
    Key_Def label{"Label", "Digit", "Column"};
    label.number_base = 1;
    s.Add_Key(label);
    Key_Def wheel{"Wheel", "Big", "Root"};
    wheel.instances = kMost;
    wheel.layout = 1;
    wheel.radius = 100;
    s.Add_Key(wheel);
    Key_Def field{"Field", "Dot", "Root"};
    field.instances = kMost;
    // 32,767 cells in 127 columns make 259 rows, the last with a single cell; at 8 + 2 pixels a
    // cell, a row spans 1,268 pixels against the panel's 324.
    field.grid_cols = 127;
    field.gap_x = 2;
    field.gap_y = 2;
    s.Add_Key(field);
    return s;
}

}  // namespace vistrel::testing
