// The colour conversion with 512-bit vectors and VBMI's byte permutes: the
// AVX2 path's arithmetic on twice the pixels, and an R, G, B interleave of two
// operations per output vector, where AVX2 needs five per 128-bit lane.
#include "media/yuv_to_rgb_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "core/yuv_terms.h"

#define VISTREL_AVX512_TARGET __attribute__((target("avx2,avx512f,avx512bw,avx512vbmi")))

namespace vistrel::yuv_rows {

namespace {

// Output vector k (bytes 64k to 64k + 63 of 64 pixels) holds component
// (64k + j) % 3 of pixel (64k + j) / 3 at byte j: one permute across R
// (indices 0-63) and G (64-127) places its R and G bytes, and a permute of B
// under a mask then places its B bytes.
struct Interleave_Bytes {
    int8_t rg[3][64] = {};
    int8_t b[3][64] = {};
    uint64_t b_mask[3] = {};
};

constexpr Interleave_Bytes Make_Interleave_Bytes() {
    Interleave_Bytes t;
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 64; ++j) {
            const int pixel = (64 * k + j) / 3;
            const int component = (64 * k + j) % 3;
            t.rg[k][j] = static_cast<int8_t>(component == 1 ? 64 + pixel : pixel);
            t.b[k][j] = static_cast<int8_t>(pixel);
            if (component == 2) t.b_mask[k] |= uint64_t{1} << j;
        }
    }
    return t;
}

alignas(64) constexpr Interleave_Bytes kInterleave = Make_Interleave_Bytes();

struct Interleave_Tables {
    __m512i rg[3], b[3];
    __mmask64 b_mask[3];
};

VISTREL_AVX512_TARGET inline Interleave_Tables Load_Interleave_Tables() {
    Interleave_Tables t;
    for (int k = 0; k < 3; ++k) {
        t.rg[k] = _mm512_load_si512(kInterleave.rg[k]);
        t.b[k] = _mm512_load_si512(kInterleave.b[k]);
        t.b_mask[k] = kInterleave.b_mask[k];
    }
    return t;
}

// The formula's factors and offsets in every 16-bit lane.
struct Factors {
    __m512i k292, k516, k149, k101, k146, k258, k125;
};

VISTREL_AVX512_TARGET inline Factors Load_Factors() {
    return {_mm512_set1_epi16(kYuvRvFactor), _mm512_set1_epi16(kYuvBuFactor),
            _mm512_set1_epi16(kYuvGvFactor), _mm512_set1_epi16(kYuvGuFactor),
            _mm512_set1_epi16(kYuvROffset),  _mm512_set1_epi16(kYuvBOffset),
            _mm512_set1_epi16(kYuvGOffset)};
}

// The adding and subtracting parts (r_add, r_sub, g_add, g_sub, b_add, b_sub)
// of `halves` x 32 chroma pairs (1 or 2), each byte doubled for the pair's two
// pixels: `lo` holds pixels 0-63 in order, `hi` pixels 64-127 (with one half,
// nothing of use). As in the AVX2 path, the clamp is
//   clamp(Y + t) = (Y +sat max(t, 0)) -sat max(-t, 0).
struct Chroma_Parts {
    __m512i lo[6], hi[6];
};

