/*
 * Decodes length-prefixed H.264 frames directly with libavcodec, one packet at a time. The
 * constructor opens one context that is kept for the object's life, so predicted frames depend on
 * the frames decoded before them and must be given in stream order. Decode copies its picture out
 * through Packed_Picture, while Decode_Padded just counts pictures and leaves the padding of the
 * input to the caller.
 */
#include "plain_decoder.h"

#include <algorithm>
#include <cstddef>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

namespace vistrel::testing {

Yuv_Picture Packed_Picture(const uint8_t* const (&planes)[3], const int32_t (&strides)[3],
                           int width, int height) {
    Yuv_Picture out(width, height);
    for (int plane = 0; plane < 3; ++plane) {
        const int w = plane == 0 ? width : width / 2;
        const int h = plane == 0 ? height : height / 2;
        std::vector<uint8_t>& dst = plane == 0 ? out.y : (plane == 1 ? out.u : out.v);
        // Goes row by row because a stride may be wider than the row; the bytes beyond w are left
        // behind.
        for (int y = 0; y < h; ++y)
            std::copy_n(planes[plane] + size_t(y) * size_t(strides[plane]), w,
                        dst.begin() + ptrdiff_t(y) * w);
    }
    return out;
}

Plain_Decoder::Plain_Decoder() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    context_ = avcodec_alloc_context3(codec);
    context_->thread_count = 1;
    context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // These two are private options of the H.264 decoder, hence the search through child objects.
    // They have to be set before avcodec_open2 to take part in its setup.
    av_opt_set_int(context_, "is_avc", 1, AV_OPT_SEARCH_CHILDREN);
    av_opt_set_int(context_, "nal_length_size", 4, AV_OPT_SEARCH_CHILDREN);
    avcodec_open2(context_, codec, nullptr);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
}

Plain_Decoder::~Plain_Decoder() {
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
}

std::vector<uint8_t> Plain_Decoder::Padded(const Frame& frame) {
    std::vector<uint8_t> padded(frame);
    padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    return padded;
}

Yuv_Picture Plain_Decoder::Decode(const Frame& frame) {
    std::vector<uint8_t> padded = Padded(frame);
    packet_->data = padded.data();
    // The size leaves out the padding, which libavcodec's bit readers may run into but which is
    // not stream data.
    packet_->size = int(frame.size());
    Yuv_Picture out(0, 0);
    if (avcodec_send_packet(context_, packet_) < 0) return out;
    if (avcodec_receive_frame(context_, frame_) < 0) return out;
    const uint8_t* const planes[3] = {frame_->data[0], frame_->data[1], frame_->data[2]};
    const int32_t strides[3] = {frame_->linesize[0], frame_->linesize[1], frame_->linesize[2]};
    // The planes belong to frame_, so they are copied out before the unref below releases them.
    out = Packed_Picture(planes, strides, frame_->width, frame_->height);
    av_frame_unref(frame_);
    return out;
}

int Plain_Decoder::Decode_Padded(const uint8_t* padded, int size) {
    packet_->data = const_cast<uint8_t*>(padded);
    packet_->size = size;
    avcodec_send_packet(context_, packet_);
    int pictures = 0;
    // Drains the decoder until it has no picture ready, which may take zero, one or more rounds
    // for a packet.
    while (avcodec_receive_frame(context_, frame_) == 0) {
        ++pictures;
        av_frame_unref(frame_);
    }
    return pictures;
}

}  // namespace vistrel::testing
