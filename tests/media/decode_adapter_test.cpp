#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "decode_fixture.h"
#include "media/play_service.h"

namespace vistrel {
namespace {

using testing::DecodeFixture;
using testing::Frame;
using testing::Pcm_Key_Frame;
using testing::Pcm_Predicted_Frame;
using testing::Test_Pattern;
using testing::Yuv_Picture;

TEST(DecoderAdapter, KeyFrameWithTheClientsParameterSetsDecodesToItsExactSamples) {
    DecodeFixture f;
    const Yuv_Picture picture = Test_Pattern(64, 48, 0);
    EXPECT_EQ(f.Show(Pcm_Key_Frame(picture)), 1);
    EXPECT_EQ(f.e.sheetSec, 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(picture));
    EXPECT_EQ(f.e.inet_decoder.stream[0].disp_w, 64);
    EXPECT_EQ(f.e.inet_decoder.stream[0].disp_h, 48);
    EXPECT_EQ(f.e.inet_decoder.pictures_out[1], 0u);  // instance 1 stays idle
}

TEST(DecoderAdapter, PredictedFramesRepeatThePictureAndReplaceTheirMacroblocks) {
    DecodeFixture f;
    const Yuv_Picture first = Test_Pattern(64, 48, 0);
    const Yuv_Picture second = Test_Pattern(64, 48, 7);
    ASSERT_EQ(f.Show(Pcm_Key_Frame(first)), 1);
    // The empty macroblock list means that every macroblock is skipped, so the first picture must
    // appear again although the frame was built from the second.
    ASSERT_EQ(f.Show(Pcm_Predicted_Frame(second, 1, {})), 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(first));

    // Macroblocks 0, 5 and 11 (of 4 x 3) change; the rest is skipped.
    ASSERT_EQ(f.Show(Pcm_Predicted_Frame(second, 2, {0, 5, 11})), 1);
    // The expected result starts as the first picture and takes only the listed macroblocks from
    // the second.
    Yuv_Picture mixed = first;
    for (int mb : {0, 5, 11}) {
        // The picture is four macroblocks wide. Macroblock 5 is therefore at column 1, row 1, and
        // its luma starts at sample 16 * 64 + 16 = 1040.
        const int mx = mb % 4, my = mb / 4;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const size_t i = size_t(my * 16 + y) * 64 + mx * 16 + x;
                mixed.y[i] = second.y[i];
            }
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Chroma has half the width and height, so a macroblock covers 8 x 8 samples in
                // rows of 32. Macroblock 5 starts at 8 * 32 + 8 = 264.
                const size_t i = size_t(my * 8 + y) * 32 + mx * 8 + x;
                mixed.u[i] = second.u[i];
                mixed.v[i] = second.v[i];
            }
    }
    EXPECT_TRUE(f.Frame_Buffer_Holds(mixed));
}

TEST(DecoderAdapter, APredictedFrameFirstGivesNoPictureAndTheNextKeyFrameDoes) {
    DecodeFixture f;
    const Yuv_Picture picture = Test_Pattern(64, 48, 3);
    // There is no earlier picture to predict from, so nothing may be drawn, and the failure must
    // not stop the key frame that follows.
    EXPECT_EQ(f.Show(Pcm_Predicted_Frame(picture, 1, {2})), 0);
    EXPECT_EQ(f.e.sheetSec, 0);
    EXPECT_EQ(f.Show(Pcm_Key_Frame(picture)), 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(picture));
}

TEST(DecoderAdapter, ASizeChangeAtAKeyFrameReconfiguresTheOutputBeforeThePictureGoesOn) {
    DecodeFixture f;
    ASSERT_EQ(f.Show(Pcm_Key_Frame(Test_Pattern(64, 48, 0))), 1);
    const Yuv_Picture small = Test_Pattern(32, 32, 1);
    ASSERT_EQ(f.Show(Pcm_Key_Frame(small)), 1);
    const INET_VIDEO_STREAM_STRUCT_H& header = f.e.inet_decoder.stream[0];
    EXPECT_EQ(header.disp_w, 32);
    EXPECT_EQ(header.disp_h, 32);
    EXPECT_EQ(header.image->width, 32);
    EXPECT_EQ(header.image->height, 32);
    EXPECT_EQ(f.e.draw_image.frame_w, 32u);  // native: the frame follows the picture
    EXPECT_TRUE(f.Frame_Buffer_Holds(small));
}

