// Plain libavcodec H.264 decoding with its own buffers and the client's
// decoder settings (length-prefixed input with 4-byte lengths, one thread,
// low delay): what the media tests compare the client's decoder adapter with
// and what the decode benchmark measures the pipeline against.
#pragma once

#include <cstdint>
#include <vector>

#include "h264_test_stream.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace vistrel::testing {

// The `width` x `height` picture held in three planes (U and V at half size)
// with the given row strides, copied into packed planes.
Yuv_Picture Packed_Picture(const uint8_t* const (&planes)[3], const int32_t (&strides)[3],
                           int width, int height);

class Plain_Decoder {
public:
    Plain_Decoder();
    ~Plain_Decoder();
    Plain_Decoder(const Plain_Decoder&) = delete;
    Plain_Decoder& operator=(const Plain_Decoder&) = delete;

    // The decoded picture of `frame` as packed planes, or an empty picture.
    Yuv_Picture Decode(const Frame& frame);
    // Decodes the `size` bytes at `padded`, which are followed by libavcodec's
    // input padding of zero bytes, and drops every picture that comes out.
    // The number of pictures.
    int Decode_Padded(const uint8_t* padded, int size);
    // `frame` with libavcodec's input padding after it, for Decode_Padded.
    static std::vector<uint8_t> Padded(const Frame& frame);

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace vistrel::testing
