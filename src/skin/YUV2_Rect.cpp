#include "skin/YUV2_Rect.h"

#include <algorithm>
#include <cstring>

#include "core/bytes.h"
#include "core/yuv_terms.h"
#include "skin/YUV2_Paint.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr uint16_t kTransparent = 0xFFFF;
constexpr uint16_t kNeutral = 0x8080;

// The blend toward `bg`, skipped when nothing fades (the common case).
constexpr int32_t Fade(int32_t v, int32_t bg, int32_t a) {
    if (a == 0) return v;
    return (v * (100 - a) + bg * a) / 100;
}

inline uint32_t Pixel_RGB(int32_t y, int32_t u, int32_t v, int32_t bg, int32_t a) {
    const YUV_Chroma_Terms t = YUV_Terms(u, v);
    const uint32_t r = Clamp_Byte(Fade(y + t.rv, bg, a));
    const uint32_t g = Clamp_Byte(Fade(y + t.guv, bg, a));
    const uint32_t b = Clamp_Byte(Fade(y + t.bu, bg, a));
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}

inline uint64_t get_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// True when any of the four 16-bit pixels in `v` is 0xFFFF (a zero lane of ~v).
inline bool Has_Transparent(uint64_t v) {
    const uint64_t x = ~v;
    return ((x - 0x0001000100010001ull) & ~x & 0x8000800080008000ull) != 0;
}

inline bool Inside(const YUV2_Plane& p, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

}  // namespace

TRect_YUV2_STRUCT_H Rect_YUV2(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (x < 0 || y < 0 || w < 0 || h < 0) return {};
    TRect_YUV2_STRUCT_H r;
    r.x0 = x & ~1;
    r.y0 = y;
    r.x1 = static_cast<int32_t>((int64_t{r.x0} + w) & ~int64_t{1});
    r.y1 = static_cast<int32_t>(int64_t{y} + h);
    return r;
}

int32_t CopyRect_YUV2(YUV2_Plane dst, TRect_YUV2_STRUCT_H dst_rect, YUV2_Plane src,
                      TRect_YUV2_STRUCT_H src_rect, int mode) {
    const int64_t w = int64_t{dst_rect.x1} - dst_rect.x0;
    const int64_t h = int64_t{dst_rect.y1} - dst_rect.y0;
    if (w <= 0 || h <= 0 || dst.pixels == nullptr) return 0;
    const int64_t start = mode == 1 ? dst_rect.x0 + w * dst_rect.y0 : 0;
    const int64_t capacity = int64_t{dst.width} * dst.height;
    if (start < 0 || start + w * h > capacity) return 0;
    uint8_t* out = dst.pixels + start * 2;
    for (int64_t r = 0; r < h; ++r) {
        const int64_t sy = int64_t{src_rect.y0} + r;
        const int64_t sx = src_rect.x0;
        uint8_t* row = out + r * w * 2;
        if (src.pixels != nullptr && Inside(src, sx, sy) && sx + w <= src.width) {
            std::memcpy(row, src.pixels + (sy * src.width + sx) * 2, size_t(w) * 2);
            continue;
        }
        for (int64_t c = 0; c < w; ++c) {
            uint16_t unit = kTransparent;
            if (src.pixels != nullptr && Inside(src, sx + c, sy)) {
                unit = get_u16le(src.pixels + (sy * src.width + sx + c) * 2);
            }
            put_u16le(row + c * 2, unit);
        }
    }
    return static_cast<int32_t>(w * h);
}

void StretchDraw_TransparentColor_YUV2(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect,
                                       const uint8_t* src) {
    Blit_Transparent(canvas, rect, src, int64_t{rect.x1} - rect.x0);
}

void Blit_Transparent(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect, const uint8_t* src,
                      int64_t src_stride) {
    const int64_t w = int64_t{rect.x1} - rect.x0;
    const int64_t h = int64_t{rect.y1} - rect.y0;
    if (w <= 0 || h <= 0 || canvas.pixels == nullptr || src == nullptr) return;
    // Only the part of the rectangle that lies on the canvas is written.
    const int64_t c0 = rect.x0 < 0 ? -int64_t{rect.x0} : 0;
    const int64_t r0 = rect.y0 < 0 ? -int64_t{rect.y0} : 0;
    const int64_t c1 = std::min<int64_t>(w, int64_t{canvas.width} - rect.x0);
    const int64_t r1 = std::min<int64_t>(h, int64_t{canvas.height} - rect.y0);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* in = src + r * src_stride * 2;
        uint8_t* out = canvas.pixels + ((rect.y0 + r) * canvas.width + rect.x0) * 2;
        // Opaque runs are copied whole; transparent pixels are stepped over.
        int64_t c = c0;
        while (c < c1) {
            while (c + 4 <= c1 && get_u64(in + c * 2) == ~uint64_t{0}) c += 4;
            while (c < c1 && get_u16le(in + c * 2) == kTransparent) ++c;
            const int64_t run = c;
            while (c + 4 <= c1 && !Has_Transparent(get_u64(in + c * 2))) c += 4;
            while (c < c1 && get_u16le(in + c * 2) != kTransparent) ++c;
            if (c > run) std::memcpy(out + run * 2, in + run * 2, size_t(c - run) * 2);
        }
    }
}

