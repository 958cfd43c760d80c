/*
 * Converts a block of a 4:2:0 picture row by row into 32-bit pixels, using a row routine picked
 * from a table built once from what the processor supports. The routines form a chain: the AVX2
 * one hands the columns it cannot fill a step with to the SSSE3 one, which hands its own rest to
 * the per-pixel formula. Any block width therefore works with any routine.
 */
#include "media/yuv_to_rgb32.h"

#include "media/yuv_to_rgb_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Guards both the vector routines and their entries in the table, so on other processors the
// formula is the only converter.
#define VISTREL_YUV32_SSSE3 1
#endif

namespace vistrel {

namespace {

inline uint32_t Pixel_Of(int32_t y, int32_t u, int32_t v) {
    const YUV_Chroma_Terms t = YUV_Terms(u, v);
    return Rgb32_Pixel(Clamp_Byte(y + t.rv), Clamp_Byte(y + t.guv), Clamp_Byte(y + t.bu));
}

// Columns [x, end) of one picture row by the formula, written from `out` on.
void Row_Reference(const uint8_t* y_row, const uint8_t* u_row, const uint8_t* v_row, int32_t x,
                   int32_t end, uint32_t* out) {
    // Columns 6 and 7 both read chroma byte 3. With x at or past `end` nothing is written, so
    // callers may pass an empty rest.
    for (; x < end; ++x) *out++ = Pixel_Of(y_row[x], u_row[x >> 1], v_row[x >> 1]);
}

#ifdef VISTREL_YUV32_SSSE3

// 16 pixels per step, the terms computed as in the 24-bit SSSE3 path (each
// exact in 16-bit lanes); then B with G and R with an opaque alpha are
// interleaved by byte and word unpacks into four vectors of four pixels.
__attribute__((target("ssse3"))) void Row_SSSE3(const uint8_t* y_row, const uint8_t* u_row,
                                                const uint8_t* v_row, int32_t x, int32_t end,
                                                uint32_t* out) {
    // The vector step spreads each chroma byte over two neighbouring pixels, so it must start on
    // an even column. From x = 5, pixel 5 takes chroma byte 2 here and the loop starts at column 6
    // with byte 3.
    if ((x & 1) != 0 && x < end) {
        *out++ = Pixel_Of(y_row[x], u_row[x >> 1], v_row[x >> 1]);
        ++x;
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi8(-1);
    // A step runs only when all 16 columns fit, so it reads and writes nothing past `end`. From 6
    // to 45 it runs at 6 and 22, leaving columns 38 to 44.
    for (; x + 16 <= end; x += 16, out += 16) {
        const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y_row + x));
        const __m128i u = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u_row + (x >> 1))), zero);
        const __m128i v = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v_row + (x >> 1))), zero);
        const auto [r, g, b] = yuv_simd::RGB_Planes_SSSE3(yv, u, v);
        // Memory order is b0 g0 b1 g1 here and r0 FF r1 FF in `ra_lo`; interleaving those as
        // 16-bit units gives b0 g0 r0 FF, the word 0xFFRRGGBB.
        const __m128i bg_lo = _mm_unpacklo_epi8(b, g);
        const __m128i bg_hi = _mm_unpackhi_epi8(b, g);
        const __m128i ra_lo = _mm_unpacklo_epi8(r, alpha);
        const __m128i ra_hi = _mm_unpackhi_epi8(r, alpha);
        __m128i* o = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(o + 0, _mm_unpacklo_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(bg_lo, ra_lo));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(bg_hi, ra_hi));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(bg_hi, ra_hi));
    }
    Row_Reference(y_row, u_row, v_row, x, end, out);
}

