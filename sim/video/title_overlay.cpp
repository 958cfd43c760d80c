/*
 * Stamps a one-bit title onto a picture that is already drawn. Draw_Title gets the visible
 * rectangle and its starting image pixel from Title_Place, then writes only where Title_Pixel
 * finds a set bit. Nothing is kept between calls.
 */
#include "sim/video/title_overlay.h"

#include <algorithm>

#include "sim/video/synthetic_picture.h"

namespace vistrel::sim {

bool Title_Pixel(const uint8_t* image, int size_class, int x, int y) {
    // A class 3 row is 224 / 32 = 7 words, and x = 37 is bit 5 of word 1. The caller keeps x and y
    // inside the image.
    const int words = kTitleWidth[size_class] / 32;
    const uint8_t* w = image + (static_cast<ptrdiff_t>(y) * words + x / 32) * 4;
    const uint32_t word =
        uint32_t{w[0]} | (uint32_t{w[1]} << 8) | (uint32_t{w[2]} << 16) | (uint32_t{w[3]} << 24);
    return (word >> (x % 32)) & 1u;
}

Title_Area Title_Place(int tile_x, int tile_y, int tile_w, int tile_h, int picture_height,
                       int size_class) {
    const int iw = kTitleWidth[size_class], ih = kTitleHeight[size_class];
    // The strip takes the picture's last two thirty-sixths.
    const int strip_top = picture_height * 34 / 36;
    // For a full picture of 576 rows, strip_top is 544 and bottom 540, so a class 0 title starts
    // at row 484.
    const int bottom = (std::min(tile_y + tile_h, strip_top) - 4) & ~1;
    Title_Area a;
    a.x = tile_x + (tile_w - iw) / 2;
    a.y = bottom - ih;
    a.w = iw;
    a.h = ih;
    // A 224-pixel title in a 176-pixel tile starts 24 pixels too far left, so 24 columns go from
    // each side.
    if (a.x < tile_x) {
        a.image_x = tile_x - a.x;
        a.w -= 2 * a.image_x;
        a.x = tile_x;
    }
    // The bottom edge stays put, so only top rows are cut.
    if (a.y < tile_y) {
        a.image_y = tile_y - a.y;
        a.h -= a.image_y;
        a.y = tile_y;
    }
    a.w = std::max(0, std::min(a.w, tile_x + tile_w - a.x));
    // The height is negative when bottom lies above the tile; zero makes Draw_Title draw nothing.
    a.h = std::max(0, a.h);
    return a;
}

void Draw_Title(const Picture_Rect& r, int picture_height, int size_class, const uint8_t* image) {
    if (image == nullptr || size_class < 0 || size_class > 3) return;
    const Title_Area a = Title_Place(r.x, r.y0, r.w, r.h, picture_height, size_class);
    for (int row = 0; row < a.h; ++row) {
        const int py = a.y + row;
        uint8_t* luma = r.y + static_cast<ptrdiff_t>(py) * r.y_stride;
        for (int col = 0; col < a.w; ++col) {
            if (!Title_Pixel(image, size_class, a.image_x + col, a.image_y + row)) continue;
            const int px = a.x + col;
            luma[px] = kTitleLuma;
            // White, not tinted by the scene's colour.
            const ptrdiff_t c = static_cast<ptrdiff_t>(py / 2) * r.uv_stride + px / 2;
            // One chroma sample serves 2 x 2 pixels, so a lit pixel also takes the colour from its
            // unlit neighbours.
            r.u[c] = 128;
            r.v[c] = 128;
        }
    }
}

}  // namespace vistrel::sim
