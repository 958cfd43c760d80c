#include "skin/YUV2_Rect.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bytes.h"
#include "core/yuv_terms.h"
#include "skin/YUV2_Paint.h"
#include "skin/YUV2_RGBA.h"
#include "skin/YUV2_Steps.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr uint16_t kTransparent = 0xFFFF;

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

// `n` pixels of one row: opaque runs are copied whole, transparent pixels
// are stepped over.
void Blit_Row_Scalar(const uint8_t* in, uint8_t* out, int64_t n) {
    int64_t c = 0;
    while (c < n) {
        while (c + 4 <= n && get_u64(in + c * 2) == ~uint64_t{0}) c += 4;
        while (c < n && get_u16le(in + c * 2) == kTransparent) ++c;
        const int64_t run = c;
        while (c + 4 <= n && !Has_Transparent(get_u64(in + c * 2))) c += 4;
        while (c < n && get_u16le(in + c * 2) != kTransparent) ++c;
        if (c > run) std::memcpy(out + run * 2, in + run * 2, size_t(c - run) * 2);
    }
}

// The same eight pixels a step where SSE2 is there (the rest of the row as
// above): all opaque are stored as they are, all transparent skipped, and a
// mix keeps the canvas's pixels under the transparent ones.
void Blit_Row(const uint8_t* in, uint8_t* out, int64_t n) {
    int64_t c = 0;
#if defined(__SSE2__)
    const __m128i transparent_unit = _mm_set1_epi16(-1);
    for (; c + 8 <= n; c += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + c * 2));
        const __m128i t = _mm_cmpeq_epi16(v, transparent_unit);
        const int mask = _mm_movemask_epi8(t);
        if (mask == 0xFFFF) continue;
        __m128i* o = reinterpret_cast<__m128i*>(out + c * 2);
        if (mask != 0) {
            _mm_storeu_si128(
                o, _mm_or_si128(_mm_andnot_si128(t, v), _mm_and_si128(t, _mm_loadu_si128(o))));
        } else {
            _mm_storeu_si128(o, v);
        }
    }
#endif
    Blit_Row_Scalar(in + c * 2, out + c * 2, n - c);
}

// Whether canvas row r (at `m`, `width` pixels) equals the row above: as
// `likeness` says, or by comparing them where it does not know.
bool Same_As_Above(const uint8_t* m, int32_t width, const Row_Likeness* likeness, int32_t r) {
    const Row_Likeness known = likeness != nullptr ? likeness[r] : Row_Likeness::unknown;
    if (known != Row_Likeness::unknown) return known == Row_Likeness::same;
    return std::memcmp(m, m - size_t(width) * 2, size_t(width) * 2) == 0;
}

// Whether canvas row r is known to hold the root block's row alone: a
// likeness is known only where no cell touches the row or the one above.
bool Root_Alone(const Row_Likeness* likeness, int32_t height, int32_t r) {
    if (likeness == nullptr) return false;
    return likeness[r] != Row_Likeness::unknown ||
           (r + 1 < height && likeness[r + 1] != Row_Likeness::unknown);
}

// The largest block Repeat_Row copies at once: well inside the first-level
// data cache. Measured on the panel's 1,296-byte output rows, 16 and 32 KiB
// blocks were fastest, smaller and larger ones slower.
constexpr size_t kRepeatBlockBytes = 32768;

inline bool Inside(const YUV2_Plane& p, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

}  // namespace

void Repeat_Row(uint8_t* row, size_t row_bytes, size_t copies) {
    // Past kRepeatBlockBytes the block stops doubling: copied again and
    // again from the level-1 cache, the long tail of a run only
    // writes, where a doubled block would be read back from further out.
    const size_t most = std::max<size_t>(1, kRepeatBlockBytes / std::max<size_t>(row_bytes, 1));
    size_t done = 0;  // copies written
    while (done < copies) {
        const size_t n = std::min({done + 1, copies - done, most});  // as many as are there
        std::memcpy(row + (done + 1) * row_bytes, row, n * row_bytes);
        done += n;
    }
}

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
    Blit_Transparent_Rows(canvas, rect, src, src_stride, 0, canvas.height);
}

