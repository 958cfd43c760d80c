// The composed picture (3-byte R, G, B pixels) widened once into 32-bit
// pixels that a window can paint as they stand: each pixel is the word
// 0xFFRRGGBB in native (little-endian) order, i.e. the bytes B, G, R, 0xFF.
// Converting once per new picture keeps the conversion out of every paint.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

// Converts a width x height block: rows of `rgb` are rgb_stride bytes apart,
// rows of `out` out_stride_px pixels apart.
void Rgb24_To_Rgb32(const uint8_t* rgb, size_t rgb_stride, uint32_t* out, size_t out_stride_px,
                    int width, int height);

}  // namespace vistrel
