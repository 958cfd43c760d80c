// Colour conversion of YUV 4:2:0 pictures straight into 32-bit pixels a
// window paints as they stand: each pixel the word 0xFFRRGGBB in native
// (little-endian) order, i.e. the bytes B, G, R, 0xFF. Same integer formula
// as the 24-bit conversion (core/yuv_terms.h), so both images hold the same
// colours; shown pictures skip the 24-bit frame and its widening pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/yuv_to_rgb.h"

namespace vistrel {

// Converts the `columns` x `rows` block whose top-left picture pixel is
// (x0, y0) and writes it at `dst`, rows `dst_stride_px` pixels apart. The
// caller keeps the block inside both the picture and the destination.
void YUV420_To_RGB32(const YUV420_Planes& picture, int32_t x0, int32_t y0, int32_t columns,
                     int32_t rows, uint32_t* dst, size_t dst_stride_px);

// How many converters this processor runs: vector paths, fastest first, and
// the per-pixel formula last. YUV420_To_RGB32 uses the first.
int32_t YUV420_RGB32_Converter_Count();

// YUV420_To_RGB32 with converter `converter`, so that tests can hold every
// path to the formula.
void YUV420_To_RGB32_With(int32_t converter, const YUV420_Planes& picture, int32_t x0, int32_t y0,
                          int32_t columns, int32_t rows, uint32_t* dst, size_t dst_stride_px);

// The 32-bit pixel of an R, G, B triple.
constexpr uint32_t Rgb32_Pixel(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFF000000u | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
}

}  // namespace vistrel
