#include <gtest/gtest.h>

#include <climits>

extern "C" {
#include <libavutil/mem.h>
}

#include "decode_fixture.h"

namespace vistrel {
namespace {

using testing::DecodeFixture;
using testing::Frame;
using testing::Pcm_Key_Frame;
using testing::Pcm_Predicted_Frame;
using testing::Test_Pattern;
using testing::Yuv_Picture;

// Decodes one frame on instance 0 and copies the picture out of the decoder's
// own planes, checking that they lie in the decoder memory block.
Yuv_Picture Decode_Copy(DecodeFixture& f, const Frame& frame) {
    f.e.inet_decoder.h264_display_num = 0;
    INET_VIDEO_STREAM_STRUCT_H& header = f.e.inet_decoder.stream[0];
    INET_OUTPUT_IMAGE_STRUCT_H* image = decode(f.e, header, frame.data(), int32_t(frame.size()));
    Yuv_Picture out(0, 0);
    if (image == nullptr) return out;
    for (const uint8_t* plane : image->planes) EXPECT_TRUE(ARM_Owns(f.e.inet_decoder.arm, plane));
    const uint8_t* const planes[3] = {image->planes[0], image->planes[1], image->planes[2]};
    out = testing::Packed_Picture(planes, image->stride, image->width, image->height);
    av_frame_unref(header.frame);
    return out;
}

// With four reference frames libavcodec keeps up to four older pictures:
// handing out a slot it still reads from would corrupt every later
// prediction. Bit-exact agreement with libavcodec's own buffers over several
// key-frame periods shows no slot is reused too early.
TEST(DecoderMemory, FourReferenceStreamDecodesBitExactFromTheBlock) {
    DecodeFixture f;
    testing::X264_Options options;
    options.width = 352;
    options.height = 288;
    options.keyint = 30;
    options.references = 4;
    const std::vector<Frame> frames = testing::X264_Stream(options, 75);
    testing::Plain_Decoder plain;
    for (size_t i = 0; i < frames.size(); ++i) {
        const Yuv_Picture ours = Decode_Copy(f, frames[i]);
        const Yuv_Picture theirs = plain.Decode(frames[i]);
        ASSERT_EQ(ours.width, 352) << "frame " << i;
        ASSERT_TRUE(ours.y == theirs.y && ours.u == theirs.u && ours.v == theirs.v)
            << "frame " << i;
    }
    const ARM_STRUCT_H& arm = f.e.inet_decoder.arm;
    EXPECT_EQ(arm.handed_out[0], frames.size());
    EXPECT_EQ(arm.refused[0], 0u);
    EXPECT_GE(arm.max_in_use[0], 5);  // four references and the picture being decoded
    EXPECT_LE(arm.max_in_use[0], kArmSlotsPerInstance);
    EXPECT_EQ(arm.handed_out[1], 0u);
}

// Restores libavutil's allocation limit when the test ends.
struct Max_Alloc_Guard {
    explicit Max_Alloc_Guard(size_t limit) { av_max_alloc(limit); }
    ~Max_Alloc_Guard() { av_max_alloc(INT_MAX); }
};

TEST(DecoderMemory, DecodingTakesNoPictureSizedMemoryPerFrame) {
    DecodeFixture f;
    testing::X264_Options options;
    options.keyint = 20;
    options.references = 4;
    const std::vector<Frame> frames = testing::X264_Stream(options, 40);  // 704 x 576
    // The first pass lets libavcodec size its own tables and scratch once.
    for (const Frame& frame : frames) ASSERT_EQ(f.Show(frame), 1);
    const uint64_t handed_out = f.e.inet_decoder.arm.handed_out[0];
    {
        // No allocation through libavutil may exceed 4 KiB now: a picture
        // plane is 400 KiB, a frame's data tens of KiB.
        Max_Alloc_Guard guard(4096);
        for (const Frame& frame : frames) ASSERT_EQ(f.Show(frame), 1);
    }
    EXPECT_EQ(f.e.inet_decoder.arm.handed_out[0], handed_out + frames.size());
    EXPECT_EQ(f.e.inet_decoder.frames_failed[0], 0u);
}

TEST(DecoderMemory, AnExhaustedPoolRefusesPicturesAndRecoversAtTheNextKeyFrame) {
    DecodeFixture f;
    const Yuv_Picture picture = Test_Pattern(64, 48, 5);
    ASSERT_EQ(f.Show(Pcm_Key_Frame(picture)), 1);
    ARM_STRUCT_H& arm = f.e.inet_decoder.arm;
    // Something holds every free slot (as a decoder keeping more pictures
    // than the pool was sized for would).
    std::vector<ARM_SLOT_STRUCT_H*> taken;
    for (ARM_SLOT_STRUCT_H& slot : arm.slots[0]) {
        if (slot.in_use != 0) continue;
        slot.in_use = 1;
        ++arm.in_use[0];
        taken.push_back(&slot);
    }
    EXPECT_EQ(f.Show(Pcm_Predicted_Frame(picture, 1, {3})), 0);
    EXPECT_GT(arm.refused[0], 0u);
    EXPECT_EQ(arm.exhausted[0], 1);
    for (ARM_SLOT_STRUCT_H* slot : taken) {
        slot->in_use = 0;
        --arm.in_use[0];
    }
    const Yuv_Picture next = Test_Pattern(64, 48, 6);
    ASSERT_EQ(f.Show(Pcm_Key_Frame(next)), 1);
    EXPECT_TRUE(f.Frame_Buffer_Holds(next));
    EXPECT_EQ(arm.exhausted[0], 0);
}

TEST(DecoderMemory, PicturesBeyondLevelThreeAreRefusedAndLevelSizedOnesFit) {
    DecodeFixture f;
    struct Case {
        int width, height;
        int pictures;
    };
    const Case cases[] = {
        {704, 576, 1},   // the standard picture
        {1024, 400, 1},  // 1,600 macroblocks, wider than the frame buffer
        {640, 640, 1},   // 1,600 macroblocks, taller than the frame buffer
        {1280, 720, 0},  // 3,600 macroblocks: no slot holds it
        {352, 288, 1},   // and a refused size leaves the decoder usable
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.Show(Pcm_Key_Frame(Test_Pattern(c.width, c.height, 0))), c.pictures)
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(f.e.inet_decoder.arm.refused[0], 1u);
}

TEST(DecoderMemory, TheBlockIsKeptWhileTheDecoderHoldsPicturesAndThenFreed) {
    DecodeFixture f;
    EXPECT_EQ(ARM_Init(f.e, 704, 576), 0);  // a second call keeps the block
    uint8_t* block = f.e.inet_decoder.arm.INet_Base_Buf;
    ASSERT_NE(block, nullptr);
    const Frame key = Pcm_Key_Frame(Test_Pattern(32, 32, 0));
    ASSERT_EQ(f.Show(key), 1);
    EXPECT_EQ(Close_ARM(f.e), -1);  // the key frame is still a reference
    EXPECT_EQ(f.e.inet_decoder.arm.INet_Base_Buf, block);
    avcodec_flush_buffers(f.e.inet_decoder.stream[0].context);
    EXPECT_EQ(f.e.inet_decoder.arm.in_use[0], 0);
    EXPECT_EQ(Close_ARM(f.e), 0);
    EXPECT_EQ(f.Show(key), 0);
    EXPECT_EQ(ARM_Init(f.e, 0, 576), -1);
}

}  // namespace
}  // namespace vistrel
