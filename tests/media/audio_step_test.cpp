// The audio step: which units reach the ring, how they are converted, the
// gate that keeps audio behind the picture, and the flushes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio_fixture.h"

namespace vistrel::testing {
namespace {

// Each 16-bit sample gives one ring byte, so 1024 bytes of samples become 512. The low bytes count
// upwards from 0, so a converter that took them would leave differing values where one constant is
// expected.
TEST(AudioStep, AUnitOf1088BytesAdds512SamplesEachTheHighByteWithTheOffset) {
    struct Case {
        uint32_t offset;
        // The offset is added within eight bits: 0x40 + 0x80 is 0xC0, and 0xC0 + 0x80 is 0x140, of
        // which 0x40 remains.
        uint8_t high, expected;
    };
    for (const Case c : {Case{0, 0x40, 0x40}, Case{0x80, 0x40, 0xC0}, Case{0x80, 0xC0, 0x40}}) {
        SCOPED_TRACE(c.offset);
        AudioFixture f;
        f.e.icmd.Audio_Offset = c.offset;
        // The fixture has already published a view in its constructor, so a setting changed
        // afterwards is followed by another publish.
        f.Publish();
        Unit_Fields u = Audio_Unit(1, 512, c.high);
        ASSERT_EQ(Body(u).size(), kVidoHeadSize + 1088u);
        f.Push_Audio(u);
        EXPECT_EQ(f.Step(), 0);
        EXPECT_EQ(f.Ring_Len(), 512u);
        EXPECT_EQ(f.a.ring[0], c.expected);
        EXPECT_EQ(f.a.ring[511], c.expected);
        EXPECT_EQ(f.a.channel, 1) << "the first accepted unit chooses the camera";
        EXPECT_EQ(f.a.present, 1);
        EXPECT_EQ(f.Stream_Len(), 0u);
    }
}

TEST(AudioStep, OnlyTheWatchedCameraOfASingleViewOrPlaybackIsAccepted) {
    struct Case {
        const char* name;
        // A 9 marks a channel that must not decide the case. Live mode goes by the live channel
        // and needs split_mode 0; playback goes by its own channel whatever the split; player mode
        // accepts camera 2 although both channels say 9.
        uint32_t use_mode, split_mode, live_channel, playback_channel, camera, stream_kind;
        bool accepted;
    };
    const Case cases[] = {
        {"live, camera shown alone", kUseModeLive, 0, 1, 9, 1, kStreamKindLive, true},
        {"live quad page", kUseModeLive, 1, 1, 9, 1, kStreamKindLive, false},
        {"live, another camera", kUseModeLive, 0, 0, 9, 1, kStreamKindLive, false},
        {"live, a playback stream", kUseModeLive, 0, 1, 9, 1, kStreamKindPlayback, false},
        {"playback channel", kUseModePlayback, 1, 9, 1, 1, kStreamKindPlayback, true},
        {"playback, another camera", kUseModePlayback, 0, 1, 0, 1, kStreamKindPlayback, false},
        {"player stream", kUseModePlayer, 0, 9, 9, 2, kStreamKindPlayer, true},
        {"player, live stream", kUseModePlayer, 0, 9, 9, 2, kStreamKindLive, false},
        {"setup", kUseModeSetup, 0, 1, 1, 1, kStreamKindLive, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.Command().use_mode = c.use_mode;
        f.Command().live_block.split_mode = c.split_mode;
        f.Command().live_block.channel = c.live_channel;
        f.Command().playback_block.channel = c.playback_channel;
        f.Publish();
        Unit_Fields u = Audio_Unit(c.camera, 256);
        u.stream_kind = c.stream_kind;
        f.Push_Audio(u);
        EXPECT_EQ(f.Step(), 0);
        EXPECT_EQ(f.Ring_Len(), c.accepted ? 256u : 0u);
        EXPECT_EQ(f.a.present, c.accepted ? 1 : 0);
        EXPECT_EQ(f.a.close_display_avout, c.accepted ? 1 : 0) << "a rejected unit clears it";
        // A rejected unit has to leave the buffer as well, or it would block the units behind it.
        EXPECT_EQ(f.Stream_Len(), 0u) << "accepted or not, the unit is taken";
    }
}

TEST(AudioStep, AudioAheadOfThePictureWaitsUntilThePictureCatchesUp) {
    AudioFixture f;
    Unit_Fields u = Audio_Unit(1, 256);
    u.stamp = kTestStamp;
    u.frame_no = 10;
    // Frames are counted as the low 24 bits of the stamp times 25, plus the frame number. With the
    // picture at index - 1 the audio is one frame ahead and must wait; at index it may play.
    const uint32_t index = (kTestStamp & 0xFFFFFF) * 25 + 10;
    f.Player().chan[1].frame_index = index - 1;  // the picture shown is one frame earlier
    f.Publish();
    f.Push_Audio(u);
    const uint32_t stored = f.Stream_Len();
    EXPECT_EQ(f.Step(), 1);
    EXPECT_EQ(f.Stream_Len(), stored) << "the whole body is put back";
    EXPECT_EQ(f.Ring_Len(), 0u);
    // The second wait shows that the unit put back can be read again from its head and is not used
    // up by trying.
    EXPECT_EQ(f.Step(), 1) << "it waits again";

    f.Player().chan[1].frame_index = index;
    f.Publish();
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 256u);
    EXPECT_EQ(f.Stream_Len(), 0u);
}

// A unit is checked against the resync frame first and the chosen camera later, and either check
// drops it for good, unlike the gate above, which puts it back.
TEST(AudioStep, UnitsBeforeTheResyncFrameAndUnitsOfAnotherCameraAreDropped) {
    AudioFixture f;
    f.Player().chan[1].first_stamp = kTestStamp;
    // The resync frame itself counts as on time: frame 4 is dropped and frame 5 is played.
    f.Player().chan[1].first_frame = 5;
    f.Publish();
    Unit_Fields early = Audio_Unit(1, 256);
    early.frame_no = 4;
    f.Push_Audio(early);
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 0u);
    EXPECT_EQ(f.a.channel, -1) << "a dropped unit chooses no camera";

