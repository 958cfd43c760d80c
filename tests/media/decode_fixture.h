// An engine with both decoders open, its decoder memory allocated and the
// frame buffer bound, and helpers to check what was composed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "engine_fixture.h"
#include "h264_test_stream.h"
#include "media/arm.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "media/yuv_to_rgb.h"

namespace vistrel::testing {

struct DecodeFixture : EngineFixture {
    explicit DecodeFixture(bool with_memory = true) {
        EXPECT_EQ(Decode_File2(e, 0), 0);
        EXPECT_EQ(Decode_File2(e, 1), 0);
        if (with_memory) {
            EXPECT_EQ(ARM_Init(e, 704, 576), 0);
        }
        e.draw_image.rgb = window.Video_Pixels();
        e.draw_image.native = 1;  // frame = picture: pixel (x, y) lands at (x, y)
    }

    int Show(const Frame& frame) {
        return display_video(e, frame.data(), int32_t(frame.size()), 0);
    }

    // True when the top-left width x height of the frame buffer holds
    // `picture` converted by the formula.
    bool Frame_Buffer_Holds(const Yuv_Picture& picture) const {
        const uint8_t* rgb = e.draw_image.rgb;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                uint8_t want[3];
                const size_t c = size_t(y / 2) * (picture.width / 2) + x / 2;
                YUV_To_RGB_Pixel(picture.y[size_t(y) * picture.width + x], picture.u[c],
                                 picture.v[c], want);
                const uint8_t* got = rgb + size_t(y) * kVideoFrameStride + size_t(x) * 3;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    return false;
                }
            }
        return true;
    }
};

// Decodes frames with plain libavcodec (its own buffers), for comparison.
class Plain_Decoder {
public:
    Plain_Decoder() {
        const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
        context_ = avcodec_alloc_context3(codec);
        context_->thread_count = 1;
        context_->flags |= AV_CODEC_FLAG_LOW_DELAY;
        av_opt_set_int(context_, "is_avc", 1, AV_OPT_SEARCH_CHILDREN);
        av_opt_set_int(context_, "nal_length_size", 4, AV_OPT_SEARCH_CHILDREN);
        avcodec_open2(context_, codec, nullptr);
        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
    }
    ~Plain_Decoder() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&context_);
    }
    // The decoded picture of `frame` as packed planes, or an empty picture.
    Yuv_Picture Decode(const Frame& frame) {
        std::vector<uint8_t> padded(frame);
        padded.resize(frame.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet_->data = padded.data();
        packet_->size = int(frame.size());
        Yuv_Picture out(0, 0);
        if (avcodec_send_packet(context_, packet_) < 0) return out;
        if (avcodec_receive_frame(context_, frame_) < 0) return out;
        out = Yuv_Picture(frame_->width, frame_->height);
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane == 0 ? out.width : out.width / 2;
            const int h = plane == 0 ? out.height : out.height / 2;
            std::vector<uint8_t>& dst = plane == 0 ? out.y : (plane == 1 ? out.u : out.v);
            for (int y = 0; y < h; ++y)
                std::copy_n(frame_->data[plane] + size_t(y) * frame_->linesize[plane], w,
                            dst.begin() + ptrdiff_t(y) * w);
        }
        av_frame_unref(frame_);
        return out;
    }

private:
    AVCodecContext* context_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
};

}  // namespace vistrel::testing
