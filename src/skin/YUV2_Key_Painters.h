// The painters of keys that are not plain sprites: numbers made of digit
// cells, slider thumbs, keys on a circle, progress windows, characters of a
// date text, and the magnifier bubble.
#pragma once

#include <cstdint>

#include "skin/YUV2_Rect.h"

namespace vistrel {

struct Skin_State;

constexpr int kMaxNumberDigits = 16;  // more leading zeros than any i32 needs

void Paint_Num(Skin_State& e, int32_t i, int32_t el, int32_t base, int32_t off, int32_t dy);
void Paint_Bar(Skin_State& e, int32_t i, int32_t el, int32_t base);
void Paint_Circular(Skin_State& e, int32_t i, int32_t el, int32_t base);
void Paint_Progress(Skin_State& e, int32_t i, int32_t el, int32_t base);
void Paint_DATE(Skin_State& e, int32_t i, int32_t el, int32_t base);

// Centre of circle instance i of n around (cx, cy): angle index (256 / n) × i,
// counter-clockwise on screen from the right.
void Circle_Instance_Centre(int32_t cx, int32_t cy, int32_t radius, int32_t n, int32_t i,
                            int32_t& x, int32_t& y);

// Draws the requested magnifier (request flag set) above its key.
void Draw_Magnifier(Skin_State& e);
// Writes `src` (the source rectangle's size, packed) `factor` times enlarged
// at `dst`'s top-left corner of the canvas, framed in black, followed by
// `tail` narrowing rows; everything outside the canvas is left out.
void Copy_Zoom_YUV2(YUV2_Plane canvas, TRect_YUV2_STRUCT_H dst, const uint8_t* src,
                    TRect_YUV2_STRUCT_H src_rect, int32_t factor, int32_t tail);

}  // namespace vistrel
