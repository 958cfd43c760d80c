#include "media/yuv_to_rgb.h"

#include "media/yuv_to_rgb_rows.h"
#include "media/yuv_to_rgb_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_YUV_SSSE3 1
#endif

namespace vistrel {

namespace {

// Columns [x, end) of one picture row by the formula.
void Row_Reference(const uint8_t* y_row, const uint8_t* u_row, const uint8_t* v_row, int32_t x,
                   int32_t end, uint8_t* out) {
    for (; x < end; ++x, out += 3) YUV_To_RGB_Pixel(y_row[x], u_row[x >> 1], v_row[x >> 1], out);
}

// The vector steps work on pixel pairs that share one chroma sample: a row
// starting on an odd pixel converts that one pixel first.
inline void Lead_In_To_Pair(const uint8_t* y_row, const uint8_t* u_row, const uint8_t* v_row,
                            int32_t& x, int32_t end, uint8_t*& out) {
    if ((x & 1) == 0 || x >= end) return;
    YUV_To_RGB_Pixel(y_row[x], u_row[x >> 1], v_row[x >> 1], out);
    ++x;
    out += 3;
}

#ifdef VISTREL_YUV_SSSE3

// 16 pixels per step: the three chroma terms for 8 chroma pairs in 16-bit
// lanes (each exact: 292 V and 516 U as a high multiply of V << 8, and
// 149 V + 101 U stays below 65,536), Y added with a saturating pack as the
// clamp, then R, G and B interleaved by byte shuffles.
__attribute__((target("ssse3"))) void Row_SSSE3(const uint8_t* y_row, const uint8_t* u_row,
                                                const uint8_t* v_row, int32_t x, int32_t end,
                                                uint8_t* out) {
    Lead_In_To_Pair(y_row, u_row, v_row, x, end, out);
    const __m128i zero = _mm_setzero_si128();
    // Byte j of the 48 output bytes is component j % 3 of pixel j / 3.
    const __m128i r0 = _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5);
    const __m128i g0 = _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1);
    const __m128i b0 = _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1);
    const __m128i r1 = _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1);
    const __m128i g1 = _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10);
    const __m128i b1 = _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1);
    const __m128i r2 =
        _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1);
    const __m128i g2 =
        _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1);
    const __m128i b2 =
        _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15);
    for (; x + 16 <= end; x += 16, out += 48) {
        const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y_row + x));
        const __m128i u = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u_row + (x >> 1))), zero);
        const __m128i v = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v_row + (x >> 1))), zero);
        const auto [r, g, b] = yuv_simd::RGB_Planes_SSSE3(yv, u, v);
        const __m128i o0 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r0), _mm_shuffle_epi8(g, g0)),
                         _mm_shuffle_epi8(b, b0));
        const __m128i o1 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r1), _mm_shuffle_epi8(g, g1)),
                         _mm_shuffle_epi8(b, b1));
        const __m128i o2 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(r, r2), _mm_shuffle_epi8(g, g2)),
                         _mm_shuffle_epi8(b, b2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
    }
    Row_Reference(y_row, u_row, v_row, x, end, out);
}

using yuv_simd::Avx2_Factors;
using yuv_simd::Load_Avx2_Factors;

