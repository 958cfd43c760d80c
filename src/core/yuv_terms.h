// The client's one integer YUV to RGB formula, for the decoded pictures and
// the painted panel alike. A pixel's R, G and B are its Y plus the three
// chroma terms of the U and V it shares with its neighbours, each clamped to
// 0..255:
//   R = Y + ((292 V) >> 8) - 146
//   G = Y - ((149 V + 101 U) >> 8) + 125
//   B = Y + ((516 U) >> 8) - 258
// Before clamping every channel lies in [-258, 511].
#pragma once

#include <cstdint>

namespace vistrel {

// The formula's factors and offsets, named for the vector paths that must
// compute exactly the same terms.
constexpr int32_t kYuvRvFactor = 292;
constexpr int32_t kYuvROffset = 146;
constexpr int32_t kYuvGvFactor = 149;
constexpr int32_t kYuvGuFactor = 101;
constexpr int32_t kYuvGOffset = 125;
constexpr int32_t kYuvBuFactor = 516;
constexpr int32_t kYuvBOffset = 258;

struct YUV_Chroma_Terms {
    int32_t rv = 0;   // added to Y for R
    int32_t guv = 0;  // added to Y for G
    int32_t bu = 0;   // added to Y for B
};

constexpr YUV_Chroma_Terms YUV_Terms(int32_t u, int32_t v) {
    return {((kYuvRvFactor * v) >> 8) - kYuvROffset,
            kYuvGOffset - ((kYuvGvFactor * v + kYuvGuFactor * u) >> 8),
            ((kYuvBuFactor * u) >> 8) - kYuvBOffset};
}

constexpr uint8_t Clamp_Byte(int32_t value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

}  // namespace vistrel