TEST(DecoderAdapter, EmptyOrMisaddressedCallsDoNothing) {
    DecodeFixture f;
    const Frame key = Pcm_Key_Frame(Test_Pattern(32, 32, 0));
    EXPECT_EQ(display_video(f.e, key.data(), 0, 0), 0);
    EXPECT_EQ(display_video(f.e, key.data(), -5, 0), 0);
    EXPECT_EQ(display_video(f.e, nullptr, int32_t(key.size()), 0), 0);
    // Only instances 0 and 1 exist, so 2 and -1 test both sides of the range.
    EXPECT_EQ(display_video(f.e, key.data(), int32_t(key.size()), 2), 0);
    EXPECT_EQ(display_video(f.e, key.data(), int32_t(key.size()), -1), 0);
    const uint8_t zeros[64] = {};  // only padding: a length of 0 ends the frame
    EXPECT_EQ(display_video(f.e, zeros, sizeof zeros, 0), 0);
    // The input counter shows that the calls above were turned away before a frame was counted,
    // not that decoding failed.
    EXPECT_EQ(f.e.inet_decoder.frames_in[0], 0u);
    EXPECT_EQ(f.e.sheetSec, 0);

    DecodeFixture no_memory(false);  // before ARM_Init nothing is decoded
    EXPECT_EQ(no_memory.Show(key), 0);
    EXPECT_EQ(no_memory.e.inet_decoder.frames_in[0], 0u);

    EXPECT_EQ(Decode_File2(f.e, 2), -1);
    EXPECT_EQ(Decode_File2(f.e, -1), -1);
}

TEST(DecoderAdapter, PaddingAfterTheLastUnitIsIgnoredAndATornUnitIsCutOff) {
    DecodeFixture f;
    const Yuv_Picture picture = Test_Pattern(32, 32, 2);
    Frame padded = Pcm_Key_Frame(picture);
    // This adds between 65 and 128 zero bytes: a frame of 100 bytes grows to 192. The zeros read
    // as a unit length of 0.
    padded.resize((padded.size() / 64 + 2) * 64, 0);  // the unit's padding to 64-byte blocks
    EXPECT_EQ(f.Show(padded), 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(picture));

    // A NAL whose length runs past the frame is not handed over.
    Frame torn = Pcm_Predicted_Frame(Test_Pattern(32, 32, 9), 1, {1});
    // The four length bytes announce 0x00100000 = 1,048,576 bytes, but only two follow. The
    // complete unit before them must still give its picture without a counted failure.
    torn.insert(torn.end(), {0x00, 0x10, 0x00, 0x00, 0x41, 0x9A});
    EXPECT_EQ(f.Show(torn), 1);
    EXPECT_EQ(f.e.inet_decoder.frames_failed[0], 0u);
}

TEST(DecoderAdapter, GarbageIsSurvivedAndTheNextKeyFrameRecovers) {
    DecodeFixture f;
    const Yuv_Picture picture = Test_Pattern(64, 48, 4);
    const Frame key = Pcm_Key_Frame(picture);
    // The fixed seed gives the same junk on every run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        Frame junk = key;
        // Keep the length prefixes' shape but spoil bytes after the parameter sets.
        for (int i = 0; i < 60; ++i) junk[30 + random() % (junk.size() - 30)] = uint8_t(random());
        // Halving every third frame leaves a length prefix that promises more bytes than remain.
        if (round % 3 == 0) junk.resize(junk.size() / 2);
        // The result is ignored because spoiled data may or may not yield a picture; what counts
        // is the recovery after the loop.
        f.Show(junk);
        Frame noise(200 + random() % 2000);
        for (uint8_t& b : noise) b = uint8_t(random());
        // With the two high bytes zero, the first length is at most 65,535 instead of nearly
        // always being far beyond the buffer.
        noise[0] = noise[1] = 0;  // a plausible first length
        f.Show(noise);
    }
    ASSERT_EQ(f.Show(key), 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(picture));
}

// A picture libavcodec hands out with errors concealed is never shown (so
// never saved as a snapshot), and is counted.
TEST(DecoderAdapter, APictureTheDecoderReportsDamagedIsNotShownButCounted) {
    const Yuv_Picture picture = Test_Pattern(64, 48, 5);
    const Frame key = Pcm_Key_Frame(picture);
    struct Case {
        const char* name;
        Frame frame;
    };
    // The slice (the last unit) cut to half its length, its length prefix
    // saying so: a whole unit that ends early.
    Frame half = key;
    size_t last = 0;
    for (size_t at = 0; at + 4 <= half.size(); at += 4 + get_u32be(&half[at])) last = at;
    const uint32_t slice = get_u32be(&half[last]);
    put_u32be(&half[last], slice / 2);
    half.resize(last + 4 + slice / 2);
    Frame spoiled = key;
    for (size_t i = spoiled.size() / 3; i < spoiled.size(); i += 7) spoiled[i] ^= 0x5A;
    const Case cases[] = {{"the slice cut in half", half}, {"the slice data spoiled", spoiled}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodeFixture f;
        f.e.sheetSec = 0;
        EXPECT_EQ(f.Show(c.frame), 0);
        EXPECT_EQ(f.e.sheetSec, 0) << "nothing drawn";
        EXPECT_GE(f.e.inet_decoder.pictures_damaged[0], 1u);
        EXPECT_EQ(f.e.inet_decoder.pictures_out[0], 0u);
        // The next whole key frame is shown as it is.
        EXPECT_EQ(f.Show(key), 1);
        EXPECT_TRUE(f.Frame_Buffer_Holds(picture));
    }
}

