// The client's own H.264 parameter sets. The recorder's stream carries no SPS
// or PPS: for every key frame the client builds them from the picture size in
// the frame head, for the decoder (length-prefixed) and for the movie's avcC
// atom.
#pragma once

#include <cstdint>

namespace vistrel {

constexpr int32_t kH264SpsMaxSize = 16;  // 9 bytes up to 255 x 255 macroblocks
constexpr int32_t kH264PpsSize = 5;
// Room for the length-prefixed pair: two 4-byte lengths, SPS and PPS.
constexpr int32_t kH264DataHeaderMaxSize = 4 + kH264SpsMaxSize + 4 + kH264PpsSize;
// Room for the avcC form: SPS length, SPS, 0x01, PPS length, PPS, four zeros.
constexpr int32_t kH264AvcCMaxSize = 2 + kH264SpsMaxSize + 1 + 2 + kH264PpsSize + 4;

// The always-same picture parameter set: 68 C9 08 38 80.
extern const uint8_t kH264Pps[kH264PpsSize];

// Builds the sequence parameter set NAL (header byte 0x67, baseline profile,
// level 3.0, 4 reference frames) for width_mb x height_mb macroblocks into
// `sps`. Returns its length, or -1 for a size of 0 or room too small.
[[nodiscard]] int32_t get_NAL(uint8_t* sps, int32_t capacity, int32_t width_mb, int32_t height_mb);

// The pair in front of a key frame for the decoder: SPS length (4 bytes,
// big-endian), SPS, 00 00 00 05, PPS. Returns the bytes written or -1.
int32_t Make_H264_Data_Header(uint8_t* out, int32_t capacity, int32_t width_mb, int32_t height_mb);

// The pair as the movie's avcC atom carries it after its six fixed bytes:
// SPS length (2 bytes, big-endian), SPS, 0x01, 00 05, PPS, four zero bytes.
// Returns the bytes written or -1.
[[nodiscard]] int32_t MakeHeader(uint8_t* out, int32_t capacity, int32_t width_mb,
                                 int32_t height_mb);

}  // namespace vistrel
