// A small writer of ".YUV2" skin files for tests, benchmarks and fuzz seeds:
// image and key records laid out in the resource block as the file format
// gives, over a packed 4:2:2 picture that starts out transparent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel::testing {

struct Image_Def {
    std::string name = {};
    int16_t cell_w = 0;
    int16_t cell_h = 0;
    int16_t sheet_x = 0;
    int16_t sheet_y = 0;
    int16_t sheet_cols = 1;
    int16_t sheet_rows = 1;
    int16_t step = 1;
    int16_t type = 9000;  // a plain sprite
    int16_t group = 0;
    int16_t click_level = 0;
};

struct Key_Def {
    std::string name = {};
    std::string image = {};
    std::string parent = "#Vout";
    int16_t off_x = 0;
    int16_t off_y = 0;
    int16_t instances = 1;
    int16_t orientation = 0;
    int16_t layout = 0;
    int16_t radius = 0;
    int16_t gap_x = 0;
    int16_t gap_y = 0;
    int8_t grid_cols = 1;
    int8_t grid_offset = 0;
    int16_t number_base = 0;
    std::string input = {};
    std::string output = {};
    int16_t hidden = 0;
};

class Skin_Writer {
public:
    // `width` in pixels (even), `rows` pixel rows.
    Skin_Writer(int width, int rows);

    int Add_Image(const Image_Def& image);  // returns its record index
    int Add_Key(const Key_Def& key);
    Image_Def& image(int i) { return images_[i]; }
    Key_Def& key(int i) { return keys_[i]; }

    void Set_Pixel(int x, int y, uint16_t unit);
    void Fill(int x, int y, int w, int h, uint16_t unit);
    // Overrides the counts written into the block (for refusal tests).
    void Set_Counts(int16_t images, int16_t keys);

    std::vector<uint8_t> Bytes() const;
    // Writes the file and returns its path.
    std::string Write(const std::string& path) const;

private:
    int width_;
    int rows_;
    std::vector<uint8_t> pixels_;
    std::vector<Image_Def> images_;
    std::vector<Key_Def> keys_;
    int16_t image_count_ = -1;
    int16_t key_count_ = -1;
};

// The packed unit of a pixel with luma `y` and neutral chroma.
constexpr uint16_t Luma(uint8_t y) {
    return static_cast<uint16_t>(0x8000 | y);
}

// A panel of `w` × `h` (image record 0 and its root key "Root") on a picture
// 512 pixels wide, filled with luma `bg`; sheets can go to x ≥ w, y ≥ 22.
Skin_Writer Panel_Skin(int w, int h, uint8_t bg, int rows = 256);

// A 324 × 640 panel whose keys have the largest instance counts the format
// allows: a 32,767-row column of dots with a number label on each, a wheel
// of 32,767 large cells that lie outside the skin picture, and a field of
// dots 127 columns wide, most of them far outside the canvas.
Skin_Writer Crowded_Panel_Skin();

}  // namespace vistrel::testing
