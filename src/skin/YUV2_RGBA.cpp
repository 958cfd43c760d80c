#include "skin/YUV2_RGBA.h"

#include <cstring>

#include "core/bytes.h"
#include "core/yuv_terms.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define VISTREL_RGBA_SSE2 1
#endif

namespace vistrel {

namespace {

constexpr uint16_t kTransparent = 0xFFFF;
constexpr uint16_t kNeutral = 0x8080;

// Channel values before clamping lie in [-258, 511]. Faded a = 25 l percent
// toward white (l = 0..4), a value v becomes
//   (v (100 - a) + 255 a) / 100 = (v (4 - l) + 255 l) / 4,
// clamped to a byte; a negative sum clamps to 0 whichever way it rounds.
// The table holds that byte for every v and l.
constexpr int kFadeBias = 512;
constexpr int kFadeSpan = 1024;
constexpr int kFadeLevels = 5;

struct Fade_Table {
    uint8_t level[kFadeLevels][kFadeSpan];
};

constexpr Fade_Table Make_Fade_Table() {
    Fade_Table t{};
    for (int l = 0; l < kFadeLevels; ++l) {
        for (int i = 0; i < kFadeSpan; ++i) {
            const int32_t v = i - kFadeBias;
            t.level[l][i] = Clamp_Byte(l == 0 ? v : (v * (100 - 25 * l) + 255 * 25 * l) / 100);
        }
    }
    return t;
}

constexpr Fade_Table kFade = Make_Fade_Table();

inline uint32_t Fade_Pixel(const uint8_t* f, int32_t y, int32_t rv, int32_t gv, int32_t bu) {
    return uint32_t{f[y + rv]} | (uint32_t{f[y + gv]} << 8) | (uint32_t{f[y + bu]} << 16) |
           0xFF000000u;
}

// Both pixels of the macropixel at `m`: even into out[0], odd into out[1].
inline void Convert_Pair(const uint8_t* m, uint32_t out[2]) {
    uint16_t even = get_u16le(m);
    uint16_t odd = get_u16le(m + 2);
    const int level = even == kTransparent ? 4 : (even >> 8) & 3;
    if (even == kTransparent) even = kNeutral;
    if (odd == kTransparent) odd = kNeutral;
    const YUV_Chroma_Terms t = YUV_Terms(even >> 8, odd >> 8);
    const uint8_t* f = kFade.level[level];
    out[0] = Fade_Pixel(f, even & 0xFF, kFadeBias + t.rv, kFadeBias + t.guv, kFadeBias + t.bu);
    out[1] = Fade_Pixel(f, odd & 0xFF, kFadeBias + t.rv, kFadeBias + t.guv, kFadeBias + t.bu);
}

#ifdef VISTREL_RGBA_SSE2

// The even lanes of `x` (16-bit lanes 0, 2, 4, 6) copied into the odd lanes.
inline __m128i Even_Lanes_Doubled(__m128i x) {
    const __m128i low = _mm_set1_epi32(0x0000FFFF);
    return _mm_or_si128(_mm_and_si128(x, low), _mm_slli_epi32(x, 16));
}

// The odd lanes copied into the even lanes.
inline __m128i Odd_Lanes_Doubled(__m128i x) {
    const __m128i low = _mm_set1_epi32(0x0000FFFF);
    return _mm_or_si128(_mm_srli_epi32(x, 16), _mm_andnot_si128(low, x));
}

// Four macropixels (eight 16-bit units) into eight pixels, 32 bytes. Every
// step is exact in 16-bit lanes: the chroma terms as in the decoded-picture
// converter (292 V and 516 U as high multiplies of V << 8 and U << 8;
// 149 V + 101 U below 65,536), the fade as (v (4 - l) + 255 l) >> 2 within
// [-1032, 2044], and the clamp as the saturating pack.
inline void Convert_Four(const uint8_t* m, uint8_t* out, bool swapped) {
    __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    const __m128i transparent = _mm_cmpeq_epi16(units, _mm_set1_epi16(-1));
    units =
        _mm_or_si128(_mm_andnot_si128(transparent, units),
                     _mm_and_si128(transparent, _mm_set1_epi16(static_cast<int16_t>(kNeutral))));
    const __m128i y = _mm_and_si128(units, _mm_set1_epi16(0xFF));
    const __m128i chroma = _mm_srli_epi16(units, 8);
    const __m128i u = Even_Lanes_Doubled(chroma);
    const __m128i v = Odd_Lanes_Doubled(chroma);
    const __m128i rv =
        _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(v, 8), _mm_set1_epi16(kYuvRvFactor)),
                      _mm_set1_epi16(kYuvROffset));
    const __m128i bu =
        _mm_sub_epi16(_mm_mulhi_epu16(_mm_slli_epi16(u, 8), _mm_set1_epi16(kYuvBuFactor)),
                      _mm_set1_epi16(kYuvBOffset));
    const __m128i guv = _mm_sub_epi16(
        _mm_set1_epi16(kYuvGOffset),
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(v, _mm_set1_epi16(kYuvGvFactor)),
                                     _mm_mullo_epi16(u, _mm_set1_epi16(kYuvGuFactor))),
                       8));
    __m128i r = _mm_add_epi16(y, rv);
    __m128i g = _mm_add_epi16(y, guv);
    __m128i b = _mm_add_epi16(y, bu);
    // A transparent even half left U at 0x80, whose low bits are 0.
    const __m128i level =
        _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(3)),
                     _mm_and_si128(Even_Lanes_Doubled(transparent), _mm_set1_epi16(4)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(level, _mm_setzero_si128())) != 0xFFFF) {
        const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(4), level);
        const __m128i white = _mm_mullo_epi16(level, _mm_set1_epi16(255));
        const auto fade = [&](__m128i x) {
            return _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(x, keep), white), 2);
        };
        r = fade(r);
        g = fade(g);
        b = fade(b);
    }
    const __m128i rb = _mm_packus_epi16(r, b);                    // R0-7, B0-7
    const __m128i ga = _mm_packus_epi16(g, _mm_set1_epi16(255));  // G0-7, 255
    const __m128i rg = _mm_unpacklo_epi8(rb, ga);                 // R G pairs
    const __m128i ba = _mm_unpackhi_epi8(rb, ga);                 // B A pairs
    __m128i lo = _mm_unpacklo_epi16(rg, ba);                      // pixels 0-3
    __m128i hi = _mm_unpackhi_epi16(rg, ba);                      // pixels 4-7
    if (swapped) {
        lo = _mm_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1));
        hi = _mm_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
}

