// Stream assembly with the real decoder: units as the recorder sends them
// (no parameter sets in the stream) decode into the frame buffer because the
// player puts the client's own SPS and PPS in front of every key frame.
#include <gtest/gtest.h>

#include "h264_test_stream.h"
#include "media/arm.h"
#include "media/h264_header.h"
#include "media/inetplayer.h"
#include "media/yuv_to_rgb.h"
#include "play_fixture.h"

namespace vistrel {
namespace {

using testing::Frame;
using testing::Pcm_Key_Frame;
using testing::Pcm_Predicted_Frame;
using testing::Test_Pattern;
using testing::Unit_Fields;
using testing::Yuv_Picture;

constexpr int kWidth = 176;
constexpr int kHeight = 144;

// Runs hand-made frames of known samples through the player and compares the frame buffer pixel by
// pixel. The decoders and the picture output are set up once per test, then each Send pushes one
// unit and runs one tick.
class PlayDecodeTest : public ::testing::Test {
protected:
    testing::PlayFixture f;
    Engine& e = f.e;
    // Order number of the last unit sent; a new fixture starts at 0, so the first unit carries 1.
    uint32_t seq = 0;

    void SetUp() override {
        ASSERT_EQ(Decode_File2(e, 0), 0);
        ASSERT_EQ(Decode_File2(e, 1), 0);
        ASSERT_EQ(ARM_Init(e, 704, 576), 0);
        e.draw_image.rgb = f.window.Video_Pixels();
        e.draw_image.native = 1;  // the picture lands at the frame's top left
    }

    // One tick of the service loop's media steps.
    void Tick() {
        // Cleared before each tick, so a value of 1 afterwards means that this very tick drew a
        // picture.
        e.sheetSec = 0;
        PLAY_Service_Routine(e);
    }
    void Send(const Frame& frame, uint32_t picture_type, bool gap = false) {
        // Skips one order number, as if a unit had been lost: after unit 1 the next one is 3.
        if (gap) ++seq;
        Unit_Fields s;
        s.chan_seq = ++seq;
        s.picture_type = picture_type;
        s.width_mb = kWidth / 16;
        s.height_mb = kHeight / 16;
        s.interval_ms = 0;
        s.payload = frame;
        f.Push(s);
        Tick();
    }
    // The recorder's key frame: the picture without the parameter sets.
    Frame Key(const Yuv_Picture& picture) {
        Frame with_header = Pcm_Key_Frame(picture);
        uint8_t header[kH264DataHeaderMaxSize];
        const int32_t n = Make_H264_Data_Header(header, sizeof header, kWidth / 16, kHeight / 16);
        EXPECT_GT(n, 0);
        // Makes sure that the bytes cut off are exactly the parameter sets the client makes for
        // this size; the slice was written to match them.
        EXPECT_TRUE(std::equal(header, header + n, with_header.begin()));
        return Frame(with_header.begin() + n, with_header.end());
    }
    bool Shows(const Yuv_Picture& picture) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t want[3];
                // One U and V pair serves a block of 2 x 2 pixels, so x and y are halved to find
                // it.
                const size_t c = size_t(y / 2) * (kWidth / 2) + x / 2;
                YUV_To_RGB_Pixel(picture.y[size_t(y) * kWidth + x], picture.u[c], picture.v[c],
                                 want);
                // Rows are kVideoFrameStride bytes apart in the frame buffer, not kWidth * 3,
                // since the small picture sits in a larger frame.
                const uint8_t* got = e.draw_image.rgb + size_t(y) * kVideoFrameStride + x * 3;
                if (got[0] != want[0] || got[1] != want[1] || got[2] != want[2]) return false;
            }
        return true;
    }
    uint64_t Pictures() { return e.inet_decoder.pictures_out[0]; }
};

TEST_F(PlayDecodeTest, KeyFrameWithoutParameterSetsDecodesThroughThePlayer) {
    const Yuv_Picture first = Test_Pattern(kWidth, kHeight, 0);
    Send(Key(first), kPictureKey);
    EXPECT_EQ(Pictures(), 1u);
    EXPECT_EQ(e.sheetSec, 1);
    EXPECT_TRUE(Shows(first));
    EXPECT_EQ(e.draw_image.pic_w, uint32_t(kWidth));

    const Yuv_Picture second = Test_Pattern(kWidth, kHeight, 5);
    // Replaces the first three macroblocks and skips the other 96, so the result is a mix of both
    // patterns. That is why the picture count is checked here and not Shows(second).
    Send(Pcm_Predicted_Frame(second, 1, {0, 1, 2}), 1);
    EXPECT_EQ(Pictures(), 2u) << "a predicted frame goes to the decoder as it came";
}

TEST_F(PlayDecodeTest, AfterAGapThePictureHoldsUntilTheNextKeyFrame) {
    const Yuv_Picture first = Test_Pattern(kWidth, kHeight, 0);
    const Yuv_Picture later = Test_Pattern(kWidth, kHeight, 9);
    Send(Key(first), kPictureKey);
    ASSERT_TRUE(Shows(first));
    // Lists all 11 x 9 = 99 macroblocks. If the frame after the gap were decoded, the whole
    // picture would change to `later` and the check against `first` would fail.
    std::vector<int> all(size_t(kWidth / 16) * (kHeight / 16));
    for (size_t i = 0; i < all.size(); ++i) all[i] = int(i);
    // frame_num 2 fits the story of a lost frame 1, and the order number jumps from 1 to 3.
    Send(Pcm_Predicted_Frame(later, 2, all), 1, /*gap=*/true);
    EXPECT_EQ(Pictures(), 1u);
    EXPECT_TRUE(Shows(first)) << "the predicted frame after the gap is not decoded";
    // This unit is number 4, directly after 3, and a key frame needs no earlier picture, so
    // drawing resumes with it.
    Send(Key(later), kPictureKey);
    EXPECT_EQ(Pictures(), 2u);
    EXPECT_TRUE(Shows(later));
}

}  // namespace
}  // namespace vistrel
