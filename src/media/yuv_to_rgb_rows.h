// The vector row converters that the colour conversion's files share: each
// converts columns [x, end) of two picture rows that use one chroma row.
#pragma once

#include <cstdint>

#include "media/yuv_to_rgb.h"

namespace vistrel::yuv_rows {

// The first pixel of a row pair when it is odd, so that the vector steps
// start on a pixel pair that shares one chroma sample.
inline void Pair_Lead_In(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u_row,
                         const uint8_t* v_row, int32_t& x, int32_t end, uint8_t*& out_top,
                         uint8_t*& out_bottom) {
    if ((x & 1) == 0 || x >= end) return;
    YUV_To_RGB_Pixel(y_top[x], u_row[x >> 1], v_row[x >> 1], out_top);
    YUV_To_RGB_Pixel(y_bottom[x], u_row[x >> 1], v_row[x >> 1], out_bottom);
    ++x;
    out_top += 3;
    out_bottom += 3;
}

#if defined(__x86_64__) || defined(__i386__)
// AVX2, 64 columns per step (yuv_to_rgb.cpp).
void Row_Pair_AVX2(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u_row,
                   const uint8_t* v_row, int32_t x, int32_t end, uint8_t* out_top,
                   uint8_t* out_bottom);

// AVX-512 with VBMI, 128 columns per step, the rest by Row_Pair_AVX2
// (yuv_to_rgb_avx512.cpp).
void Row_Pair_AVX512(const uint8_t* y_top, const uint8_t* y_bottom, const uint8_t* u_row,
                     const uint8_t* v_row, int32_t x, int32_t end, uint8_t* out_top,
                     uint8_t* out_bottom);
#endif

}  // namespace vistrel::yuv_rows