// The same 16 pixels at a time, each 128-bit lane doing what one step
// above does (lane 0 macropixels 0-3, lane 1 macropixels 4-7); the lanes'
// halves are put in pixel order on the way out.
__attribute__((target("avx2"))) inline __m256i Even_Lanes_Doubled_256(__m256i x) {
    const __m256i low = _mm256_set1_epi32(0x0000FFFF);
    return _mm256_or_si256(_mm256_and_si256(x, low), _mm256_slli_epi32(x, 16));
}

__attribute__((target("avx2"))) inline __m256i Odd_Lanes_Doubled_256(__m256i x) {
    const __m256i low = _mm256_set1_epi32(0x0000FFFF);
    return _mm256_or_si256(_mm256_srli_epi32(x, 16), _mm256_andnot_si256(low, x));
}

__attribute__((target("avx2"))) void Convert_Sixteen_Run(const uint8_t* m, size_t steps,
                                                         uint8_t* out, bool swapped) {
    for (size_t i = 0; i < steps; ++i, m += 32, out += 64) {
        __m256i units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m));
        // Panels are mostly flat colour: sixteen pixels equal to the sixteen
        // before give the same output, copied instead of worked out again.
        if (i > 0) {
            const __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m - 32));
            const __m256i differ = _mm256_xor_si256(units, before);
            if (_mm256_testz_si256(differ, differ)) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out - 64)));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out - 32)));
                continue;
            }
        }
        const __m256i transparent = _mm256_cmpeq_epi16(units, _mm256_set1_epi16(-1));
        units = _mm256_blendv_epi8(units, _mm256_set1_epi16(static_cast<int16_t>(kNeutral)),
                                   transparent);
        const __m256i y = _mm256_and_si256(units, _mm256_set1_epi16(0xFF));
        const __m256i chroma = _mm256_srli_epi16(units, 8);
        const __m256i u = Even_Lanes_Doubled_256(chroma);
        const __m256i v = Odd_Lanes_Doubled_256(chroma);
        const __m256i rv = _mm256_sub_epi16(
            _mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), _mm256_set1_epi16(kYuvRvFactor)),
            _mm256_set1_epi16(kYuvROffset));
        const __m256i bu = _mm256_sub_epi16(
            _mm256_mulhi_epu16(_mm256_slli_epi16(u, 8), _mm256_set1_epi16(kYuvBuFactor)),
            _mm256_set1_epi16(kYuvBOffset));
        const __m256i guv = _mm256_sub_epi16(
            _mm256_set1_epi16(kYuvGOffset),
            _mm256_srli_epi16(
                _mm256_add_epi16(_mm256_mullo_epi16(v, _mm256_set1_epi16(kYuvGvFactor)),
                                 _mm256_mullo_epi16(u, _mm256_set1_epi16(kYuvGuFactor))),
                8));
        __m256i r = _mm256_add_epi16(y, rv);
        __m256i g = _mm256_add_epi16(y, guv);
        __m256i b = _mm256_add_epi16(y, bu);
        const __m256i level = _mm256_or_si256(
            _mm256_and_si256(u, _mm256_set1_epi16(3)),
            _mm256_and_si256(Even_Lanes_Doubled_256(transparent), _mm256_set1_epi16(4)));
        if (!_mm256_testz_si256(level, level)) {
            const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(4), level);
            const __m256i white = _mm256_mullo_epi16(level, _mm256_set1_epi16(255));
            r = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(r, keep), white), 2);
            g = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(g, keep), white), 2);
            b = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(b, keep), white), 2);
        }
        const __m256i rb = _mm256_packus_epi16(r, b);
        const __m256i ga = _mm256_packus_epi16(g, _mm256_set1_epi16(255));
        const __m256i rg = _mm256_unpacklo_epi8(rb, ga);
        const __m256i ba = _mm256_unpackhi_epi8(rb, ga);
        __m256i lo = _mm256_unpacklo_epi16(rg, ba);  // pixels 0-3 | 8-11
        __m256i hi = _mm256_unpackhi_epi16(rg, ba);  // pixels 4-7 | 12-15
        if (swapped) {
            lo = _mm256_shuffle_epi32(lo, _MM_SHUFFLE(2, 3, 0, 1));
            hi = _mm256_shuffle_epi32(hi, _MM_SHUFFLE(2, 3, 0, 1));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
}