uint32_t YUV2RGB(uint32_t p, int odd, int32_t bg, int32_t a) {
    const int32_t y = static_cast<int32_t>(odd ? (p >> 16) & 0xFF : p & 0xFF);
    const int32_t u = static_cast<int32_t>((p >> 8) & 0xFF);
    const int32_t v = static_cast<int32_t>((p >> 24) & 0xFF);
    return Pixel_RGB(y, u, v, bg, a);
}

namespace {

// Channel values before clamping lie in [-258, 511]; the table maps each one,
// faded 0, 25, 50 or 75 % (or 100 %) toward white, to its clamped byte.
constexpr int kFadeBias = 512;
constexpr int kFadeSpan = 1024;
constexpr int kFadeLevels = 5;

struct Fade_Table {
    uint8_t level[kFadeLevels][kFadeSpan];
};

constexpr Fade_Table Make_Fade_Table() {
    Fade_Table t{};
    for (int l = 0; l < kFadeLevels; ++l) {
        const int32_t a = 25 * l;
        for (int i = 0; i < kFadeSpan; ++i) {
            t.level[l][i] = Clamp_Byte(Fade(i - kFadeBias, 255, a));
        }
    }
    return t;
}

constexpr Fade_Table kFade = Make_Fade_Table();

inline uint32_t Fade_Pixel(const uint8_t* f, int32_t y, int32_t rv, int32_t gv, int32_t bu) {
    return uint32_t{f[y + rv]} | (uint32_t{f[y + gv]} << 8) | (uint32_t{f[y + bu]} << 16) |
           0xFF000000u;
}

// One macropixel (Y0 U Y1 V at `m`) into up to two output pixels: the even
// one always, the odd one when `both`.
inline void Convert_Pair(const uint8_t* m, uint8_t* out, bool both) {
    uint16_t even = static_cast<uint16_t>(m[0] | (m[1] << 8));
    uint16_t odd = static_cast<uint16_t>(m[2] | (m[3] << 8));
    // The even pixel's transparency or the two low bits of U fade the pair
    // toward white; transparent halves convert as neutral grey.
    const int level = even == kTransparent ? 4 : (even >> 8) & 3;
    if (even == kTransparent) even = kNeutral;
    if (odd == kTransparent) odd = kNeutral;
    const int32_t u = even >> 8;
    const int32_t v = odd >> 8;
    const YUV_Chroma_Terms t = YUV_Terms(u, v);
    const int32_t rv = kFadeBias + t.rv;
    const int32_t gv = kFadeBias + t.guv;
    const int32_t bu = kFadeBias + t.bu;
    const uint8_t* f = kFade.level[level];
    put_u32le(out, Fade_Pixel(f, even & 0xFF, rv, gv, bu));
    if (both) put_u32le(out + 4, Fade_Pixel(f, odd & 0xFF, rv, gv, bu));
}

}  // namespace

void CPU_W_YUV_Into(const uint8_t* canvas, int32_t height, int32_t width, uint8_t* out,
                    size_t out_capacity) {
    if (canvas == nullptr || out == nullptr || width <= 0 || height <= 0) return;
    const size_t row_bytes = size_t(width) * 4;
    const int32_t rows =
        static_cast<int32_t>(std::min<size_t>(size_t(height), out_capacity / row_bytes));
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* o = out + size_t(r) * row_bytes;
        const size_t row_start = size_t(r) * size_t(width);
        if ((row_start & 1) == 0) {
            // Panels are mostly flat colour: a row equal to the one above
            // (both starting on a macropixel) copies its output.
            const uint8_t* row = canvas + row_start * 2;
            if (r > 0 && (width & 1) == 0 &&
                std::memcmp(row, row - size_t(width) * 2, size_t(width) * 2) == 0) {
                std::memcpy(o, o - row_bytes, row_bytes);
                continue;
            }
            // The row starts on a macropixel: convert pair by pair.
            // Panels are mostly flat colour: a macropixel equal to the one
            // before reuses its two output pixels.
            const uint8_t* m = canvas + row_start * 2;
            int32_t c = 0;
            uint32_t last = 0;
            uint8_t last_out[8];
            bool have_last = false;
            for (; c + 1 < width; c += 2, m += 4) {
                uint8_t* px = o + size_t(c) * 4;
                const uint32_t word = get_u32le(m);
                if (!have_last || word != last) {
                    Convert_Pair(m, last_out, true);
                    last = word;
                    have_last = true;
                }
                std::memcpy(px, last_out, 8);
            }
            if (c < width) Convert_Pair(m, o + size_t(c) * 4, false);
            continue;
        }
        // An odd-width picture: rows alternate in where their pairs start.
        for (int32_t c = 0; c < width; ++c) {
            const uint8_t* m = canvas + ((row_start + size_t(c)) >> 1) * 4;
            uint8_t pair[8];
            Convert_Pair(m, pair, true);
            std::memcpy(o + size_t(c) * 4, pair + ((c & 1) ? 4 : 0), 4);
        }
    }
}

void CPU_W_YUV(Skin_State& e, int32_t height, int32_t width) {
    if (width <= 0 || height <= 0) return;
    if (int64_t{width} * height * 2 + 4 > int64_t{kCanvasSize}) return;
    CPU_W_YUV_Into(e.yuv2_paint.ARM_Mem.get(), height, width, e.YUV_ptr,
                   e.YUV_ptr != nullptr ? e.window.Panel_Pixels_Size() : 0);
}

}  // namespace vistrel
