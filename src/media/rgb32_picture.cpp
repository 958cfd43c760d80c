#include "media/rgb32_picture.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VISTREL_RGB32_SSSE3 1
#endif

namespace vistrel {

namespace {

inline uint32_t Pixel(const uint8_t* p) {
    return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

void Row_Scalar(const uint8_t* rgb, uint32_t* out, int from, int width) {
    for (int x = from; x < width; ++x) out[x] = Pixel(rgb + 3 * x);
}

#ifdef VISTREL_RGB32_SSSE3

// 16 pixels a step: four byte shuffles of 12 source bytes each into
// B, G, R, 0 order, then the opaque alpha byte. The last source load of a
// step ends 48 bytes in, so a step never reads past the row's pixels.
__attribute__((target("ssse3"))) void Row_SSSE3(const uint8_t* rgb, uint32_t* out, int width) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint8_t* p = rgb + 3 * x;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));       // 0..15
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));  // 16..31
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));  // 32..47
        const __m128i p0 = a;                          // pixels 0-3 at bytes 0..11
        const __m128i p1 = _mm_alignr_epi8(b, a, 12);  // pixels 4-7 from byte 12
        const __m128i p2 = _mm_alignr_epi8(c, b, 8);   // pixels 8-11 from byte 24
        const __m128i p3 = _mm_srli_si128(c, 4);       // pixels 12-15 from byte 36
        __m128i* o = reinterpret_cast<__m128i*>(out + x);
        _mm_storeu_si128(o + 0, _mm_or_si128(_mm_shuffle_epi8(p0, order), alpha));
        _mm_storeu_si128(o + 1, _mm_or_si128(_mm_shuffle_epi8(p1, order), alpha));
        _mm_storeu_si128(o + 2, _mm_or_si128(_mm_shuffle_epi8(p2, order), alpha));
        _mm_storeu_si128(o + 3, _mm_or_si128(_mm_shuffle_epi8(p3, order), alpha));
    }
    Row_Scalar(rgb, out, x, width);
}

#endif

using Row_Function = void (*)(const uint8_t*, uint32_t*, int);

void Row_All_Scalar(const uint8_t* rgb, uint32_t* out, int width) {
    Row_Scalar(rgb, out, 0, width);
}

// The converter this processor runs, chosen once.
Row_Function Pick_Row() {
#ifdef VISTREL_RGB32_SSSE3
    if (__builtin_cpu_supports("ssse3")) return Row_SSSE3;
#endif
    return Row_All_Scalar;
}

}  // namespace

void Rgb24_To_Rgb32(const uint8_t* rgb, size_t rgb_stride, uint32_t* out, size_t out_stride_px,
                    int width, int height) {
    if (rgb == nullptr || out == nullptr || width <= 0 || height <= 0) return;
    static const Row_Function row = Pick_Row();
    for (int y = 0; y < height; ++y) {
        row(rgb + rgb_stride * static_cast<size_t>(y), out + out_stride_px * static_cast<size_t>(y),
            width);
    }
}

}  // namespace vistrel
