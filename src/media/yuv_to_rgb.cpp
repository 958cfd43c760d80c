#include "media/yuv_to_rgb.h"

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

#ifdef VISTREL_YUV_SSSE3

// 16 pixels per step: the three chroma terms for 8 chroma pairs in 16-bit
// lanes (each exact: 292 V and 516 U as a high multiply of V << 8, and
// 149 V + 101 U stays below 65,536), Y added with a saturating pack as the
// clamp, then R, G and B interleaved by byte shuffles.
__attribute__((target("ssse3"))) void Row_SSSE3(const uint8_t* y_row, const uint8_t* u_row,
                                                const uint8_t* v_row, int32_t x, int32_t end,
                                                uint8_t* out) {
    if ((x & 1) != 0 && x < end) {
        YUV_To_RGB_Pixel(y_row[x], u_row[x >> 1], v_row[x >> 1], out);
        ++x;
        out += 3;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i k292 = _mm_set1_epi16(292);
    const __m128i k516 = _mm_set1_epi16(516);
    const __m128i k149 = _mm_set1_epi16(149);
    const __m128i k101 = _mm_set1_epi16(101);
    const __m128i k146 = _mm_set1_epi16(146);
    const __m128i k258 = _mm_set1_epi16(258);
    const __m128i k125 = _mm_set1_epi16(125);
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
        const __m128i rv = _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(v, 8), k292), k146);
        const __m128i bu = _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(u, 8), k516), k258);
        const __m128i guv = _mm_sub_epi16(
            k125,
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, k149), _mm_mullo_epi16(u, k101)), 8));
        const __m128i y_lo = _mm_unpacklo_epi8(yv, zero);
        const __m128i y_hi = _mm_unpackhi_epi8(yv, zero);
        const __m128i r = _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(rv, rv)),
                                           _mm_add_epi16(y_hi, _mm_unpackhi_epi16(rv, rv)));
        const __m128i g = _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(guv, guv)),
                                           _mm_add_epi16(y_hi, _mm_unpackhi_epi16(guv, guv)));
        const __m128i b = _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(bu, bu)),
                                           _mm_add_epi16(y_hi, _mm_unpackhi_epi16(bu, bu)));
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

// The same 32 pixels at a time: each 128-bit lane does what one SSSE3 step
// does (lane 0 pixels 0-15, lane 1 pixels 16-31); the lanes' 48-byte results
// are then put in order. The rest of the row goes to the SSSE3 step.
__attribute__((target("avx2"))) void Row_AVX2(const uint8_t* y_row, const uint8_t* u_row,
                                              const uint8_t* v_row, int32_t x, int32_t end,
                                              uint8_t* out) {
    if ((x & 1) != 0 && x < end) {
        YUV_To_RGB_Pixel(y_row[x], u_row[x >> 1], v_row[x >> 1], out);
        ++x;
        out += 3;
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k292 = _mm256_set1_epi16(292);
    const __m256i k516 = _mm256_set1_epi16(516);
    const __m256i k149 = _mm256_set1_epi16(149);
    const __m256i k101 = _mm256_set1_epi16(101);
    const __m256i k146 = _mm256_set1_epi16(146);
    const __m256i k258 = _mm256_set1_epi16(258);
    const __m256i k125 = _mm256_set1_epi16(125);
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
        const __m256i rv =
            _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), k292), k146);
        const __m256i bu =
            _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(u, 8), k516), k258);
        const __m256i guv = _mm256_sub_epi16(
            k125,
            _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(v, k149), _mm256_mullo_epi16(u, k101)), 8));
        const __m256i y_lo = _mm256_unpacklo_epi8(yv, zero);
        const __m256i y_hi = _mm256_unpackhi_epi8(yv, zero);
        const __m256i r =
            _mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(rv, rv)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(rv, rv)));
        const __m256i g =
            _mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(guv, guv)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(guv, guv)));
        const __m256i b =
            _mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(bu, bu)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(bu, bu)));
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

// Which row converter this processor runs, chosen once. There is no 512-bit
// path on purpose: its multiplies lower the core's clock for a while, and the
// decoder that runs right after each conversion lost more than the
// conversion gained (measured by the decode benchmark).
struct Cpu_Paths {
    bool ssse3 = __builtin_cpu_supports("ssse3");
    bool avx2 = __builtin_cpu_supports("avx2");
};

const Cpu_Paths& Paths() {
    static const Cpu_Paths paths;
    return paths;
}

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

}  // namespace

void YUV420_To_RGB24(const YUV420_Planes& picture, int32_t x0, int32_t y0, int32_t columns,
                     int32_t rows, uint8_t* dst, int32_t dst_stride) {
    if (columns <= 0 || rows <= 0) return;
#ifdef VISTREL_YUV_SSSE3
    if (Paths().avx2) {
        Convert_Rows(Row_AVX2, picture, x0, y0, columns, rows, dst, dst_stride);
        return;
    }
    if (Paths().ssse3) {
        Convert_Rows(Row_SSSE3, picture, x0, y0, columns, rows, dst, dst_stride);
        return;
    }
#endif
    Convert_Rows(Row_Reference, picture, x0, y0, columns, rows, dst, dst_stride);
}

void YUV420_To_RGB24_Reference(const YUV420_Planes& picture, int32_t x0, int32_t y0,
                               int32_t columns, int32_t rows, uint8_t* dst, int32_t dst_stride) {
    if (columns <= 0 || rows <= 0) return;
    Convert_Rows(Row_Reference, picture, x0, y0, columns, rows, dst, dst_stride);
}

}  // namespace vistrel