// The same 32 pixels at a time: each 128-bit lane does what one SSSE3 step
// does (lane 0 pixels 0-15, lane 1 pixels 16-31); the lanes' 48-byte results
// are then put in order. The rest of the row goes to the SSSE3 step.
__attribute__((target("avx2"))) void Row_AVX2(const uint8_t* y_row, const uint8_t* u_row,
                                              const uint8_t* v_row, int32_t x, int32_t end,
                                              uint8_t* out) {
    Lead_In_To_Pair(y_row, u_row, v_row, x, end, out);
    const Avx2_Factors k = Load_Avx2_Factors();
    const __m256i r0 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5));
    const __m256i g0 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1));
    const __m256i b0 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1));
    const __m256i r1 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1));
    const __m256i g1 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10));
    const __m256i b1 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1));
    const __m256i r2 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1));
    const __m256i g2 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1));
    const __m256i b2 = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15));
    for (; x + 32 <= end; x += 32, out += 96) {
        const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y_row + x));
        const __m256i u = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(u_row + (x >> 1))));
        const __m256i v = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(v_row + (x >> 1))));
        const auto [r, g, b] = yuv_simd::RGB_Planes_AVX2(yv, u, v, k);
        const __m256i o0 =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r0), _mm256_shuffle_epi8(g, g0)),
                            _mm256_shuffle_epi8(b, b0));
        const __m256i o1 =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r1), _mm256_shuffle_epi8(g, g1)),
                            _mm256_shuffle_epi8(b, b1));
        const __m256i o2 =
            _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, r2), _mm256_shuffle_epi8(g, g2)),
                            _mm256_shuffle_epi8(b, b2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute2x128_si256(o0, o1, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_permute2x128_si256(o2, o0, 0x30));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64),
                            _mm256_permute2x128_si256(o1, o2, 0x31));
    }
    Row_SSSE3(y_row, u_row, v_row, x, end, out);
}

// Two picture rows that share one chroma row, 64 pixels of each per step.
// The chroma terms are worked out once for both rows, split into the part
// that adds to Y and the part that subtracts from it (one of the two is 0),
// and applied with saturating byte arithmetic, which is the clamp:
//   clamp(Y + t) = (Y +sat max(t, 0)) -sat max(-t, 0)
// (B's negative part, up to 258, is capped at 255 with the same result, as
// Y - 255 is already at most 0). R, G and B are then interleaved per 128-bit
// lane: each component is shuffled once so that byte j holds the value that
// output vector k wants at j, and three masks pick for each k.
__attribute__((target("avx2"))) inline __m256i Byte_Masked_Or(__m256i r, __m256i g, __m256i b,
                                                              __m256i mg, __m256i mb) {
    return _mm256_blendv_epi8(_mm256_blendv_epi8(r, g, mg), b, mb);
}

// Byte shuffles and masks of the interleave. Byte j of output vector k
// (k = 0..2, 16 bytes each) is component (16k + j) % 3 of pixel (16k + j) / 3;
// as 16 = 1 (mod 3), component c sits at byte j of vector k = (c - j) mod 3,
// one k for each (c, j). Both lanes use the same bytes.
struct Interleave_Bytes {
    int8_t shuffle[3][32] = {};  // per component
    int8_t mask[3][3][32] = {};  // per component and output vector
};

constexpr Interleave_Bytes Make_Interleave_Bytes() {
    Interleave_Bytes t;
    for (int c = 0; c < 3; ++c) {
        for (int j = 0; j < 16; ++j) {
            const int k = ((c - j) % 3 + 3) % 3;
            const auto pixel = static_cast<int8_t>((16 * k + j) / 3);
            t.shuffle[c][j] = t.shuffle[c][j + 16] = pixel;
            for (int kk = 0; kk < 3; ++kk) {
                t.mask[c][kk][j] = t.mask[c][kk][j + 16] = static_cast<int8_t>(kk == k ? -1 : 0);
            }
        }
    }
    return t;
}

alignas(32) constexpr Interleave_Bytes kInterleave = Make_Interleave_Bytes();

struct Interleave_Tables {
    __m256i shuffle_r, shuffle_g, shuffle_b;
    __m256i mask_r[3], mask_g[3], mask_b[3];
};