TEST(DecoderAdapter, RealEncodedStreamGivesOnePictureForEveryFrame) {
    DecodeFixture f;
    testing::X264_Options options;
    options.width = 352;
    options.height = 288;
    options.keyint = 10;
    const std::vector<Frame> frames = testing::X264_Stream(options, 25);
    for (size_t i = 0; i < frames.size(); ++i) {
        // The count is reset so that the 1 expected below belongs to this frame alone.
        f.e.sheetSec = 0;
        ASSERT_EQ(f.Show(frames[i]), 1) << "frame " << i;
        EXPECT_EQ(f.e.sheetSec, 1);
    }
    // Equal totals show that the decoder holds no picture back for a later call.
    EXPECT_EQ(f.e.inet_decoder.pictures_out[0], frames.size());
    EXPECT_EQ(f.e.inet_decoder.frames_failed[0], 0u);
}

// A frame the player prepared in its decode buffer, with zeros behind it, is
// decoded where it lies: the input buffer stays as it was, frame after frame
// (libavcodec lets go of each before the next). A frame with anything else
// behind it, or from elsewhere, is copied into the input buffer. Either way
// the picture is exact.
TEST(DecoderAdapter, AFrameInThePlayersDecodeBufferIsDecodedWhereItLies) {
    struct Case {
        const char* name;
        bool in_decode_buffer;
        uint8_t behind;  // the last of the padding bytes behind the frame
        bool in_place;
    } cases[] = {
        {"in the decode buffer, zeros behind", true, 0, true},
        {"in the decode buffer, a stale byte behind", true, 0x17, false},
        {"elsewhere", false, 0, false},
    };
    for (const Case& c : cases) {
        DecodeFixture f;
        PLAY_PIVOT_STRUCT_H& player = f.e.play_pivot;
        player.decode_buf = std::make_unique<uint8_t[]>(kPlayBufferSize);
        player.decode_size = kPlayBufferSize;
        AVBufferRef* input = f.e.inet_decoder.stream[0].input;
        std::memset(input->data, 0x5A, 4096);
        for (int i = 0; i < 3; ++i) {
            const Yuv_Picture picture = Test_Pattern(64, 48, i);
            const Frame frame = Pcm_Key_Frame(picture);
            const uint8_t* data = frame.data();
            if (c.in_decode_buffer) {
                uint8_t* out = player.decode_buf.get() + 100;
                std::memcpy(out, frame.data(), frame.size());
                std::memset(out + frame.size(), 0, kDecoderInputPadding);
                out[frame.size() + kDecoderInputPadding - 1] = c.behind;
                data = out;
            }
            EXPECT_EQ(display_video(f.e, data, int32_t(frame.size()), 0), 1) << c.name << i;
            EXPECT_TRUE(f.Frame_Buffer_Holds(picture)) << c.name << i;
        }
        EXPECT_EQ(input->data[0] == 0x5A, c.in_place) << c.name;
    }
}

TEST(DecoderAdapter, ARealStreamInTheDecodeBufferIsDecodedInPlaceFrameAfterFrame) {
    DecodeFixture f;
    PLAY_PIVOT_STRUCT_H& player = f.e.play_pivot;
    player.decode_buf = std::make_unique<uint8_t[]>(kPlayBufferSize);
    player.decode_size = kPlayBufferSize;
    AVBufferRef* input = f.e.inet_decoder.stream[0].input;
    std::memset(input->data, 0x5A, 4096);
    testing::X264_Options options;
    options.width = 352;
    options.height = 288;
    options.keyint = 10;
    const std::vector<Frame> frames = testing::X264_Stream(options, 25);
    for (size_t i = 0; i < frames.size(); ++i) {
        std::memcpy(player.decode_buf.get(), frames[i].data(), frames[i].size());
        std::memset(player.decode_buf.get() + frames[i].size(), 0, kDecoderInputPadding);
        ASSERT_EQ(display_video(f.e, player.decode_buf.get(), int32_t(frames[i].size()), 0), 1)
            << "frame " << i;
    }
    EXPECT_EQ(f.e.inet_decoder.pictures_out[0], frames.size());
    EXPECT_EQ(input->data[0], 0x5A) << "a frame was copied";
}

}  // namespace
}  // namespace vistrel
