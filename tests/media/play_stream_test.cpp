/*
 * Pushes hand-built recorder units into the player's video stream buffer, runs the player one tick
 * at a time on simulated time, and checks the outcome in the pivot records. A unit is taken from
 * the buffer into the decode buffer, given a due time on its channel's clock, and shown once that
 * time is near; a refused unit is consumed but still acknowledged. Two tests at the start cover
 * the frame head's bit layout and validity rule alone. Since time moves only through advance_ms,
 * due times can be compared to the millisecond.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/h264_header.h"
#include "play_fixture.h"

namespace vistrel {
namespace {

using testing::Body;
using testing::PlayFixture;
using testing::Unit_Fields;

// Keeps one player and one sequence counter for a whole test, so units built one after another
// form an unbroken stream on channel 0. Tests that run a table of cases make a fresh PlayFixture
// per case instead, so that no timing or sequence state leaks between cases.
class PlayStreamTest : public ::testing::Test {
protected:
    PlayFixture f;
    // Must stay declared after f: members are initialised in declaration order, and this reference
    // binds to f's engine.
    Engine& e = f.e;
    uint32_t seq = 0;

    PLAY_PIVOT_STRUCT_H& P() { return f.Player(); }
    // A running total of the pictures shown, so tests compare it with the sum so far, not with the
    // last tick.
    uint32_t Shown() { return P().ShowImageLive; }
    void Tick() { PLAY_Service_Routine(e); }
    // The fields of the next unit of channel 0, in sequence.
    Unit_Fields Next(uint32_t picture_type = 1) {
        Unit_Fields s;
        // Building a unit uses up its number even if it is never pushed. A test makes a gap by
        // raising seq once more before the call.
        s.chan_seq = ++seq;
        s.picture_type = picture_type;
        // Differs from unit to unit, so the acknowledged tag tells which unit the player consumed
        // last.
        s.ack_tag = 1000 + seq;
        return s;
    }
    Unit_Fields Key() { return Next(kPictureKey); }
    // Sends one unit and runs one tick.
    void Feed(const Unit_Fields& s) {
        f.Push(s);
        Tick();
    }
};

TEST(FrameHeadTest, FieldsSitAtTheirOffsetsAndBits) {
    // The words are little-endian. 0x40000A17 holds kind 1 in its top two bits, 0x0A KiB and frame
    // 0x17 = 23; 0x0021005A holds 33 blocks of 64 bytes in its upper half and the mark in its low
    // byte; 0x00C03E80 holds 500 << 5 = 0x3E80 with serial 3 from bit 22 up.
    const uint8_t raw[32] = {0x00, 0x00, 0x00, 0x03,   // marker
                             0x78, 0x56, 0x34, 0x12,   // stamp
                             0x17, 0x0A, 0x00, 0x40,   // video, 10 KiB, frame 23
                             36,   44,   0x3C, 0x25,   // h, w, cam 3 aspect 3, P 5 more
                             0x5A, 0x00, 0x21, 0x00,   // 33 blocks, mark 0x5A
                             0x00, 0x00, 0x00, 0x20,   // stream kind 1
                             0x80, 0x3E, 0xC0, 0x00,   // rate 500, serial 3
                             0x07, 0x00, 0x00, 0x00};  // stamp_corr 7
    H_File_Head_rec_H h = Read_FHead_Rec(raw);
    EXPECT_EQ(h.marker, kFrameHeadMarker);
    EXPECT_EQ(h.stamp, 0x12345678u);
    EXPECT_EQ(FHead_Unit_Kind(h), kUnitKindVideo);
    EXPECT_EQ(FHead_Group_KiB(h), 10u);
    EXPECT_EQ(FHead_Frame_No(h), 23u);
    EXPECT_EQ(h.height_mb, 36);
    EXPECT_EQ(h.width_mb, 44);
    EXPECT_EQ(FHead_Camera(h), 3u);
    EXPECT_EQ(FHead_Aspect(h), 3u);
    EXPECT_EQ(get_FHead_Rec_Slice(h), 2u);
    EXPECT_EQ(FHead_Further_Units(h), 5u);
    EXPECT_EQ(FHead_Unit_Len(h), 33u * 64);
    EXPECT_EQ(FHead_Mark_Byte(h), 0x5Au);
    EXPECT_EQ(FHead_Stream_Kind(h), kStreamKindPlayback);
    EXPECT_EQ(FHead_Rate_Code(h), 500u);
    EXPECT_EQ(FHead_Serial(h), 3u);
    EXPECT_EQ(h.stamp_corr, 7u);
    uint8_t back[32];
    Write_FHead_Rec(h, back);
    // The round trip compares all 32 bytes, so a bit that no getter returns would still be missed
    // if writing lost it.
    EXPECT_EQ(std::vector<uint8_t>(back, back + 32), std::vector<uint8_t>(raw, raw + 32));
}

TEST(FrameHeadTest, ValidityRule) {
    struct Case {
        const char* what;
        void (*change)(H_File_Head_rec_H&);
        bool valid;
    };
    // Each entry changes a head that is valid to begin with, so a refusal can only come from that
    // change. The value 0x00FF for the length word fills just the low half: the block count in the
    // upper half is zero, which counts as no length.
    const Case cases[] = {
        {"good video", [](H_File_Head_rec_H&) {}, true},
        {"wrong marker", [](H_File_Head_rec_H& h) { h.marker = 0x01000000; }, false},
        {"kind 0", [](H_File_Head_rec_H& h) { h.kind_word = 0; }, false},
        {"kind 3", [](H_File_Head_rec_H& h) { h.kind_word = 3u << 30; }, false},
        {"no length", [](H_File_Head_rec_H& h) { h.len_word = 0x00FF; }, false},
        {"video without stamp", [](H_File_Head_rec_H& h) { h.stamp = 0; }, false},
        {"video without width", [](H_File_Head_rec_H& h) { h.width_mb = 0; }, false},
        {"video without height", [](H_File_Head_rec_H& h) { h.height_mb = 0; }, false},
        {"audio needs no picture",
         [](H_File_Head_rec_H& h) {
             // Kind 2 is accepted with neither a stamp nor a picture size; those are demanded of
             // video only.
             h.kind_word = 2u << 30;
             h.stamp = 0;
             h.width_mb = h.height_mb = 0;
         },
         true},
    };
    for (const Case& c : cases) {
        H_File_Head_rec_H h = testing::Frame_Head_Of(Unit_Fields{}, 96);
        c.change(h);
        // The player's check and the general one must give the same answer for every case.
        EXPECT_EQ(check_PLAY_FHead_rec(h), c.valid) << c.what;
        EXPECT_EQ(check_FHead_rec(h), c.valid) << c.what;
    }
}

TEST_F(PlayStreamTest, KeyFrameGetsTheStreamHeaderInFrontAndPredictedFrameDoesNot) {
    Unit_Fields key = Key();
    // A 4-byte big-endian length of 2, the two bytes it covers (0x65 marks an H.264 key slice) and
    // two bytes beyond it. All eight must reach the decode buffer unchanged.
    key.payload = {0, 0, 0, 2, 0x65, 0x88, 0xAA, 0xBB};
    Feed(key);
    ASSERT_EQ(Shown(), 1u);
    EXPECT_EQ(P().new_keyframe, 1u);
    uint8_t header[kH264DataHeaderMaxSize];
    // 44 x 36 macroblocks is the size in the default unit fields, so this is the header the player
    // should have built from the frame head.
    const int32_t n = Make_H264_Data_Header(header, sizeof header, 44, 36);
    ASSERT_GT(n, 0);
    // Taken once and read again after the second frame, so the test also relies on the decode
    // buffer staying at the same address.
    const uint8_t* buf = P().decode_buf.get();
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + n), std::vector<uint8_t>(header, header + n));
    EXPECT_EQ(std::vector<uint8_t>(buf + n, buf + n + 8), key.payload);

    Unit_Fields p = Next();
    // With no interval the frame is due at once, so the single tick in Feed both takes and shows
    // it.
    p.interval_ms = 0;
    p.payload = {0, 0, 0, 2, 0x41, 0x9A, 0xCC, 0xDD};
    Feed(p);
    ASSERT_EQ(Shown(), 2u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 8), p.payload);
}

TEST_F(PlayStreamTest, PredictedFramesAfterAGapWaitForTheNextKeyFrame) {
    Feed(Key());
    Unit_Fields p = Next();
    p.interval_ms = 0;
    Feed(p);
    ASSERT_EQ(Shown(), 2u);

    f.time.advance_ms(500);
    ++seq;  // chan_seq 3 never arrives
    Unit_Fields after_gap = Next();
    Feed(after_gap);
    EXPECT_EQ(Shown(), 2u);
    EXPECT_EQ(f.Info().ack_tag, after_gap.ack_tag) << "a dropped unit is still acknowledged";
    // This unit does follow its predecessor in number, yet it is dropped too: once a unit is lost,
    // only a key frame ends the wait.
    Feed(Next());
    EXPECT_EQ(Shown(), 2u);
    EXPECT_EQ(f.Video_Stored(), 0u);

    Unit_Fields key = Key();
    key.stamp = testing::kTestStamp + 9;
    key.frame_no = 4;
    // A full second, which would show up in due_ms if the key frame were timed by its interval
    // instead of restarting the clock.
    key.interval_ms = 1000;
    Feed(key);
    EXPECT_EQ(Shown(), 3u);
    const PLAY_CHAN_STRUCT_H& chan = P().chan[0];
    EXPECT_EQ(chan.resync, 0u);
    EXPECT_EQ(chan.due_ms, Play_Channel_Ms(e, 0)) << "timing restarts at the key frame";
    EXPECT_EQ(chan.first_stamp, key.stamp);
    EXPECT_EQ(chan.first_frame, 4u);
    EXPECT_EQ(f.Info().last_seq[0], key.chan_seq);
}

TEST_F(PlayStreamTest, UnitsTheModeDoesNotWantAreConsumedAndAcknowledgedButNotShown) {
    struct Case {
        const char* what;
        uint32_t use_mode;
        void (*change)(Unit_Fields&);
        bool shown;
    };
    const Case cases[] = {
        {"live unit", kUseModeLive, [](Unit_Fields&) {}, true},
        {"link tag of the current command", kUseModeLive, [](Unit_Fields& s) { s.link_tag = 3; },
         true},
        {"link tag of an older command", kUseModeLive, [](Unit_Fields& s) { s.link_tag = 2; },
         false},
        {"playback stream in live", kUseModeLive,
         [](Unit_Fields& s) { s.stream_kind = kStreamKindPlayback; }, false},
        {"live stream in playback", kUseModePlayback, [](Unit_Fields&) {}, false},
        {"playback stream in playback", kUseModePlayback,
         [](Unit_Fields& s) { s.stream_kind = kStreamKindPlayback; }, true},
        {"player stream in player mode", kUseModePlayer,
         [](Unit_Fields& s) { s.stream_kind = kStreamKindPlayer; }, true},
        {"live stream in player mode", kUseModePlayer, [](Unit_Fields&) {}, false},
        {"anything in setup", kUseModeSetup, [](Unit_Fields&) {}, false},
        {"channel 16 outside live", kUseModePlayback,
         [](Unit_Fields& s) {
             s.channel = 16;
             s.stream_kind = kStreamKindPlayback;
         },
         false},
        {"wrong marker", kUseModeLive, [](Unit_Fields& s) { s.marker = 0x04000000; }, false},
        {"no picture width", kUseModeLive, [](Unit_Fields& s) { s.width_mb = 0; }, false},
        {"no stamp", kUseModeLive, [](Unit_Fields& s) { s.stamp = 0; }, false},
        {"predicted frame first", kUseModeLive, [](Unit_Fields& s) { s.picture_type = 1; }, false},
        {"head only", kUseModeLive, [](Unit_Fields& s) { s.payload.clear(); }, false},
    };
    for (const Case& c : cases) {
        PlayFixture g;
        g.Command().use_mode = c.use_mode;
        // The current command is number 3. A unit with link tag 3 passes and one with tag 2 is
        // refused, while the default tag 0 in the other cases is accepted as well.
        g.Command().send_sequence = 3;
        Unit_Fields s;
        s.ack_tag = 77;
        c.change(s);
        g.Push(s);
        g.Push(s);  // a second unit stays for the next tick
        PLAY_Service_Routine(g.e);
        EXPECT_EQ(g.Player().ShowImageLive, c.shown ? 1u : 0u) << c.what;
        EXPECT_EQ(g.Info().ack_tag, 77u) << c.what;
        // One picture is shown per tick, so after a shown unit its twin is still stored: 128 + 32
        // + 64 = 224 bytes with the default payload. Refused units do not end the tick, so both
        // are gone.
        EXPECT_EQ(g.Video_Stored(), c.shown ? Body(s).size() : 0u)
            << c.what << ": rejected units are consumed in the same tick";
    }
}

TEST_F(PlayStreamTest, ImpossibleHeadsEmptyTheWholeBuffer) {
    struct Case {
        const char* what;
        void (*change)(std::vector<uint8_t>&);
    };
    // 0x40000 is 256 KiB, written over the body length at offset 0. Offset 0x14 is the channel,
    // where 16 is the highest number in use, and a length of 100 is less than the 128-byte VIDO
    // head alone.
    const Case cases[] = {
        {"body of 256 KiB", [](std::vector<uint8_t>& b) { put_u32le(b.data(), 0x40000); }},
        {"channel 17", [](std::vector<uint8_t>& b) { put_u32le(b.data() + 0x14, 17); }},
        {"body shorter than its head", [](std::vector<uint8_t>& b) { put_u32le(b.data(), 100); }},
    };
    for (const Case& c : cases) {
        PlayFixture g;
        std::vector<uint8_t> bad = Body(Unit_Fields{});
        c.change(bad);
        g.Push(bad);
        // A good unit behind the bad one must be discarded with it: the buffer is emptied, not
        // searched for the next usable head.
        g.Push(Unit_Fields{});
        EXPECT_EQ(get_Decode_Stream(g.e, g.Player()), 1) << c.what;
        EXPECT_EQ(g.Video_Stored(), 0u) << c.what;
        EXPECT_EQ(g.Player().ShowImageLive, 0u) << c.what;
    }
}

TEST_F(PlayStreamTest, LiveChannelsThatLagArePacedFaster) {
    struct Case {
        int lag_frames;
        uint32_t due_step;
    };
    // 25 frames per second, 40 ms frames: more than a second behind, the
    // interval shrinks by lag / (120 x 25).
    const Case cases[] = {{0, 40}, {25, 40}, {26, 39}, {40, 39}, {1500, 20}, {2999, 0}, {4000, 0}};
    // Exactly 25 frames behind is not yet more than a second, so the interval stays 40. At 26 it
    // is 40 x (3000 - 26) / 3000 = 39.65, cut to 39; at 1500 it halves to 20; at 2999 it rounds
    // down to 0, and at 4000 it stays 0 instead of going negative.
    for (const Case& c : cases) {
        PlayFixture g;
        Unit_Fields key;
        key.chan_seq = 1;
        g.Push(key);
        PLAY_Service_Routine(g.e);
        ASSERT_EQ(g.Player().ShowImageLive, 1u);
        const uint32_t due0 = g.Player().chan[0].due_ms;
        Unit_Fields p;
        p.chan_seq = 2;
        p.picture_type = 1;
        p.sec = 100;
        p.frame_in_sec = 3;
        // The newest received position is set by hand, because Push writes straight to the stream
        // buffer. A lag of 26 gives second 101, frame 4 against the unit's second 100, frame 3: 25
        // + 1 frames.
        g.Player().chan[0].newest_sec = 100 + uint32_t(c.lag_frames / 25);
        g.Player().chan[0].newest_frame = 3 + uint32_t(c.lag_frames % 25);
        g.Push(p);
        PLAY_Service_Routine(g.e);
        // No time passes between the two ticks, so the difference is the interval that was applied
        // and nothing else.
        EXPECT_EQ(g.Player().chan[0].due_ms - due0, c.due_step) << c.lag_frames << " frames behind";
    }
}

TEST_F(PlayStreamTest, FramesFarAheadAreShownAtOnceAndNearOnesWait) {
    Feed(Key());
    Unit_Fields far = Next();
    far.interval_ms = 12000;
    Feed(far);
    EXPECT_EQ(Shown(), 2u) << "12 s ahead: a clock jump, shown now";

    // Brings the due time back to now, so that the 5 seconds of the next frame are counted from
    // here and not from where the 12-second frame left it.
    P().chan[0].due_ms = Play_Channel_Ms(e, 0);
    Unit_Fields near = Next();
    near.interval_ms = 5000;
    Feed(near);
    EXPECT_EQ(Shown(), 2u) << "5 s ahead: waits";
    // The frame has already left the stream buffer and waits in the decode buffer; a non-zero
    // dec_len marks that.
    EXPECT_NE(P().dec_len, 0u);
    // 4984 of 5000 ms leave 16 ms, one too many. The further millisecond brings the frame to the
    // 15 ms limit, which is inclusive.
    f.time.advance_ms(4984);
    Tick();
    EXPECT_EQ(Shown(), 2u);
    f.time.advance_ms(1);
    Tick();
    EXPECT_EQ(Shown(), 3u) << "within 15 ms of its time it is shown";
}

// Calls the presenting step directly on a player whose waiting frame is faked through its fields,
// so no unit has to be pushed. The call returns 1 whether or not the frame is shown; the outcome
// is read from dec_len, the acknowledged tag and first_channel, which change only when it is
// shown.
TEST(PlayPresentTest, AFrameWaitsForItsTimeUnlessItIsFarAheadOrOnChannel16) {
    struct Case {
        const char* what;
        uint32_t use_mode;
        uint32_t channel;
        uint32_t ahead_ms;
        bool shown;
    };
    const Case cases[] = {
        {"due now", kUseModeLive, 0, 0, true},
        {"within 15 ms", kUseModeLive, 3, 15, true},
        {"16 ms ahead", kUseModeLive, 3, 16, false},
        {"just under 10 s ahead", kUseModeLive, 15, 9999, false},
        {"10 s ahead: a clock jump", kUseModeLive, 15, 10000, true},
        {"channel 16 never waits", kUseModeLive, 16, 5000, true},
        {"remote playback waits however far ahead", kUseModePlayback, 0, 20000, false},
        {"remote playback, due", kUseModePlayback, 0, 10, true},
    };
    for (const Case& c : cases) {
        PlayFixture g;
        g.Command().use_mode = c.use_mode;
        g.time.advance_ms(1000);
        PLAY_PIVOT_STRUCT_H& p = g.Player();
        p.cur_channel = c.channel;
        p.dec_len = 100;
        p.ack = 55;
        // Set relative to the channel's own clock, so ahead_ms is exactly the distance the
        // presenting step sees.
        p.chan[c.channel].due_ms = Play_Channel_Ms(g.e, c.channel) + c.ahead_ms;
        EXPECT_EQ(INet_Play_Video(g.e, p, 0), 1) << c.what;
        EXPECT_EQ(p.dec_len == 0, c.shown) << c.what;
        EXPECT_EQ(g.Info().ack_tag, c.shown ? 55u : 0u) << c.what;
        EXPECT_EQ(p.first_channel, c.shown ? int32_t(c.channel) : -1) << c.what;
    }
}

TEST_F(PlayStreamTest, ANewPlaybackRequestRestartsTheTiming) {
    f.Command().use_mode = kUseModePlayback;
    Unit_Fields key = Key();
    key.stream_kind = kStreamKindPlayback;
    Feed(key);
    ASSERT_EQ(Shown(), 1u);
    f.time.advance_ms(3000);
    Tick();
    // Late frames in playback are due one interval from now.
    Unit_Fields late = Next();
    late.stream_kind = kStreamKindPlayback;
    Feed(late);
    // The frame comes 3 seconds late, but the delay is not made up: due time is the present plus
    // its 40 ms interval.
    EXPECT_EQ(P().chan[0].due_ms, Play_Channel_Ms(e, 0) + 40);
    EXPECT_EQ(Shown(), 1u) << "it waits for that interval";
    f.time.advance_ms(40);
    Tick();
    ASSERT_EQ(Shown(), 2u);

    f.time.advance_ms(500);
    ++f.Command().send_sequence;  // play, pause or a new time was asked for
    // A predicted frame in unbroken sequence, so the restart below can only come from the changed
    // command number and not from a key frame.
    Unit_Fields next = Next();
    next.stream_kind = kStreamKindPlayback;
    Feed(next);
    EXPECT_EQ(P().play_id, f.Command().send_sequence);
    EXPECT_EQ(Play_Channel_Ms(e, 0), 0u) << "the channel clocks started again";
    // The clock restarts at 0 and the frame's 40 ms interval is added to that.
    EXPECT_EQ(P().chan[0].due_ms, 40u);
}

TEST_F(PlayStreamTest, PlaybackShowsOnlyThePlaybackCamera) {
    f.Command().use_mode = kUseModePlayback;
    f.Command().playback_block.channel = 2;
    Unit_Fields other = Key();
    other.stream_kind = kStreamKindPlayback;
    // The camera in the frame head decides, not the unit's channel, which is 0 for both units
    // here.
    other.camera = 3;
    Feed(other);
    EXPECT_EQ(Shown(), 0u);
    EXPECT_EQ(f.Video_Stored(), 0u);
    EXPECT_EQ(f.Info().ack_tag, other.ack_tag);
    Unit_Fields mine = Key();
    mine.stream_kind = kStreamKindPlayback;
    mine.camera = 2;
    Feed(mine);
    EXPECT_EQ(Shown(), 1u);
}

TEST_F(PlayStreamTest, RateCodeZeroMeansTenFramesASecond) {
    f.Command().use_mode = kUseModePlayer;
    Unit_Fields key = Key();
    key.stream_kind = kStreamKindPlayer;
    Feed(key);
    const uint32_t due0 = P().chan[0].due_ms;
    Unit_Fields p = Next();
    p.stream_kind = kStreamKindPlayer;
    p.rate_code = 0;
    p.interval_ms = 7;  // the VIDO head's interval is not used in player mode
    Feed(p);
    // In player mode the interval comes from the rate code: 500 stands for 40 ms, so 400 gives 50
    // ms. Code 0 has no such quotient and counts as 100 ms.
    EXPECT_EQ(P().chan[0].due_ms - due0, 100u);
    f.time.advance_ms(100);
    Tick();  // the waiting frame is shown at its time
    // Next returns fresh default fields, so the stream kind has to be set again or the unit would
    // be refused in this mode.
    p = Next();
    p.stream_kind = kStreamKindPlayer;
    p.rate_code = 400;
    Feed(p);
    // The 100 ms of the previous frame plus 20000 / 400 = 50 ms.
    EXPECT_EQ(P().chan[0].due_ms - due0, 150u);
}

TEST_F(PlayStreamTest, StampCorrectionIsDroppedOnceItKeepsChanging) {
    struct Step {
        uint32_t picture_type;
        bool gap;
        uint32_t corr;
        uint32_t applied;
    };
    // The changes from 5 to 6 and from 6 to 7 are still applied. The third one, from 7 to 8, ends
    // the correction, and repeating 8 does not bring it back. The key frame after a gap starts
    // afresh, so 9 is applied again.
    const Step steps[] = {{kPictureKey, false, 5, 5}, {1, false, 5, 5}, {1, false, 6, 6},
                          {1, false, 7, 7},           {1, false, 8, 0}, {1, false, 8, 0},
                          {kPictureKey, true, 9, 9},  {1, false, 9, 9}};
    for (const Step& s : steps) {
        if (s.gap) ++seq;
        Unit_Fields u = Next(s.picture_type);
        // Makes each unit due when taken, so cur_time already belongs to this step when it is
        // checked.
        u.interval_ms = 0;
        u.stamp_corr = s.corr;
        Feed(u);
        EXPECT_EQ(P().cur_time, testing::kTestStamp + s.applied) << "corr " << s.corr;
    }
    EXPECT_EQ(Shown(), 8u);
    // The broken-down time must come from the corrected stamp: the last step adds 9 seconds.
    const Time_Struct_HEADER t = Stamp_To_Time(testing::kTestStamp + 9);
    EXPECT_EQ(e.nowPlay_Time_Stamp.second, t.second);
    EXPECT_EQ(e.nowPlay_Time_Stamp.day, t.day);
}

TEST_F(PlayStreamTest, DecodeTimeIsSmoothedFastUpSlowDown) {
    Feed(Key());  // shown at once: 0 ms counts as 10
    // From 0, a rising value takes 7 parts of the new one and 3 of the old: (3 x 0 + 7 x 10) / 10
    // = 7.
    EXPECT_EQ(f.Info().decode_ms[0], 7u);
    Unit_Fields p = Next();
    p.interval_ms = 400;
    Feed(p);
    f.time.advance_ms(400);  // 400 ms from taken to decoded: 400 / 20
    Tick();
    // 20 is above 7, so the new value weighs 7 of 10 parts again: (21 + 140) / 10, cut to 16.
    EXPECT_EQ(f.Info().decode_ms[0], (3 * 7 + 7 * 20) / 10u);
    p = Next();
    p.interval_ms = 0;
    Feed(p);
    // A falling value has the weights swapped. The frame is shown at once and counts as 10, giving
    // (112 + 30) / 10, cut to 14.
    EXPECT_EQ(f.Info().decode_ms[0], (7 * 16 + 3 * 10) / 10u);
}

TEST_F(PlayStreamTest, AudioOffsetFollowsModeAndPictureWidth) {
    struct Case {
        uint32_t use_mode;
        uint32_t mach_alt;
        uint8_t width_mb;
        uint32_t offset;
    };
    // In live the model flag alone decides. In playback and player mode it is the width: 44 and 22
    // macroblocks (704 and 352 pixels) give 0x80, while 40 and 20 (640 and 320) give 0.
    const Case cases[] = {{kUseModeLive, 0, 44, 0},        {kUseModeLive, 1, 44, 0x80},
                          {kUseModePlayback, 0, 40, 0},    {kUseModePlayback, 0, 20, 0},
                          {kUseModePlayback, 0, 44, 0x80}, {kUseModePlayer, 0, 22, 0x80}};
    for (const Case& c : cases) {
        PlayFixture g;
        g.Command().use_mode = c.use_mode;
        g.e.icmd.mach_alt_flag = c.mach_alt;
        // Neither of the expected values, so a case expecting 0 proves that the offset was
        // written.
        g.e.icmd.Audio_Offset = 0x55;
        Unit_Fields s;
        s.width_mb = c.width_mb;
        // The stream kind has to match the mode, or the unit would be refused and no picture
        // shown.
        s.stream_kind = c.use_mode == kUseModeLive     ? kStreamKindLive
                        : c.use_mode == kUseModePlayer ? kStreamKindPlayer
                                                       : kStreamKindPlayback;
        g.Push(s);
        PLAY_Service_Routine(g.e);
        ASSERT_EQ(g.Player().ShowImageLive, 1u);
        EXPECT_EQ(g.e.icmd.Audio_Offset, c.offset) << c.use_mode << " " << int(c.width_mb);
    }
}

// The steps share one engine and build on each other: the flag left by one tick is the starting
// value of the next.
TEST_F(PlayStreamTest, AnEmptyBufferTurnsTheDisplayBackOn) {
    e.cover_display_vout = 0;
    Tick();
    EXPECT_EQ(e.cover_display_vout, 1);
    // That model family leaves the flag as it is when the buffer runs dry
    // (it runs dry between most pictures): on stays on, off waits for a key.
    e.icmd.mach_alt_flag = 1;
    Tick();
    EXPECT_EQ(e.cover_display_vout, 1) << "a dry buffer must not hide the next pictures";
    e.cover_display_vout = 0;
    Tick();
    EXPECT_EQ(e.cover_display_vout, 0) << "that model family waits for a key frame instead";
    Feed(Key());
    EXPECT_EQ(e.cover_display_vout, 1);
}

TEST_F(PlayStreamTest, PacketFreeResetsTheChannelsItNames) {
    struct Case {
        uint32_t channel;
        int reset;  // record reset, -1 = all
    };
    // 0 names all channels and 1 to 17 name records 0 to 16, one less than the number. Numbers
    // beyond that, such as 18 and 99, fall back to record 0.
    const Case cases[] = {{0, -1}, {1, 0}, {3, 2}, {17, 16}, {18, 0}, {99, 0}};
    for (const Case& c : cases) {
        PlayFixture g;
        for (PLAY_CHAN_STRUCT_H& chan : g.Player().chan) {
            // Both fields start at values that a reset changes, resync to 1 and due_ms to 0, so an
            // untouched record can be told from a reset one.
            chan.resync = 0;
            chan.due_ms = 500;
        }
        g.Info().decode_ms[2] = 9;
        g.Push(Unit_Fields{});
        g.Player().dec_len = 10;
        PLAY_Packet_Free(g.e, g.Player(), c.channel);
        // The stored bytes and the waiting frame are dropped whichever channel is named; only the
        // per-channel records are reset selectively.
        EXPECT_EQ(g.Video_Stored(), 0u);
        EXPECT_EQ(g.Player().dec_len, 0u);
        for (int ch = 0; ch < kPlayChannels; ++ch) {
            const bool reset = c.reset == -1 || c.reset == ch;
            EXPECT_EQ(g.Player().chan[ch].resync, reset ? 1u : 0u) << c.channel << "/" << ch;
            EXPECT_EQ(g.Player().chan[ch].due_ms, reset ? 0u : 500u) << c.channel << "/" << ch;
        }
        EXPECT_EQ(g.Info().decode_ms[2], (c.reset == -1 || c.reset == 2) ? 0u : 9u);
        // With the buffer empty, the credit is back at 95 percent of its size less the reserve.
        EXPECT_EQ(g.Info().credit, kPlayBufferSize * 95 / 100 - kVidoCreditReserve);
    }
}

// A key frame taken 20 ms after the rest of the stream would have been: by
// the interval alone every later frame waits those 20 ms (the standing lead);
// with a presenter that shows pictures when due, the live clock gains on the
// stream until the frames go out as they are taken.
TEST(PlayLiveClockTest, WithAPresenterTheLiveClockLosesTheLeadALateKeyFrameGave) {
    struct Case {
        uint32_t present_ahead_ms;
        uint32_t lead_after_40_frames;
    };
    // The key frame starts the clock at 0, and frame n is due at 40 n but taken at 40 n - 20, so a
    // lead of 20 ms stands. Presenting up to 30 ms ahead must bring it down to 0 within 40 frames.
    const Case cases[] = {{0, 20}, {30, 0}};
    for (const Case& c : cases) {
        PlayFixture g;
        g.e.present_ahead_ms = c.present_ahead_ms;
        Unit_Fields key;
        key.chan_seq = 1;
        g.Push(key);
        PLAY_Service_Routine(g.e);
        ASSERT_EQ(g.Player().ShowImageLive, 1u);
        int64_t lead = -1;
        for (uint32_t n = 1; n <= 40; ++n) {
            g.time.advance_ms(n == 1 ? 20 : 40);  // frame n comes at 40 n - 20
            Unit_Fields p;
            p.chan_seq = 1 + n;
            p.picture_type = 1;
            g.Push(p);
            // The order matters from the second frame on: a frame still waiting holds the decode
            // buffer, so it has to go out before the new one can be taken.
            PLAY_Service_Routine(g.e);  // shows the frame waiting, if any
            PLAY_Service_Routine(g.e);  // takes the new one
            // Widened to a signed type first, so a due time behind the clock would give a negative
            // lead instead of wrapping to a huge one.
            lead = int64_t{g.Player().chan[0].due_ms} - Play_Channel_Ms(g.e, 0);
        }
        EXPECT_EQ(lead, int64_t{c.lead_after_40_frames}) << "ahead " << c.present_ahead_ms;
        // A presenter's frames are decoded up to a tick ahead of their time.
        EXPECT_GE(g.Player().ShowImageLive, c.present_ahead_ms != 0 ? 41u : 40u);
    }
}

}  // namespace
}  // namespace vistrel