__attribute__((target("avx2"))) inline __m256i Load_Table(const int8_t* bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

__attribute__((target("avx2"))) inline Interleave_Tables Load_Interleave_Tables() {
    Interleave_Tables t;
    t.shuffle_r = Load_Table(kInterleave.shuffle[0]);
    t.shuffle_g = Load_Table(kInterleave.shuffle[1]);
    t.shuffle_b = Load_Table(kInterleave.shuffle[2]);
    for (int k = 0; k < 3; ++k) {
        t.mask_r[k] = Load_Table(kInterleave.mask[0][k]);
        t.mask_g[k] = Load_Table(kInterleave.mask[1][k]);
        t.mask_b[k] = Load_Table(kInterleave.mask[2][k]);
    }
    return t;
}

// 32 pixels of one row: Y bytes in order, the chroma parts already doubled
// to one byte per pixel. Lane 0 gives output bytes 0-47, lane 1 bytes 48-95.
__attribute__((target("avx2"))) inline void Store_32(const uint8_t* y, __m256i r_add, __m256i r_sub,
                                                     __m256i g_add, __m256i g_sub, __m256i b_add,
                                                     __m256i b_sub, const Interleave_Tables& t,
                                                     uint8_t* out) {
    const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i r = _mm256_subs_epu8(_mm256_adds_epu8(yv, r_add), r_sub);
    const __m256i g = _mm256_subs_epu8(_mm256_adds_epu8(yv, g_add), g_sub);
    const __m256i b = _mm256_subs_epu8(_mm256_adds_epu8(yv, b_add), b_sub);
    const __m256i rs = _mm256_shuffle_epi8(r, t.shuffle_r);
    const __m256i gs = _mm256_shuffle_epi8(g, t.shuffle_g);
    const __m256i bs = _mm256_shuffle_epi8(b, t.shuffle_b);
    const __m256i o0 = Byte_Masked_Or(rs, gs, bs, t.mask_g[0], t.mask_b[0]);
    const __m256i o1 = Byte_Masked_Or(rs, gs, bs, t.mask_g[1], t.mask_b[1]);
    const __m256i o2 = Byte_Masked_Or(rs, gs, bs, t.mask_g[2], t.mask_b[2]);
    auto* o = reinterpret_cast<__m128i*>(out);
    const __m128i part[6] = {_mm256_castsi256_si128(o0),      _mm256_castsi256_si128(o1),
                             _mm256_castsi256_si128(o2),      _mm256_extracti128_si256(o0, 1),
                             _mm256_extracti128_si256(o1, 1), _mm256_extracti128_si256(o2, 1)};
    // Plain stores: streaming ones, around the caches, made the composition
    // slower in the decode benchmark, not faster.
    for (int i = 0; i < 6; ++i) _mm_storeu_si128(o + i, part[i]);
}

// Adding and subtracting parts of 32 chroma pairs, 16-bit terms in `lo`
// (pairs 0-15) and `hi` (16-31) made bytes in pair order.
__attribute__((target("avx2"))) inline __m256i Pack_Pairs(__m256i lo, __m256i hi) {
    // packus works per lane: [lo 0-7, hi 0-7 | lo 8-15, hi 8-15] as pairs
    // [0-7, 16-23 | 8-15, 24-31]; the doubling below undoes that order.
    return _mm256_packus_epi16(lo, hi);
}

// The adding and subtracting parts of 32 chroma pairs (r_add, r_sub, g_add,
// g_sub, b_add, b_sub), each byte doubled for the pair's two pixels: `lo`
// holds pixels 0-31 in order, `hi` pixels 32-63.
struct Chroma_Parts {
    __m256i lo[6], hi[6];
};

__attribute__((target("avx2"))) inline void Chroma_Parts_64(const uint8_t* u, const uint8_t* v,
                                                            const Avx2_Factors& k,
                                                            Chroma_Parts& out) {
    __m256i half[2][6];
    for (int h = 0; h < 2; ++h) {
        const __m256i uw =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 16 * h)));
        const __m256i vw =
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 16 * h)));
        // (292 V) >> 8 and (516 U) >> 8 exactly, as high halves of V << 8 and
        // U << 8 times the factor; 149 V + 101 U stays below 65,536.
        const __m256i rv = _mm256_mulhi_epu16(_mm256_slli_epi16(vw, 8), k.k292);
        const __m256i bu = _mm256_mulhi_epu16(_mm256_slli_epi16(uw, 8), k.k516);
        const __m256i guv = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(vw, k.k149), _mm256_mullo_epi16(uw, k.k101)), 8);
        half[h][0] = _mm256_sub_epi16(rv, k.k146);
        half[h][1] = _mm256_sub_epi16(k.k146, rv);
        half[h][2] = _mm256_sub_epi16(k.k125, guv);
        half[h][3] = _mm256_sub_epi16(guv, k.k125);
        half[h][4] = _mm256_sub_epi16(bu, k.k258);
        half[h][5] = _mm256_sub_epi16(k.k258, bu);
    }
    // Doubling each pair byte: unpacklo gives pixels 0-31, unpackhi 32-63.
    for (int i = 0; i < 6; ++i) {
        const __m256i parts = Pack_Pairs(half[0][i], half[1][i]);
        out.lo[i] = _mm256_unpacklo_epi8(parts, parts);
        out.hi[i] = _mm256_unpackhi_epi8(parts, parts);
    }
}

}  // namespace

