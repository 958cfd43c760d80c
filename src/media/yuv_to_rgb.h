// Colour conversion of YUV 4:2:0 pictures into 24-bit RGB (R, G, B bytes),
// with the client's integer formula (core/yuv_terms.h). Each pixel uses the U
// and V bytes of the 2 x 2 block it belongs to.
#pragma once

#include <cstdint>

#include "core/yuv_terms.h"

namespace vistrel {

struct YUV420_Planes {
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int32_t y_stride = 0;
    int32_t uv_stride = 0;
};

// One pixel by the formula, the definition every faster path must match.
inline void YUV_To_RGB_Pixel(int32_t y, int32_t u, int32_t v, uint8_t* rgb) {
    const YUV_Chroma_Terms t = YUV_Terms(u, v);
    rgb[0] = Clamp_Byte(y + t.rv);
    rgb[1] = Clamp_Byte(y + t.guv);
    rgb[2] = Clamp_Byte(y + t.bu);
}

// Converts the `columns` x `rows` block whose top-left picture pixel is
// (x0, y0) and writes it at `dst`, rows `dst_stride` bytes apart. The caller
// keeps the block inside both the picture and the destination.
void YUV420_To_RGB24(const YUV420_Planes& picture, int32_t x0, int32_t y0, int32_t columns,
                     int32_t rows, uint8_t* dst, int32_t dst_stride);

// How many converters this processor runs: vector paths, fastest first, and
// the per-pixel formula last. YUV420_To_RGB24 uses the first.
int32_t YUV420_Converter_Count();

// YUV420_To_RGB24 with converter `converter` (0 to YUV420_Converter_Count()
// - 1), so that tests can hold every path to the formula.
void YUV420_To_RGB24_With(int32_t converter, const YUV420_Planes& picture, int32_t x0, int32_t y0,
                          int32_t columns, int32_t rows, uint8_t* dst, int32_t dst_stride);

// The same with the per-pixel formula only: the reference the fast path is
// tested and measured against.
void YUV420_To_RGB24_Reference(const YUV420_Planes& picture, int32_t x0, int32_t y0,
                               int32_t columns, int32_t rows, uint8_t* dst, int32_t dst_stride);

}  // namespace vistrel