bool Has_Avx2() {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

#endif

}  // namespace

void Macropixel_Half_To_RGBA(const uint8_t* m, bool odd, uint8_t* out) {
    uint32_t pair[2];
    Convert_Pair(m, pair);
    put_u32le(out, pair[odd ? 1 : 0]);
}

void Macropixels_To_RGBA_Scalar(const uint8_t* m, size_t pairs, uint8_t* out, bool swapped) {
    const int first = swapped ? 1 : 0;
    // Panels are mostly flat colour: a macropixel equal to the one before
    // reuses its two output pixels.
    uint32_t word = 0;
    uint32_t pair[2] = {};
    for (size_t i = 0; i < pairs; ++i, m += 4, out += 8) {
        if (i == 0 || get_u32le(m) != word) {
            word = get_u32le(m);
            Convert_Pair(m, pair);
        }
        put_u32le(out, pair[first]);
        put_u32le(out + 4, pair[1 - first]);
    }
}

void Macropixels_To_RGBA(const uint8_t* m, size_t pairs, uint8_t* out, bool swapped) {
#ifdef VISTREL_RGBA_SSE2
    if (pairs >= 8 && Has_Avx2()) {
        const size_t steps = pairs / 8;
        Convert_Sixteen_Run(m, steps, out, swapped);
        m += steps * 32;
        out += steps * 64;
        pairs -= steps * 8;
    }
    for (; pairs >= 4; pairs -= 4, m += 16, out += 32) Convert_Four(m, out, swapped);
#endif
    Macropixels_To_RGBA_Scalar(m, pairs, out, swapped);
}

}  // namespace vistrel