namespace yuv_rows {

__attribute__((target("avx2"))) void Row_Pair_AVX2(const uint8_t* y_top, const uint8_t* y_bottom,
                                                   const uint8_t* u_row, const uint8_t* v_row,
                                                   int32_t x, int32_t end, uint8_t* out_top,
                                                   uint8_t* out_bottom) {
    Pair_Lead_In(y_top, y_bottom, u_row, v_row, x, end, out_top, out_bottom);
    const Interleave_Tables t = Load_Interleave_Tables();
    const Avx2_Factors k = Load_Avx2_Factors();
    for (; x + 64 <= end; x += 64, out_top += 192, out_bottom += 192) {
        Chroma_Parts c;
        Chroma_Parts_64(u_row + (x >> 1), v_row + (x >> 1), k, c);
        const __m256i* lo = c.lo;
        const __m256i* hi = c.hi;
        Store_32(y_top + x, lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], t, out_top);
        Store_32(y_top + x + 32, hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], t, out_top + 96);
        Store_32(y_bottom + x, lo[0], lo[1], lo[2], lo[3], lo[4], lo[5], t, out_bottom);
        Store_32(y_bottom + x + 32, hi[0], hi[1], hi[2], hi[3], hi[4], hi[5], t, out_bottom + 96);
    }
    Row_AVX2(y_top, u_row, v_row, x, end, out_top);
    Row_AVX2(y_bottom, u_row, v_row, x, end, out_bottom);
}

}  // namespace yuv_rows

namespace {

// The 512-bit path (yuv_to_rgb_avx512.cpp) runs only where AVX-512 comes with
// VBMI's byte permutes: those processors (Ice Lake and Zen 4 on) lower their
// clock little or not at all for 512-bit integer work, and the decode
// benchmark showed the decode after each conversion no slower with it.
struct Cpu_Features {
    bool ssse3 = __builtin_cpu_supports("ssse3");
    bool avx2 = __builtin_cpu_supports("avx2");
    bool avx512 = __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512bw");
};

#endif

using Row_Function = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                              uint8_t*);

void Convert_Rows(Row_Function row, const YUV420_Planes& p, int32_t x0, int32_t y0, int32_t columns,
                  int32_t rows, uint8_t* dst, int32_t dst_stride) {
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t py = y0 + r;
        row(p.y + static_cast<intptr_t>(py) * p.y_stride,
            p.u + static_cast<intptr_t>(py >> 1) * p.uv_stride,
            p.v + static_cast<intptr_t>(py >> 1) * p.uv_stride, x0, x0 + columns,
            dst + static_cast<intptr_t>(r) * dst_stride);
    }
}

#ifdef VISTREL_YUV_SSSE3
// Starts loading picture rows py and py + 1 and their chroma row, columns
// [x0, x0 + columns), one request per cache line.
void Prefetch_Pair(const YUV420_Planes& p, int32_t x0, int32_t py, int32_t columns) {
    constexpr int32_t kLine = 64;
    const uint8_t* top = p.y + static_cast<intptr_t>(py) * p.y_stride + x0;
    const uint8_t* bottom = top + p.y_stride;
    const intptr_t chroma = static_cast<intptr_t>(py >> 1) * p.uv_stride + (x0 >> 1);
    for (int32_t i = 0; i < columns; i += kLine) {
        __builtin_prefetch(top + i);
        __builtin_prefetch(bottom + i);
    }
    for (int32_t i = 0; i < (columns + 1) / 2; i += kLine) {
        __builtin_prefetch(p.u + chroma + i);
        __builtin_prefetch(p.v + chroma + i);
    }
}

using Row_Pair_Function = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, const uint8_t*,
                                   int32_t, int32_t, uint8_t*, uint8_t*);