    Unit_Fields on_time = Audio_Unit(1, 256);
    on_time.frame_no = 5;
    f.Push_Audio(on_time);
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 256u);

    // The view moves to camera 0 without a key (the audio channel stays 1).
    f.Command().live_block.channel = 0;
    // Publishing alone does not choose the camera afresh; that takes Audio_Key_Reset. Camera 0's
    // unit therefore suits the view but not the audio channel, and the ring stays at 256 bytes.
    f.Publish();
    f.Push_Audio(Audio_Unit(0, 256));
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 256u) << "camera 0 is not the camera chosen";
}

TEST(AudioStep, WithTheSoundOffTheUnitIsConsumedAndTheRingLeftAlone) {
    AudioFixture f;
    f.a.on = 0;
    f.Push_Audio(Audio_Unit(1, 256));
    // With a second unit waiting, an empty buffer after a single step shows that the whole buffer
    // was cleared, not just one unit taken.
    f.Push_Audio(Audio_Unit(1, 256));
    EXPECT_EQ(f.Step(), 1);
    EXPECT_EQ(f.a.channel, 1);
    EXPECT_EQ(f.a.started, 0);
    EXPECT_EQ(f.Ring_Len(), 0u);
    EXPECT_EQ(f.Stream_Len(), 0u) << "choosing the camera empties the buffer";
}

