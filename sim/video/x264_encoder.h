// A thin owner of one libx264 encoder, set up the way the recorder's slice
// rewrite needs it: baseline tools only (CAVLC, no B-frames, no 8x8
// transform, no weighted prediction), one reference, one slice per picture,
// one thread and no look-ahead (each picture comes out of the call that
// takes it in), key frames only at the fixed interval or when forced, the
// deblocking filter on with offsets 0:0 and chroma QP offset 0. The analysis
// is libx264's veryfast preset, or its ultrafast one for a stream whose
// speed matters more than its size (a backup download).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/video/slice_rewrite.h"

struct x264_t;

namespace vistrel::sim {

struct I420_Picture;

struct Encoder_Setup {
    int width = 704, height = 576, fps = 25;
    int key_interval = 25;
    int crf = 20;
    int vbv_kbit = 1600;    // VBV buffer: bounds the size of any one picture (200 KB)
    int max_kbit_s = 6000;  // VBV refill rate: high enough that a key frame after a
                            // view change keeps the quality of the others
    bool fastest = false;   // ultrafast analysis: about twice the pictures per second
};

// One slice NAL unit of the last picture: payload without start code.
struct Encoded_Nal {
    const uint8_t* data;
    size_t size;
};

class X264_Encoder {
public:
    X264_Encoder() = default;
    ~X264_Encoder();
    X264_Encoder(const X264_Encoder&) = delete;
    X264_Encoder& operator=(const X264_Encoder&) = delete;

    // Opens the encoder and reads back its parameter sets. nullptr or why not.
    const char* Open(const Encoder_Setup& setup);

    // Encodes one picture; with force_idr it becomes an IDR picture. Fills
    // slices (at most max_slices) and returns how many, or -1 with *error.
    // The slices stay valid until the next call.
    int Encode(const I420_Picture& pic, bool force_idr, Encoded_Nal* slices, int max_slices,
               bool* idr, const char** error);

    const Encoder_Param_Sets& Param_Sets() const { return ps_; }
    // The encoder's SPS and PPS, Annex B.
    const std::vector<uint8_t>& Headers() const { return headers_; }

private:
    x264_t* enc_ = nullptr;
    Encoder_Param_Sets ps_;
    std::vector<uint8_t> headers_;
    int64_t pts_ = 0;
};

}  // namespace vistrel::sim
