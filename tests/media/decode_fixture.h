// An engine with both decoders open, its decoder memory allocated and the
// frame buffer bound, and helpers to check what was composed.
#pragma once

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "engine_fixture.h"
#include "h264_test_stream.h"
#include "media/arm.h"
#include "media/inetplayer.h"
#include "media/mobile_service.h"
#include "media/yuv_to_rgb.h"
#include "plain_decoder.h"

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

}  // namespace vistrel::testing