// The two outcomes differ in what happens to the good unit behind the bad one: a corrupt head
// takes it along in the flush, while a unit with another tag is stepped over alone.
TEST(AudioStep, CorruptHeadsFlushTheBufferAndForeignUnitsAreSkipped) {
    struct Case {
        const char* name;
        uint32_t channel, samples, link_tag;
        int result;
        bool flushed;
    };
    const Case cases[] = {
        {"a body of 8 KiB", 1, 4000, 0, 1, true},
        {"channel 15", 15, 256, 0, 1, true},
        {"another connection's tag", 1, 256, 77, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.Command().send_sequence = 5;
        f.Publish();
        Unit_Fields bad = Audio_Unit(1, c.samples);
        bad.channel = c.channel;
        bad.link_tag = c.link_tag;
        f.Push_Audio(bad);
        Unit_Fields good = Audio_Unit(1, 256);
        // Matches the send_sequence published above, so this unit is accepted once its turn comes.
        good.link_tag = 5;
        f.Push_Audio(good);
        EXPECT_EQ(f.Step(), c.result);
        EXPECT_EQ(f.Ring_Len(), 0u);
        if (c.flushed) {
            EXPECT_EQ(f.Stream_Len(), 0u);
        } else {
            // The first step used up only the foreign unit, so the ring was still empty; this one
            // adds the 256 samples of the good unit.
            EXPECT_EQ(f.Step(), 0) << "the next unit is read from its own head";
            EXPECT_EQ(f.Ring_Len(), 256u);
        }
    }
}

TEST(AudioStep, InBackupDownloadTheBackupStepGetsTheUnitOnlyAsFarAsItsBodyBroughtIt) {
    struct Case {
        const char* name;
        // A block is 64 bytes, so 17 blocks are 1088. The length handed on is the smaller of the
        // claim and the body: 4 blocks give 256, while 64 blocks claim 4096 and are cut to 1088.
        // Without the cut, the 0xEE bytes of the earlier unit would go into the movie.
        uint32_t claimed_blocks;  // the frame head's length; the body holds 17 blocks
        uint32_t dec_len;
    };
    const Case cases[] = {
        {"the length the body has", 17, 1088},
        {"a shorter length", 4, 256},
        {"more than the body holds", 64, 1088},
        {"the largest length there is", 0xFFFF, 1088},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioFixture f;
        f.Command().use_mode = kUseModeBackup;
        f.Command().backup_block.channel = 1;
        // Bytes of an earlier, longer unit still lie in the decode buffer.
        std::fill_n(f.Player().decode_buf.get(), 8192, 0xEE);
        Unit_Fields u = Audio_Unit(1, 512);
        std::vector<uint8_t> body = Body(u);
        ASSERT_EQ(body.size(), kVidoHeadSize + 1088u);
        // The block count sits in the upper half of the head's little-endian word, hence the shift
        // by 16.
        put_u32le(&body[kVidoHeadSize + kFHeadLenWordAt], c.claimed_blocks << 16);
        ASSERT_EQ(Audio_Stream_Append(f.e, body.data(), uint32_t(body.size()), false), 0);
        // Called directly and not through Step, as its result tells a waiting unit from a refusal
        // to read another.
        EXPECT_EQ(get_Decode_Audio_Stream(f.e, f.Player()), kPlayUnitWaiting)
            << "the unit waits in the decode buffer for the download";
        EXPECT_EQ(f.Player().dec_len, c.dec_len);
        EXPECT_EQ(get_Decode_Audio_Stream(f.e, f.Player()), 1) << "no further unit while one waits";
        EXPECT_EQ(f.Ring_Len(), 0u) << "backup audio goes to the movie, not the ring";
    }
}

TEST(AudioStep, AClearedFlagOfTheSixFamilyFlushesAllAudioOnce) {
    AudioFixture f;
    f.e.icmd.mach_alt_flag = 1;
    f.Publish();
    f.Push_Audio(Audio_Unit(1, 256));
    // This step puts 256 bytes in the ring, and the unit pushed next waits in the buffer, so the
    // flush has something to clear in both places.
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 256u);
    f.Push_Audio(Audio_Unit(1, 256));
    f.a.close_display_avout = 0;
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Ring_Len(), 0u);
    EXPECT_EQ(f.Stream_Len(), 0u);
    // The step sets the flag again itself; otherwise each later step would flush anew and no audio
    // would get through.
    EXPECT_EQ(f.a.close_display_avout, 1);

    // Other recorders keep their audio when the flag is cleared.
    AudioFixture g;
    // Here mach_alt_flag is left as the fixture has it, and the unit reaches the ring despite the
    // cleared flag.
    g.Push_Audio(Audio_Unit(1, 256));
    g.a.close_display_avout = 0;
    EXPECT_EQ(g.Step(), 0);
    EXPECT_EQ(g.Ring_Len(), 256u);
}

