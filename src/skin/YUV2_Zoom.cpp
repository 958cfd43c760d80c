// The magnifier: a 2× enlarged copy of the hovered key in a black-framed
// bubble whose tail ends just above the key.
#include <cstring>

#include "core/bytes.h"
#include "skin/YUV2_Key_Painters.h"
#include "skin/YUV2_Paint.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

// Little-endian bytes 00 80: luma 0 and neutral chroma 128, which is black on a U column and on a
// V column alike.
constexpr uint16_t kBlack = 0x8000;
constexpr int32_t kZoomFactor = 2;

// Output column `c` of an enlarged row: the luma of source pixel c / f and,
// so that every output macropixel stays valid 4:2:2, U on even columns and V
// on odd ones from the source macropixel holding that pixel.
uint16_t Zoom_Unit(const uint8_t* row, int64_t width, int64_t c, int32_t f) {
    // With f = 2, column 5 shows pixel 2: luma from row[4], macropixel 1, and V from row[7]
    // because the column is odd.
    const int64_t p = c / f;
    const uint8_t luma = row[p * 2];
    const int64_t m = p / 2;
    const int64_t chroma_at = (c & 1) ? m * 4 + 3 : m * 4 + 1;
    // In a row of odd width the last macropixel has no V byte. At width 3, pixel 2 would need
    // row[7] of 6 bytes, so it takes its own chroma byte, row[5].
    const uint8_t chroma = chroma_at < width * 2 ? row[chroma_at] : row[p * 2 + 1];
    return static_cast<uint16_t>(luma | (chroma << 8));
}

void Put(YUV2_Plane canvas, int64_t x, int64_t y, uint16_t unit) {
    // Clipping happens here pixel by pixel, so a bubble may hang over any canvas edge.
    if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) return;
    put_u16le(canvas.pixels + (y * canvas.width + x) * 2, unit);
}

}  // namespace

// Reads src as sh rows packed at sw * 2 bytes and uses just x0 and y0 of dst. An even dst.x0 keeps
// the U columns of Zoom_Unit on the canvas's U columns.
void Copy_Zoom_YUV2(YUV2_Plane canvas, TRect_YUV2_STRUCT_H dst, const uint8_t* src,
                    TRect_YUV2_STRUCT_H src_rect, int32_t factor, int32_t tail) {
    const int64_t sw = int64_t{src_rect.x1} - src_rect.x0;
    const int64_t sh = int64_t{src_rect.y1} - src_rect.y0;
    if (sw <= 0 || sh <= 0 || factor < 1 || src == nullptr || canvas.pixels == nullptr) return;
    const int64_t f = factor;
    const int64_t W = f * sw;
    for (int64_t r = 0; r < sh; ++r) {
        const uint8_t* row = src + r * sw * 2;
        for (int64_t rep = 0; rep < f; ++rep) {
            const int64_t y = dst.y0 + r * f + rep;
            for (int64_t c = 0; c < W; ++c) {
                // The frame is one row thick on top and f columns thick at the sides. The bottom
                // has none, as the tail goes on from there.
                const bool frame = (r == 0 && rep == 0) || c < f || c >= W - f;
                Put(canvas, dst.x0 + c, y, frame ? kBlack : Zoom_Unit(row, sw, c, factor));
            }
        }
    }
    const uint8_t* last = src + (sh - 1) * sw * 2;
    for (int64_t k = 1; k <= tail; ++k) {
        const int64_t y = dst.y0 + sh * f + k - 1;
        // The tail repeats the last source row and loses a column on both sides per step: for W =
        // 40, k = 1 spans columns 1 to 39 and k = 20 is the single tip.
        for (int64_t c = k; c <= W - k; ++c) {
            const bool edge = c == k || c == W - k;
            Put(canvas, dst.x0 + c, y, edge ? kBlack : Zoom_Unit(last, sw, c, factor));
        }
    }
}

void Draw_Magnifier(Skin_State& e) {
    YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    Zoom_KEY_Source_STRUCT_H& z = p.Zoom_KEY_Source;
    // Cleared before the size checks, so a rejected source uses up its request too.
    z.request = 0;
    const TRect_YUV2_STRUCT_H src = z.source;
    const int64_t sw = int64_t{src.x1} - src.x0;
    const int64_t sh = int64_t{src.y1} - src.y0;
    if (sw <= 0 || sh <= 0 || sw * sh * 2 > int64_t{kScratchSize}) return;
    const YUV2_Plane scratch{p.Zip2_Temp.get(), static_cast<int32_t>(kScratchSize / 2), 1};
    const YUV2_Plane canvas = Canvas_Plane(e);
    // The bubble is painted on the canvas the key is read from and can cover it, so the key is
    // copied out first.
    CopyRect_YUV2(scratch, Rect_YUV2(0, 0, static_cast<int32_t>(sw), static_cast<int32_t>(sh)),
                  canvas, src, 2);
    const int32_t w = z.w;
    const int32_t h = z.h;
    // Centres a bubble 2w wide over a key w wide, then rounds down to an even column to keep the U
    // and V order.
    int32_t x = src.x0 - w / 2;
    if (x & 1) x -= 1;
    if (x < 0) x = 0;
    if (x + 2 * w > canvas.width) x = (canvas.width - 2 * w) & ~1;
    // A bubble wider than the canvas made x negative above; it starts at 0 and Put cuts its right
    // side.
    if (x < 0) x = 0;
    // Body 2h plus tail w / 2 end at the key's top: for y0 = 200, h = 30, w = 40 the bubble starts
    // at 120 and its tip is on row 199.
    int32_t y = src.y0 - 2 * h - w / 2;
    if (y < 0) y = 0;
    TRect_YUV2_STRUCT_H at;
    at.x0 = x;
    at.y0 = y;
    Copy_Zoom_YUV2(canvas, at, p.Zip2_Temp.get(), src, kZoomFactor, w / 2);
}

}  // namespace vistrel