// The same 32 pixels at a time. The unpacks work within each 128-bit lane
// (lane 0 pixels 0-15, lane 1 pixels 16-31), which is what the chroma terms
// widened in order give; the four results are put in order by lane moves.
__attribute__((target("avx2"))) void Row_AVX2(const uint8_t* y_row, const uint8_t* u_row,
                                              const uint8_t* v_row, int32_t x, int32_t end,
                                              uint32_t* out) {
    if ((x & 1) != 0 && x < end) {
        *out++ = Pixel_Of(y_row[x], u_row[x >> 1], v_row[x >> 1]);
        ++x;
    }
    const __m256i alpha = _mm256_set1_epi8(-1);
    const yuv_simd::Avx2_Factors k = yuv_simd::Load_Avx2_Factors();
    for (; x + 32 <= end; x += 32, out += 32) {
        const __m256i yv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y_row + x));
        const __m256i u = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(u_row + (x >> 1))));
        const __m256i v = _mm256_cvtepu8_epi16(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(v_row + (x >> 1))));
        const auto [r, g, b] = yuv_simd::RGB_Planes_AVX2(yv, u, v, k);
        const __m256i bg_lo = _mm256_unpacklo_epi8(b, g);
        const __m256i bg_hi = _mm256_unpackhi_epi8(b, g);
        const __m256i ra_lo = _mm256_unpacklo_epi8(r, alpha);
        const __m256i ra_hi = _mm256_unpackhi_epi8(r, alpha);
        const __m256i p0 = _mm256_unpacklo_epi16(bg_lo, ra_lo);  // pixels 0-3, 16-19
        const __m256i p1 = _mm256_unpackhi_epi16(bg_lo, ra_lo);  // 4-7, 20-23
        const __m256i p2 = _mm256_unpacklo_epi16(bg_hi, ra_hi);  // 8-11, 24-27
        const __m256i p3 = _mm256_unpackhi_epi16(bg_hi, ra_hi);  // 12-15, 28-31
        __m256i* o = reinterpret_cast<__m256i*>(out);
        // 0x20 joins the low lanes of its two inputs and 0x31 the high lanes, so the stores hold
        // pixels 0-7, 8-15, 16-23 and 24-31.
        _mm256_storeu_si256(o + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
        _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
        _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
        _mm256_storeu_si256(o + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
    }
    // At most 31 columns remain, starting on an even one: up to one 16-pixel step, then the
    // formula.
    Row_SSSE3(y_row, u_row, v_row, x, end, out);
}

#endif

using Row_Function = void (*)(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, int32_t,
                              uint32_t*);

// Filled without gaps, so an index means a rank, not a fixed routine: with SSSE3 but no AVX2,
// entry 0 is Row_SSSE3, entry 1 the formula and `count` is 2.
struct Converters {
    Row_Function list[3] = {};  // AVX2, SSSE3, the formula
    int32_t count = 0;
    Converters() {
#ifdef VISTREL_YUV32_SSSE3
        // The target attributes compile these routines whatever the build's baseline, so the
        // processor must be asked before one is called.
        if (__builtin_cpu_supports("avx2")) list[count++] = Row_AVX2;
        if (__builtin_cpu_supports("ssse3")) list[count++] = Row_SSSE3;
#endif
        // Added unconditionally, so `count` is at least 1 and converter 0 always exists.
        list[count++] = Row_Reference;
    }
};

const Converters& Available() {
    // Built on the first call, with initialisation that is thread-safe in C++, and constant
    // afterwards.
    static const Converters converters;
    return converters;
}

}  // namespace

void YUV420_To_RGB32(const YUV420_Planes& picture, int32_t x0, int32_t y0, int32_t columns,
                     int32_t rows, uint32_t* dst, size_t dst_stride_px) {
    YUV420_To_RGB32_With(0, picture, x0, y0, columns, rows, dst, dst_stride_px);
}

int32_t YUV420_RGB32_Converter_Count() {
    return Available().count;
}

void YUV420_To_RGB32_With(int32_t converter, const YUV420_Planes& p, int32_t x0, int32_t y0,
                          int32_t columns, int32_t rows, uint32_t* dst, size_t dst_stride_px) {
    // An empty block or an unknown index leaves `dst` untouched.
    if (columns <= 0 || rows <= 0 || converter < 0 || converter >= Available().count) return;
    const Row_Function row = Available().list[converter];
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t py = y0 + r;
        const uint8_t* y_row = p.y + static_cast<intptr_t>(py) * p.y_stride;
        // The chroma row follows from the picture row, not the block row, so an odd y0 works: with
        // y0 = 5, the first two rows use chroma rows 2 and 3.
        const uint8_t* u_row = p.u + static_cast<intptr_t>(py >> 1) * p.uv_stride;
        const uint8_t* v_row = p.v + static_cast<intptr_t>(py >> 1) * p.uv_stride;
        // Source columns count from the picture's left edge, while the output pointer is already
        // at the block's first pixel.
        row(y_row, u_row, v_row, x0, x0 + columns, dst + static_cast<size_t>(r) * dst_stride_px);
    }
}

}  // namespace vistrel
