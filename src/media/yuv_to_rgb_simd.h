// The colour formula on vectors, shared by the 24-bit and the 32-bit row
// converters: R, G and B of 16 (SSSE3) or 32 (AVX2, lane by lane) pixels from
// their Y bytes and the chroma of their 8 or 16 pixel pairs, widened to 16-bit
// lanes. Each term is exact in 16 bits: 292 V and 516 U as a high multiply of
// V << 8, and 149 V + 101 U stays below 65,536; Y is added with a saturating
// pack as the clamp. How the three planes are interleaved is the caller's.
#pragma once

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "core/yuv_terms.h"

namespace vistrel::yuv_simd {

struct Planes128 {
    __m128i r, g, b;
};

__attribute__((target("ssse3"))) inline Planes128 RGB_Planes_SSSE3(__m128i yv, __m128i u,
                                                                   __m128i v) {
    const __m128i zero = _mm_setzero_si128();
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
    const __m128i y_lo = _mm_unpacklo_epi8(yv, zero);
    const __m128i y_hi = _mm_unpackhi_epi8(yv, zero);
    return {_mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(rv, rv)),
                             _mm_add_epi16(y_hi, _mm_unpackhi_epi16(rv, rv))),
            _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(guv, guv)),
                             _mm_add_epi16(y_hi, _mm_unpackhi_epi16(guv, guv))),
            _mm_packus_epi16(_mm_add_epi16(y_lo, _mm_unpacklo_epi16(bu, bu)),
                             _mm_add_epi16(y_hi, _mm_unpackhi_epi16(bu, bu)))};
}

// The formula's factors and offsets in every 16-bit lane.
struct Avx2_Factors {
    __m256i k292, k516, k149, k101, k146, k258, k125;
};

__attribute__((target("avx2"))) inline Avx2_Factors Load_Avx2_Factors() {
    return {_mm256_set1_epi16(kYuvRvFactor), _mm256_set1_epi16(kYuvBuFactor),
            _mm256_set1_epi16(kYuvGvFactor), _mm256_set1_epi16(kYuvGuFactor),
            _mm256_set1_epi16(kYuvROffset),  _mm256_set1_epi16(kYuvBOffset),
            _mm256_set1_epi16(kYuvGOffset)};
}

struct Planes256 {
    __m256i r, g, b;
};

// The unpacks work within each 128-bit lane: lane 0 holds pixels 0-15, lane 1
// pixels 16-31, which is what chroma widened in order gives.
__attribute__((target("avx2"))) inline Planes256 RGB_Planes_AVX2(__m256i yv, __m256i u, __m256i v,
                                                                 const Avx2_Factors& k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i rv =
        _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(v, 8), k.k292), k.k146);
    const __m256i bu =
        _mm256_sub_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(u, 8), k.k516), k.k258);
    const __m256i guv = _mm256_sub_epi16(
        k.k125,
        _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(v, k.k149), _mm256_mullo_epi16(u, k.k101)), 8));
    const __m256i y_lo = _mm256_unpacklo_epi8(yv, zero);
    const __m256i y_hi = _mm256_unpackhi_epi8(yv, zero);
    return {_mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(rv, rv)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(rv, rv))),
            _mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(guv, guv)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(guv, guv))),
            _mm256_packus_epi16(_mm256_add_epi16(y_lo, _mm256_unpacklo_epi16(bu, bu)),
                                _mm256_add_epi16(y_hi, _mm256_unpackhi_epi16(bu, bu)))};
}

}  // namespace vistrel::yuv_simd

#endif
