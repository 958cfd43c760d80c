// H.264 test streams, made in the test itself, as the decoder is fed:
// one frame per call, every NAL unit behind a 4-byte big-endian length.
//
// X264_Stream encodes synthetic moving pictures with libx264 (its own SPS and
// PPS in front of every key frame). Pcm_Stream writes pictures whose
// macroblocks are all I_PCM (raw samples) or skipped, with slice headers made
// for the client's own SPS and PPS: they decode to exactly the samples given,
// so a test knows every decoded pixel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vistrel::testing {

using Frame = std::vector<uint8_t>;

struct Yuv_Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;  // tightly packed planes
    Yuv_Picture(int w, int h)
        : width(w), height(h), y(size_t(w) * h), u(size_t(w / 2) * (h / 2)), v(y.size() / 4) {}
};

// A deterministic moving pattern for frame `index`.
Yuv_Picture Test_Pattern(int width, int height, int index);

struct X264_Options {
    int width = 704;
    int height = 576;
    int fps = 25;
    int keyint = 25;
    int references = 1;
};

// Encodes `count` frames of Test_Pattern; frame 0 is a key frame.
std::vector<Frame> X264_Stream(const X264_Options& options, int count);

// The client's key-frame header (SPS and PPS) followed by an IDR picture of
// I_PCM macroblocks holding `picture` exactly.
Frame Pcm_Key_Frame(const Yuv_Picture& picture);
// A predicted picture (frame_num `frame_num` modulo 16) that repeats the
// previous picture, except for the macroblocks listed in `changed` (raster
// order), which take their samples from `picture` as I_PCM.
Frame Pcm_Predicted_Frame(const Yuv_Picture& picture, int frame_num,
                          const std::vector<int>& changed);

}  // namespace vistrel::testing