TEST(AudioStep, ARecorderThatPlaysItsOwnAudioGivesNoLocalOutput) {
    AudioFixture f;
    f.Set_Mach_Word(kMachAudioOutputAt, 2);
    f.Publish();
    f.Push_Audio(Audio_Unit(1, 256));
    EXPECT_EQ(f.Step(), 0);
    // The unit still counts as audio being present; only its samples are kept out of the ring.
    EXPECT_EQ(f.a.present, 1);
    EXPECT_EQ(f.Ring_Len(), 0u);
}

TEST(AudioStep, WhileAKeyChangesTheViewTheStepWaitsAndTheCameraIsChosenAfresh) {
    AudioFixture f;
    f.Push_Audio(Audio_Unit(1, 256));
    EXPECT_EQ(f.Step(), 0);
    // From here until the next publish the step returns 1 and leaves buffer and ring as they are.
    Audio_Key_Reset(f.e);
    f.Push_Audio(Audio_Unit(1, 256));
    EXPECT_EQ(f.Step(), 1);
    EXPECT_EQ(f.Ring_Len(), 256u) << "nothing taken while the view is changing";
    f.Command().live_block.channel = 0;
    f.Publish();
    // The buffer now holds camera 1's unit followed by camera 0's, so two steps are needed: one to
    // reject the old unit and one to choose camera 0.
    f.Push_Audio(Audio_Unit(0, 256));
    EXPECT_EQ(f.Step(), 0) << "the old camera's unit is rejected";
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.a.channel, 0);
    // 256 and not 512: the old camera's bytes are gone once the new one is chosen.
    EXPECT_EQ(f.Ring_Len(), 256u) << "the new camera starts a fresh ring";
}

TEST(AudioStep, TheSecondaryChannelStreamIsReadByFrameHeadsAndASerialGapClearsTheFlag) {
    AudioFixture f;
    // Units lie in the buffer without VIDO heads.
    f.a.view.qvrt = 1;
    // The camera is set beforehand because choosing one empties the buffer, as the test with the
    // sound off shows, and the units behind the first would be lost.
    f.a.channel = 1;
    for (uint32_t serial : {1u, 2u, 4u}) {
        Unit_Fields u = Audio_Unit(1, 256);
        // The serial number lies from bit 17 upwards, above the rate code of 500. The serials 1,
        // 2, 4 leave out 3, so the first two steps find no gap and the third does.
        u.rate_code = 500 | (serial << 17);
        const std::vector<uint8_t> body = Body(u);
        ASSERT_EQ(Audio_Stream_Append(f.e, body.data() + kVidoHeadSize,
                                      uint32_t(body.size() - kVidoHeadSize), true),
                  0);
    }
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.a.close_display_avout, 1);
    EXPECT_EQ(f.Ring_Len(), 512u);
    // A gap is not an error for the step: it still returns 0 and takes the unit, and only the flag
    // tells of the missing one.
    EXPECT_EQ(f.Step(), 0);
    EXPECT_EQ(f.a.close_display_avout, 0) << "serial 4 after 2";
    EXPECT_EQ(f.Stream_Len(), 0u);
}

}  // namespace
}  // namespace vistrel::testing
