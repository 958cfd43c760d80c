// The simulated recorder's stream carries no parameter sets: its slices are
// rewritten to decode with the client's own SPS and PPS, put in front of
// every key frame as the player does.
#include <gtest/gtest.h>

#include <cmath>

#include "decode_fixture.h"
#include "media/h264_header.h"
#include "sim/video/live_video.h"

namespace vistrel {
namespace {

using testing::DecodeFixture;
using testing::Frame;

// A recorder unit as the player hands it to the decoder: the 32-byte frame
// head dropped, the client's header in front of a key frame.
Frame Decoder_Input(const std::vector<uint8_t>& unit) {
    const uint8_t height_mb = unit[0x0c];
    const uint8_t width_mb = unit[0x0d];
    const bool key = ((unit[0x0f] >> 4) & 3) == 0;
    Frame frame;
    if (key) {
        frame.resize(kH264DataHeaderMaxSize);
        frame.resize(size_t(
            Make_H264_Data_Header(frame.data(), kH264DataHeaderMaxSize, width_mb, height_mb)));
    }
    frame.insert(frame.end(), unit.begin() + 32, unit.end());
    return frame;
}

double Luma_Psnr(const sim::I420_Picture& source, const INET_OUTPUT_IMAGE_STRUCT_H& image) {
    double squared = 0;
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x) {
            const double d = double(source.y[size_t(y) * source.width + x]) -
                             image.planes[0][size_t(y) * image.stride[0] + x];
            squared += d * d;
        }
    const double mse = squared / (double(source.width) * source.height);
    return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(SimulatedRecorderStream, EveryUnitDecodesWithTheClientsParameterSets) {
    DecodeFixture f;
    sim::Live_Video video(16, 704, 576, 25, 25);
    ASSERT_TRUE(video.Ok()) << video.Error();
    video.Set_View(0, 0, 3);
    double worst = 99;
    for (uint32_t i = 0; i < 60; ++i) {
        const std::vector<uint8_t>& unit = video.Next_Unit(800000000 + i / 25, i % 25);
        ASSERT_FALSE(unit.empty()) << video.Error();
        const Frame frame = Decoder_Input(unit);
        f.e.inet_decoder.h264_display_num = 0;
        INET_VIDEO_STREAM_STRUCT_H& header = f.e.inet_decoder.stream[0];
        INET_OUTPUT_IMAGE_STRUCT_H* image =
            decode(f.e, header, frame.data(), int32_t(frame.size()));
        ASSERT_NE(image, nullptr) << "unit " << i;
        ASSERT_EQ(image->width, 704);
        ASSERT_EQ(image->height, 576);
        worst = std::min(worst, Luma_Psnr(video.Source(), *image));
        av_frame_unref(header.frame);
    }
    RecordProperty("worst_luma_psnr_db", std::to_string(worst));
    std::printf("worst luma PSNR over 60 frames: %.2f dB\n", worst);
    EXPECT_GE(worst, 38.0);
}

}  // namespace
}  // namespace vistrel