void Blit_Transparent_Rows(YUV2_Plane canvas, TRect_YUV2_STRUCT_H rect, const uint8_t* src,
                           int64_t src_stride, int64_t row_first, int64_t row_end) {
    const int64_t w = int64_t{rect.x1} - rect.x0;
    const int64_t h = int64_t{rect.y1} - rect.y0;
    if (w <= 0 || h <= 0 || canvas.pixels == nullptr || src == nullptr) return;
    // Only the part of the rectangle that lies on the canvas is written.
    const int64_t c0 = rect.x0 < 0 ? -int64_t{rect.x0} : 0;
    const int64_t r0 = std::max<int64_t>(0, std::max<int64_t>(0, row_first) - rect.y0);
    const int64_t c1 = std::min<int64_t>(w, int64_t{canvas.width} - rect.x0);
    const int64_t r1 = std::min<int64_t>(h, std::min<int64_t>(canvas.height, row_end) - rect.y0);
    for (int64_t r = r0; r < r1; ++r) {
        Blit_Row(src + (r * src_stride + c0) * 2,
                 canvas.pixels + ((rect.y0 + r) * canvas.width + rect.x0 + c0) * 2, c1 - c0);
    }
}

uint32_t YUV2RGB(uint32_t p, int odd, int32_t bg, int32_t a) {
    const int32_t y = static_cast<int32_t>(odd ? (p >> 16) & 0xFF : p & 0xFF);
    const int32_t u = static_cast<int32_t>((p >> 8) & 0xFF);
    const int32_t v = static_cast<int32_t>((p >> 24) & 0xFF);
    return Pixel_RGB(y, u, v, bg, a);
}

void CPU_W_YUV_Into(const uint8_t* canvas, int32_t height, int32_t width, uint8_t* out,
                    size_t out_capacity) {
    CPU_W_YUV_Rows(canvas, height, width, out, out_capacity, 0, height);
}

Rows_Written CPU_W_YUV_Rows(const uint8_t* canvas, int32_t height, int32_t width, uint8_t* out,
                            size_t out_capacity, int32_t first, int32_t end,
                            const Row_Likeness* likeness, const int32_t* root_twins) {
    Rows_Written written;
    if (canvas == nullptr || out == nullptr || width <= 0 || height <= 0) return written;
    const size_t row_bytes = size_t(width) * 4;
    const int32_t rows = static_cast<int32_t>(
        std::min<size_t>({size_t(height), size_t(std::max(end, 0)), out_capacity / row_bytes}));
    const int32_t start = std::max(first, 0);
    for (int32_t r = start; r < rows; ++r) {
        uint8_t* o = out + size_t(r) * row_bytes;
        const size_t row_start = size_t(r) * size_t(width);
        const uint8_t* m = canvas + (row_start >> 1) * 4;
        if ((row_start & 1) == 0) {
            // Panels are mostly flat colour: the run of rows equal to the
            // one above (an even width, so each starts on a macropixel)
            // repeats its output.
            if (r > 0 && (width & 1) == 0 && Same_As_Above(m, width, likeness, r)) {
                int32_t run_end = r + 1;
                while (run_end < rows && Same_As_Above(canvas + size_t(run_end) * width * 2, width,
                                                       likeness, run_end)) {
                    ++run_end;
                }
                Repeat_Row(o - row_bytes, row_bytes, size_t(run_end - r));
                written.repeated += run_end - r;
                r = run_end - 1;
                continue;
            }
            // A row like an earlier one converted here (the same pixels on
            // an even-width canvas) copies that row's output.
            const int32_t twin = root_twins != nullptr ? root_twins[r] : -1;
            if ((width & 1) == 0 && twin >= start && twin < r && Root_Alone(likeness, height, r) &&
                Root_Alone(likeness, height, twin)) {
                std::memcpy(o, out + size_t(twin) * row_bytes, row_bytes);
                ++written.copied;
                continue;
            }
            // The row starts on a macropixel; an odd width ends it on the
            // even half of one.
            const size_t pairs = size_t(width) >> 1;
            Macropixels_To_RGBA(m, pairs, o, false);
            if ((width & 1) != 0) Macropixel_Half_To_RGBA(m + pairs * 4, false, o + pairs * 8);
            ++written.converted;
            continue;
        }
        // An odd-width picture's odd row starts inside a macropixel. Its
        // pixel c takes the half of macropixel (row_start + c) / 2 that c's
        // own parity names: pixel 0 the even half of the first, then each
        // following macropixel its odd half first.
        Macropixel_Half_To_RGBA(m, false, o);
        Macropixels_To_RGBA(m + 4, size_t(width - 1) >> 1, o + 4, true);
        ++written.converted;
    }
    return written;
}

void CPU_W_YUV(Skin_State& e, int32_t height, int32_t width) {
    if (width <= 0 || height <= 0) return;
    if (int64_t{width} * height * 2 + 4 > int64_t{kCanvasSize}) return;
    Convert_Changed_Rows(e, height, width);
}

}  // namespace vistrel
