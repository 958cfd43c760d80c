// A 5 x 7 bitmap font for the texts burnt into the synthetic pictures
// (camera numbers and the clock), drawn into a luma plane at an integer scale.
#pragma once

#include <cstdint>

namespace vistrel::sim {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr int kGlyphAdvance = 6;  // one column of space between characters

// The seven rows of a character, bit 4 the leftmost pixel; unknown
// characters are blank.
const uint8_t* Glyph_Rows(char c);

// A luma plane with its clip rectangle (pixels outside are never touched).
struct Luma_Target {
    uint8_t* y;
    int stride;
    int clip_x, clip_y, clip_w, clip_h;
};

// Draws text with its top-left corner at (x, y), each font pixel a
// scale x scale square of value `luma`. Returns the width drawn in pixels.
int Draw_Text(const Luma_Target& t, int x, int y, int scale, const char* text, uint8_t luma);

// The width in pixels text would take at scale.
int Text_Width(const char* text, int scale);

}  // namespace vistrel::sim
