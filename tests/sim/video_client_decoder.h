// A decoder shaped like the client's, for the live-video tests: libavcodec's
// H.264 decoder fed one frame unit per call in length-prefixed form, with the
// client's own SPS and PPS (built here from the picture size, independently of
// the recorder's code) in front of every key frame; and the client's
// conversion of the decoded planes into its 960 x 576 RGB frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/video/live_video.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace vistrel::sim::test {

// Bytes from a string of '0' and '1' (blanks ignored), the last byte filled
// up with zero bits: for writing bit-level fixtures readably.
std::vector<uint8_t> Bits_Of(const char* bits);

// The client's SPS for a picture of width_mb x height_mb macroblocks, and
// its fixed PPS; both NAL units without length or start code.
std::vector<uint8_t> Client_Sps(int width_mb, int height_mb);
std::vector<uint8_t> Client_Pps();

// One libavcodec H.264 decoder, one thread, output without delay.
class Test_Decoder {
public:
    // length_prefixed: input in 4-byte big-endian length form (the client's);
    // otherwise Annex B (libx264's own stream).
    explicit Test_Decoder(bool length_prefixed);
    ~Test_Decoder();
    Test_Decoder(const Test_Decoder&) = delete;
    Test_Decoder& operator=(const Test_Decoder&) = delete;
    bool Ok() const { return ctx_ != nullptr; }

    // Decodes one frame unit as the client does: the frame head is read for
    // the picture size and type, the client's SPS and PPS go in front of a
    // key frame, the rest of the unit follows. True when a picture came out.
    bool Decode_Unit(const std::vector<uint8_t>& unit, I420_Picture* out);
    // Decodes raw bytes as one packet. True when a picture came out.
    bool Decode(const uint8_t* data, size_t size, I420_Picture* out);

private:
    AVCodecContext* ctx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    std::vector<uint8_t> buf_;
};

// Luma PSNR in dB of b against a (same size); 99 when identical.
double Luma_Psnr(const I420_Picture& a, const I420_Picture& b);

// The client's picture composition: converts the picture with its integer
// colour formula and centres it in a frame of frame_w x frame_h inside the
// 960 x 576 RGB buffer (rows of 2880 bytes), which starts grey. Gives the
// picture's top-left corner in *x, *y.
constexpr int kClientFrameW = 960, kClientFrameH = 576, kClientStride = 960 * 3;
std::vector<uint8_t> Compose_Client_Frame(const I420_Picture& pic, int* x, int* y);

}  // namespace vistrel::sim::test