VISTREL_AVX512_TARGET inline void Chroma_Parts_128(const uint8_t* u, const uint8_t* v,
                                                   const Factors& k, int halves,
                                                   Chroma_Parts& out) {
    __m512i half[2][6];
    for (int h = 0; h < halves; ++h) {
        const __m512i uw =
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(u + 32 * h)));
        const __m512i vw =
            _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + 32 * h)));
        // (292 V) >> 8 and (516 U) >> 8 exactly, as high halves of V << 8 and
        // U << 8 times the factor; 149 V + 101 U stays below 65,536.
        const __m512i rv = _mm512_mulhi_epu16(_mm512_slli_epi16(vw, 8), k.k292);
        const __m512i bu = _mm512_mulhi_epu16(_mm512_slli_epi16(uw, 8), k.k516);
        const __m512i guv = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_mullo_epi16(vw, k.k149), _mm512_mullo_epi16(uw, k.k101)), 8);
        half[h][0] = _mm512_sub_epi16(rv, k.k146);
        half[h][1] = _mm512_sub_epi16(k.k146, rv);
        half[h][2] = _mm512_sub_epi16(k.k125, guv);
        half[h][3] = _mm512_sub_epi16(guv, k.k125);
        half[h][4] = _mm512_sub_epi16(bu, k.k258);
        half[h][5] = _mm512_sub_epi16(k.k258, bu);
    }
    if (halves == 1) {
        for (int i = 0; i < 6; ++i) half[1][i] = half[0][i];
    }
    // packus works per 128-bit lane: lane L holds pairs 8L to 8L + 7 of each
    // half, and doubling its low and high eight bytes gives pixels 16L to
    // 16L + 15 (unpacklo) and 64 + 16L on (unpackhi), all in order.
    for (int i = 0; i < 6; ++i) {
        const __m512i parts = _mm512_packus_epi16(half[0][i], half[1][i]);
        out.lo[i] = _mm512_unpacklo_epi8(parts, parts);
        out.hi[i] = _mm512_unpackhi_epi8(parts, parts);
    }
}

// 64 pixels of one row: `part` holds their six doubled chroma parts.
VISTREL_AVX512_TARGET inline void Store_64(const uint8_t* y, const __m512i* part,
                                           const Interleave_Tables& t, uint8_t* out) {
    const __m512i yv = _mm512_loadu_si512(y);
    const __m512i r = _mm512_subs_epu8(_mm512_adds_epu8(yv, part[0]), part[1]);
    const __m512i g = _mm512_subs_epu8(_mm512_adds_epu8(yv, part[2]), part[3]);
    const __m512i b = _mm512_subs_epu8(_mm512_adds_epu8(yv, part[4]), part[5]);
    for (int k = 0; k < 3; ++k) {
        const __m512i rg = _mm512_permutex2var_epi8(r, t.rg[k], g);
        _mm512_storeu_si512(out + 64 * k, _mm512_mask_permutexvar_epi8(rg, t.b_mask[k], t.b[k], b));
    }
}

}  // namespace

VISTREL_AVX512_TARGET void Row_Pair_AVX512(const uint8_t* y_top, const uint8_t* y_bottom,
                                           const uint8_t* u_row, const uint8_t* v_row, int32_t x,
                                           int32_t end, uint8_t* out_top, uint8_t* out_bottom) {
    Pair_Lead_In(y_top, y_bottom, u_row, v_row, x, end, out_top, out_bottom);
    const Interleave_Tables t = Load_Interleave_Tables();
    const Factors k = Load_Factors();
    for (; x + 128 <= end; x += 128, out_top += 384, out_bottom += 384) {
        Chroma_Parts c;
        Chroma_Parts_128(u_row + (x >> 1), v_row + (x >> 1), k, 2, c);
        Store_64(y_top + x, c.lo, t, out_top);
        Store_64(y_top + x + 64, c.hi, t, out_top + 192);
        Store_64(y_bottom + x, c.lo, t, out_bottom);
        Store_64(y_bottom + x + 64, c.hi, t, out_bottom + 192);
    }
    // Widths of 64 more than a multiple of 128 (704, 320) are common: their
    // last 64 columns take a half step rather than the AVX2 path.
    if (x + 64 <= end) {
        Chroma_Parts c;
        Chroma_Parts_128(u_row + (x >> 1), v_row + (x >> 1), k, 1, c);
        Store_64(y_top + x, c.lo, t, out_top);
        Store_64(y_bottom + x, c.lo, t, out_bottom);
        x += 64;
        out_top += 192;
        out_bottom += 192;
    }
    // Any rest (fewer than 64 columns) goes narrower; there is none at 704.
    if (x < end) Row_Pair_AVX2(y_top, y_bottom, u_row, v_row, x, end, out_top, out_bottom);
}

}  // namespace vistrel::yuv_rows

#endif
