// The recorder's live stream decoded the way the client decodes it: with the
// client's own SPS and PPS, length-prefixed input, one unit per call.
#include <gtest/gtest.h>

#include <cstdio>

#include "sim/video/live_video.h"
#include "video_client_decoder.h"

namespace vistrel::sim {
namespace {

using test::Compose_Client_Frame;
using test::Luma_Psnr;
using test::Test_Decoder;

constexpr uint32_t kStamp = 847'000'000;  // 2026-11-04, well inside the stamp range

TEST(VideoClientParams, SpsForNtscMatchesTheClientsBytes) {
    const std::vector<uint8_t> want = {0x67, 0x42, 0x00, 0x1E, 0xF2, 0x81, 0x60, 0x7B, 0x20};
    EXPECT_EQ(test::Client_Sps(44, 30), want);
}

struct Format_Case {
    const char* name;
    Video_Format format;
    bool fastest;  // the backup download's encoder
};

void PrintTo(const Format_Case& c, std::ostream* os) {
    *os << c.name;
}

class VideoDecode : public ::testing::TestWithParam<Format_Case> {};

// Every unit of a stream with view changes decodes with the client's
// parameter sets, close to its source picture, and shows the strip of the
// frame it came from once composed into the client's frame.
TEST_P(VideoDecode, EveryUnitDecodesCloseToItsSourceAndCarriesItsStrip) {
    Live_Video_Options o;
    o.format = GetParam().format;
    o.fastest = GetParam().fastest;
    o.channels = 16;
    Live_Video video(o);
    ASSERT_TRUE(video.Ok()) << video.Error();
    Test_Decoder dec(true);
    ASSERT_TRUE(dec.Ok());

    struct View {
        int split_mode, split_first, channel;
    };
    const View views[] = {{0, 0, 0}, {0, 0, 5}, {1, 4, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 15}};
    const int fps = o.format.fps;
    double psnr_sum = 0, psnr_min = 99;
    int pictures = 0;
    int n = 0;
    for (int v = 0; v < 6; ++v) {
        video.Set_View(views[v].split_mode, views[v].split_first, views[v].channel);
        // The first view runs past its next key frame; the others a few frames.
        for (int i = 0; i < (v == 0 ? fps + 3 : 6); ++i, ++n) {
            const uint32_t stamp = kStamp + static_cast<uint32_t>(n / fps);
            const auto frame_no = static_cast<uint32_t>(n % fps);
            const std::vector<uint8_t>& unit = video.Next_Unit(stamp, frame_no);
            ASSERT_FALSE(unit.empty()) << video.Error();
            I420_Picture out;
            ASSERT_TRUE(dec.Decode_Unit(unit, &out)) << "view " << v << " frame " << i;
            ASSERT_EQ(out.width, o.format.width);
            ASSERT_EQ(out.height, o.format.height);
            const double psnr = Luma_Psnr(video.Source(), out);
            psnr_sum += psnr;
            psnr_min = std::min(psnr_min, psnr);
            ++pictures;
            EXPECT_GE(psnr, 38.0) << "view " << v << " frame " << i;

            int x = 0, y = 0;
            const std::vector<uint8_t> rgb = Compose_Client_Frame(out, &x, &y);
            Strip s;
            ASSERT_TRUE(
                Read_Strip_At(rgb.data(), test::kClientStride, x, y, out.width, out.height, &s))
                << "view " << v << " frame " << i;
            EXPECT_EQ(s, video.Last_Strip());
        }
    }
    std::printf("[ figures  ] %s: luma PSNR mean %.2f dB, min %.2f dB over %d pictures\n",
                GetParam().name, psnr_sum / pictures, psnr_min, pictures);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, VideoDecode,
    ::testing::Values(Format_Case{"704x576@25", kFormat_704x576_25, false},
                      Format_Case{"704x480@30", kFormat_704x480_30, false},
                      Format_Case{"352x288@25", kFormat_352x288_25, false},
                      Format_Case{"704x576@25 backup", kFormat_704x576_25, true},
                      Format_Case{"352x288@25 backup", kFormat_352x288_25, true}),
    [](const ::testing::TestParamInfo<Format_Case>& p) {
        const int h = p.param.format.height;
        return std::string(h == 576   ? "PAL"
                           : h == 480 ? "NTSC"
                                      : "CIF") +
               (p.param.fastest ? "_Backup" : "");
    });

// The rewrite changes only slice headers: decoding the rewritten units with
// the client's parameter sets gives exactly the pictures that decoding
// libx264's own stream with its own parameter sets gives, for key frames and
// predicted frames, across frame_num wrapping and a forced key frame; with
// the usual encoder and with the backup download's fastest one.
class VideoRewrite : public ::testing::TestWithParam<bool> {};

TEST_P(VideoRewrite, DecodesBitExactlyAsTheEncodersOwnStream) {
    Live_Video_Options o;
    o.format = kFormat_704x576_25;
    o.fastest = GetParam();
    o.key_interval = 40;  // frame_num wraps past 15 within a GOP
    Live_Video video(o);
    ASSERT_TRUE(video.Ok()) << video.Error();
    Test_Decoder client(true), own(false);
    ASSERT_TRUE(client.Ok());
    ASSERT_TRUE(own.Ok());

    int predicted = 0;
    for (int i = 0; i < 70; ++i) {
        if (i == 55) video.Set_View(1, 0, 0);
        const std::vector<uint8_t>& unit = video.Next_Unit(kStamp + i / 25, i % 25);
        ASSERT_FALSE(unit.empty()) << video.Error();
        std::vector<uint8_t> x264 = video.Encoder_Slices();
        if (i == 0) {
            const std::vector<uint8_t>& h = video.Encoder_Headers();
            x264.insert(x264.begin(), h.begin(), h.end());
        }
        I420_Picture a, b;
        ASSERT_TRUE(own.Decode(x264.data(), x264.size(), &a)) << i;
        ASSERT_TRUE(client.Decode_Unit(unit, &b)) << i;
        ASSERT_EQ(a.y, b.y) << "luma differs at frame " << i;
        ASSERT_EQ(a.u, b.u) << "chroma differs at frame " << i;
        ASSERT_EQ(a.v, b.v) << "chroma differs at frame " << i;
        predicted += video.Last_Was_Key() ? 0 : 1;
    }
    EXPECT_EQ(predicted, 70 - 3);  // IDR at 0, 40 and the view change at 55
}

INSTANTIATE_TEST_SUITE_P(Encoders, VideoRewrite, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             return std::string(p.param ? "Backup" : "Usual");
                         });

}  // namespace
}  // namespace vistrel::sim