// Rows in pairs that share a chroma row (a first row of an odd start and a
// last row left over go alone).
template <Row_Pair_Function kPair>
void Convert_Row_Pairs(const YUV420_Planes& p, int32_t x0, int32_t y0, int32_t columns,
                       int32_t rows, uint8_t* dst, int32_t dst_stride) {
    int32_t r = 0;
    const auto y_row = [&](int32_t py) { return p.y + static_cast<intptr_t>(py) * p.y_stride; };
    const auto u_row = [&](int32_t py) {
        return p.u + static_cast<intptr_t>(py >> 1) * p.uv_stride;
    };
    const auto v_row = [&](int32_t py) {
        return p.v + static_cast<intptr_t>(py >> 1) * p.uv_stride;
    };
    const auto out = [&](int32_t row) { return dst + static_cast<intptr_t>(row) * dst_stride; };
    if ((y0 & 1) != 0) {
        Row_AVX2(y_row(y0), u_row(y0), v_row(y0), x0, x0 + columns, out(0));
        r = 1;
    }
    for (; r + 1 < rows; r += 2) {
        const int32_t py = y0 + r;
        // The decoder's picture is mostly out of the nearest caches by now:
        // ask for the pair after next while this one is converted.
        if (r + 5 < rows) Prefetch_Pair(p, x0, py + 4, columns);
        kPair(y_row(py), y_row(py + 1), u_row(py), v_row(py), x0, x0 + columns, out(r), out(r + 1));
    }
    if (r < rows) {
        Row_AVX2(y_row(y0 + r), u_row(y0 + r), v_row(y0 + r), x0, x0 + columns, out(r));
    }
}
#endif

template <Row_Function kRow>
void Convert_Each_Row(const YUV420_Planes& p, int32_t x0, int32_t y0, int32_t columns, int32_t rows,
                      uint8_t* dst, int32_t dst_stride) {
    Convert_Rows(kRow, p, x0, y0, columns, rows, dst, dst_stride);
}

using Block_Function = void (*)(const YUV420_Planes&, int32_t, int32_t, int32_t, int32_t, uint8_t*,
                                int32_t);

// The converters this processor runs, fastest first, chosen once.
struct Converters {
    Block_Function list[4] = {};  // AVX-512, AVX2, SSSE3, the formula
    int32_t count = 0;
    Converters() {
#ifdef VISTREL_YUV_SSSE3
        const Cpu_Features cpu;
        if (cpu.avx512) list[count++] = Convert_Row_Pairs<yuv_rows::Row_Pair_AVX512>;
        if (cpu.avx2) list[count++] = Convert_Row_Pairs<yuv_rows::Row_Pair_AVX2>;
        if (cpu.ssse3) list[count++] = Convert_Each_Row<Row_SSSE3>;
#endif
        list[count++] = Convert_Each_Row<Row_Reference>;
    }
};

const Converters& Available() {
    static const Converters converters;
    return converters;
}

}  // namespace

void YUV420_To_RGB24(const YUV420_Planes& picture, int32_t x0, int32_t y0, int32_t columns,
                     int32_t rows, uint8_t* dst, int32_t dst_stride) {
    YUV420_To_RGB24_With(0, picture, x0, y0, columns, rows, dst, dst_stride);
}

int32_t YUV420_Converter_Count() {
    return Available().count;
}

void YUV420_To_RGB24_With(int32_t converter, const YUV420_Planes& picture, int32_t x0, int32_t y0,
                          int32_t columns, int32_t rows, uint8_t* dst, int32_t dst_stride) {
    if (columns <= 0 || rows <= 0 || converter < 0 || converter >= Available().count) return;
    Available().list[converter](picture, x0, y0, columns, rows, dst, dst_stride);
}

void YUV420_To_RGB24_Reference(const YUV420_Planes& picture, int32_t x0, int32_t y0,
                               int32_t columns, int32_t rows, uint8_t* dst, int32_t dst_stride) {
    if (columns <= 0 || rows <= 0) return;
    Convert_Rows(Row_Reference, picture, x0, y0, columns, rows, dst, dst_stride);
}

}  // namespace vistrel
