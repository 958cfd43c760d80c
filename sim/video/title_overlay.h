// The channel titles the recorder overlays on its cameras' pictures: each
// camera's uploaded 1-bit title image of the size class of the layout (class
// 0 full screen, 1 in a four-way page, 2 in a nine-way page, 3 in sixteen),
// drawn in white, centred across the camera's picture and near its bottom,
// above the machine-readable strip so that the strip stays readable.
//
// An image is `width x height` pixels, one bit each, rows of width / 32
// little-endian words, pixel x of a word in bit x (1 = title pixel).
#pragma once

#include <cstdint>
#include <functional>

namespace vistrel::sim {

struct Picture_Rect;

// The title image of a camera (0..15) in a size class (0..3), or nullptr when
// it has none. Called on the thread that renders.
using Title_Images = std::function<const uint8_t*(int size_class, int camera)>;

constexpr int kTitleWidth[4] = {448, 352, 288, 224};
constexpr int kTitleHeight[4] = {56, 44, 36, 28};
constexpr uint8_t kTitleLuma = 235;

// Whether pixel (x, y) of an image of size class `size_class` is lit.
bool Title_Pixel(const uint8_t* image, int size_class, int x, int y);

// Where a size class's image lands in a camera's picture at (tile_x, tile_y,
// tile_w, tile_h) of a picture `picture_height` rows high: the visible
// rectangle in picture coordinates, and the image pixel shown at its
// top-left corner (an image wider or taller than the picture is cut evenly
// on both sides).
struct Title_Area {
    int x = 0, y = 0, w = 0, h = 0;
    int image_x = 0, image_y = 0;
};
Title_Area Title_Place(int tile_x, int tile_y, int tile_w, int tile_h, int picture_height,
                       int size_class);

// Draws the image into the camera's rectangle r of a picture
// `picture_height` rows high: lit pixels white, the rest left as they are.
void Draw_Title(const Picture_Rect& r, int picture_height, int size_class, const uint8_t* image);

}  // namespace vistrel::sim
