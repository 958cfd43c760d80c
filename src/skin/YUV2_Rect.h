// Pixel primitives of the skin painter. Pictures are packed YUV 4:2:2: every
// pixel is one 16-bit little-endian unit (luma low, U or V high), 0xFFFF is
// transparent. Every copy is clipped to both pictures, so no rectangle a skin
// describes can reach outside a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel {

struct Skin_State;

// x1 and y1 exclusive; an all-zero rectangle is empty.
struct TRect_YUV2_STRUCT_H {
    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
};

// Empty when any argument is negative; x0 and x1 rounded down to even,
// because a macropixel holds two pixels.
TRect_YUV2_STRUCT_H Rect_YUV2(int32_t x, int32_t y, int32_t w, int32_t h);

// A packed picture: `width` pixels a row (the stride), `height` rows.
struct YUV2_Plane {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Copies a block of the destination rectangle's size from `src` at the
// source rectangle's top-left corner into `dst`, packed with the block width
// as stride. Mode 1 starts the block at pixel x0 + width × y0 of `dst`, modes
// 0 and 2 at its start. Source pixels outside `src` come out transparent;
// a block that does not fit `dst` is not copied. The number of pixels copied.
int32_t CopyRect_YUV2(YUV2_Plane dst, TRect_YUV2_STRUCT_H dst_rect, YUV2_Plane src,
                      TRect_YUV2_STRUCT_H src_rect, int mode);
// Writes the packed block `src` (the rectangle's size) into `rect` of the
// canvas, skipping transparent pixels and every pixel outside the canvas.
void StretchDraw_TransparentColor_YUV2(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect,
                                       const uint8_t* src);

// The same from a block with a row stride of `src_stride` pixels.
void Blit_Transparent(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect, const uint8_t* src,
                      int64_t src_stride);
// The same writing canvas rows [row_first, row_end) only.
void Blit_Transparent_Rows(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect, const uint8_t* src,
                           int64_t src_stride, int64_t row_first, int64_t row_end);

// One RGBA pixel (R in the lowest byte, A = 255) from macropixel bytes
// Y0 U Y1 V (`p`, Y0 lowest), faded `a` percent toward the grey level `bg`.
uint32_t YUV2RGB(uint32_t p, int odd, int32_t bg, int32_t a);
// Writes `copies` copies of the `row_bytes` bytes at `row` right after it.
// Each copy doubles the block (one row, two, four..., up to a few tens of
// KiB): a long run is then written by a few large copies, which the C
// library makes with string moves that write whole cache lines without
// reading them in first.
void Repeat_Row(uint8_t* row, size_t row_bytes, size_t copies);

// What is known of a canvas row against the row above it. Panels are mostly
// flat colour down the page, so most rows equal the one above; knowing it
// from how the canvas was drawn spares comparing them before converting.
enum class Row_Likeness : uint8_t { unknown, same, different };

// How the output rows of one conversion were written: converted from the
// canvas, copied from an earlier twin's output, or repeated from the row above.
struct Rows_Written {
    int32_t converted = 0;
    int32_t copied = 0;
    int32_t repeated = 0;
};

// Converts the canvas (height × width) into the RGBA output; rows of
// width × 4 bytes. Nothing is written past `out_capacity` bytes.
void CPU_W_YUV_Into(const uint8_t* canvas, int32_t height, int32_t width, uint8_t* out,
                    size_t out_capacity);
// Output rows [first, end) of the same, the rest left as they are. A row
// equal to the one above copies its output; `likeness` (one entry a row, or
// null when nothing is known) says which rows are, or are not, without
// comparing them. With a likeness drawn from a root block, `root_twins` (one
// entry a row, or null) names each row's earlier twin in that block, or -1:
// a row that, like its twin converted in this call, the likeness knows to be
// the root's alone (known itself or in the row below) copies its output too.
Rows_Written CPU_W_YUV_Rows(const uint8_t* canvas, int32_t height, int32_t width, uint8_t* out,
                            size_t out_capacity, int32_t first, int32_t end,
                            const Row_Likeness* likeness = nullptr,
                            const int32_t* root_twins = nullptr);
// The same from the engine's canvas into its output buffer (YUV_ptr): the
// rows that changed since the last conversion into it (skin/YUV2_Steps.h).
void CPU_W_YUV(Skin_State& e, int32_t height, int32_t width);

}  // namespace vistrel
