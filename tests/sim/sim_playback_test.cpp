// The recorder in playback mode (use mode 1): the stream shows recorded time
// from the playback block's play_time and follows its status and direction,
// skipping stretches without recordings; live view is unchanged by it.
#include <cstdlib>

#include "sim/video/live_video.h"
#include "sim_schedule_model.h"
#include "sim_session_fixture.h"

namespace vistrel::sim::testing {
namespace {

// The fixture's recorder is made (and the test starts) at this time.
uint32_t Made() {
    return At(2024, 5, 6, 6, 51, 29);
}

struct Play_Unit {
    uint32_t channel, link, sec, frame_in_sec;  // VIDO head
    uint32_t stamp, frame_no, camera, stream_kind;
    bool key;
    // The product needs 64 bits, as a present-day stamp times 25 does not fit in 32. On this scale
    // frame 24 of one second and frame 0 of the next differ by 1, so tests can subtract frames
    // across seconds.
    int64_t frame() const { return int64_t{stamp} * 25 + frame_no; }  // recorded frame index
};

// Decodes the VIDO records of one answer in order. last_ack ends up with the value of the last
// record and keeps its old value when the answer holds none.
std::vector<Play_Unit> Units(const Parsed_Answer& a, uint32_t* last_ack) {
    std::vector<Play_Unit> out;
    for (const Answer_Record* r : a.with_tag("VIDO")) {
        // The VIDO head starts behind the 64-byte record head, and the frame unit starts 128 bytes
        // after that.
        const size_t h = 64, u = 64 + 128;
        Play_Unit p{};
        p.channel = r->word(h + 0x14);
        p.link = r->word(h + 0x34);
        p.sec = r->word(h + 0x24);
        p.frame_in_sec = r->word(h + 0x28);
        p.stamp = r->word(u + 4);
        p.frame_no = r->word(u + 8) & 0xFF;
        p.camera = r->bytes[u + 14] >> 4;
        p.stream_kind = (r->word(u + 0x14) >> 29) & 3;
        // Bits 4 and 5 of this byte are both zero in a key frame.
        p.key = (r->bytes[u + 15] & 0x30) == 0;
        *last_ack = r->word(h + 0x18);
        out.push_back(p);
    }
    return out;
}

std::vector<uint8_t> Play_Block(int32_t status, int32_t direction, uint32_t time,
                                uint32_t channel) {
    std::vector<uint8_t> b(64, 0);
    put32(b, 8, channel);
    // The signed values travel as their 32-bit patterns, so a direction of -1 is sent as
    // 0xFFFFFFFF.
    put32(b, 12, static_cast<uint32_t>(status));
    put32(b, 16, static_cast<uint32_t>(direction));
    put32(b, 20, time);
    return b;
}

class Playback_Test : public Session_Fixture {
protected:
    uint32_t last_ack = 0;

    std::vector<Play_Unit> Command(const std::vector<uint8_t>& block, uint32_t use_mode = 1,
                                   uint32_t mode = 0x200) {
        // The answer to the command can itself carry units, so these are returned and their
        // acknowledgement value is kept for the next poll.
        return Units(Exchange(client.Head(5, client.Icmd(2, mode, use_mode, block))), &last_ack);
    }
    std::vector<Play_Unit> Play(int32_t status, int32_t direction, uint32_t time,
                                uint32_t channel = 3) {
        return Command(Play_Block(status, direction, time, channel));
    }
    // The units of `ms` of the recorder's clock, polled every 40 ms.
    std::vector<Play_Unit> Run(int64_t ms) {
        std::vector<Play_Unit> all;
        // At 25 frames a second a frame lasts 40 ms, so each poll gives time for one more unit:
        // Run(1000) polls 25 times.
        for (int64_t t = 0; t < ms; t += 40) {
            now_ms += 40;
            // Poll sends the value taken from the units before, and Units then replaces it with
            // the newest one.
            for (const Play_Unit& u : Units(Poll(0x300000, last_ack), &last_ack)) all.push_back(u);
        }
        return all;
    }
};

TEST_F(Playback_Test, PlayStartsAtPlayTimeAndAdvancesInRecordedTime) {
    Connect();
    const uint32_t t = At(2024, 4, 20, 10, 30);
    std::vector<Play_Unit> u = Play(1, 1, t);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].stamp, t) << "the first unit shows the chosen time";
    EXPECT_EQ(u[0].frame_no, 0u);
    EXPECT_TRUE(u[0].key);
    const std::vector<Play_Unit> more = Run(1000);
    // The unit from the command's own answer goes in front, so the checks below also cover the
    // step from that answer to the first poll.
    u.insert(u.end(), more.begin(), more.end());
    ASSERT_GE(u.size(), 20u);
    for (size_t i = 0; i < u.size(); ++i) {
        EXPECT_EQ(u[i].stream_kind, 1u) << "playback stream kind";
        EXPECT_EQ(u[i].camera, 3u);
        EXPECT_EQ(u[i].channel, 3u);
        // The units name the ICMD number of the play command that started them.
        EXPECT_EQ(u[i].link, client.icmd_seq);
        EXPECT_EQ(u[i].sec, u[i].stamp) << "the VIDO head carries the recorded time too";
        EXPECT_EQ(u[i].frame_in_sec, u[i].frame_no);
        if (i > 0) {
            EXPECT_EQ(u[i].frame(), u[i - 1].frame() + 1) << "unit " << i;
        }
    }
    // Frame 0 of t and 25 polled units after it lead to frame 25, which is frame 0 of t + 1.
    EXPECT_EQ(u.back().stamp, t + 1) << "one second of play is one recorded second";
    EXPECT_EQ(session->Info().use_mode, 1u);
}

// Under a time correction C the frame heads carry the recorded time less C
// and C as their correction; each frame's sound follows it with the same
// stamp and frame number, the playback stream kind and signed samples (the
// pictures are 704 wide), so that a client gates it against the pictures.
TEST_F(Playback_Test, PlayedFramesAndTheirSoundCarryRawStampsAndTheCorrection) {
    constexpr uint32_t kCorrection = 3600;
    RecorderOptions o = Test_Options(&now_ms);
    o.audio = true;
    o.stamp_correction = kCorrection;
    Make(o);
    Connect();
    const uint32_t t = At(2024, 4, 20, 10, 30);
    std::vector<Parsed_Answer> answers;
    answers.push_back(Exchange(client.Head(5, client.Icmd(2, 0x200, 1, Play_Block(1, 1, t, 0)))));
    for (int i = 0; i < 10; ++i) {
        now_ms += 40;
        answers.push_back(Poll(0x300000, 0));
    }
    uint32_t video = 0, sound = 0, last_stamp = 0, last_frame = 0;
    for (const Parsed_Answer& a : answers) {
        for (const Answer_Record* r : a.with_tag("VIDO")) {
            const size_t h = 64, u = 64 + 128;
            const uint32_t stamp = r->word(u + 4), frame = r->word(u + 8) & 0xFF;
            EXPECT_EQ(r->word(u + 0x1c), kCorrection);
            EXPECT_EQ((r->word(u + 0x14) >> 29) & 3, 1u) << "playback stream kind";
            EXPECT_EQ(r->word(h + 0x24), stamp) << "the VIDO head's second is the frame's";
            if (r->word(h + 0x30) == 1) {
                if (video == 0) {
                    EXPECT_EQ(stamp + kCorrection, t) << "the chosen time, raw";
                }
                last_stamp = stamp;
                last_frame = frame;
                ++video;
                continue;
            }
            ++sound;
            EXPECT_EQ(stamp, last_stamp) << "the sound of the frame before it";
            EXPECT_EQ(frame, last_frame);
            const uint32_t length = (r->word(u + 0x10) >> 16) * 64;
            // Frame 0's unit opens with the second's sync click, 40 x (1 +
            // second % 4) samples at 28,000 of 32,767.
            const size_t click = frame == 0 ? 40 * (1 + (stamp + kCorrection) % 4) : 0;
            for (size_t i = u + 32; i + 1 < u + length - 32; i += 2) {
                const int8_t high = static_cast<int8_t>(r->bytes[i + 1]);
                const bool in_click = (i - (u + 32)) / 2 < click;
                ASSERT_LE(std::abs(int{high}), in_click ? 110 : 32)
                    << "a signed sample of the tone" << (in_click ? "'s click" : "");
            }
        }
    }
    EXPECT_GE(video, 5u);
    EXPECT_EQ(sound, video);
}

TEST_F(Playback_Test, StatusAndDirectionSetTheSpeedOfRecordedTime) {
    Connect();
    const uint32_t t = At(2024, 4, 20, 10, 30);
    struct Case {
        int32_t status, direction;
        int step;  // recorded frames per unit
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 1, "play"},      {1, 0, 0, "pause holds"},        {0, 0, 0, "stop holds"},
        {1, -1, -1, "reverse"}, {2, 1, 4, "fast forward at 4x"}, {2, -1, -4, "fast reverse"},
    };
    for (const Case& c : cases) {
        // Names the failing case in the test's output.
        SCOPED_TRACE(c.what);
        // A new play_time each time, so every case starts at its own time.
        const uint32_t start = t + static_cast<uint32_t>(&c - cases) * 600;
        // Cases lie 600 seconds apart. A repeated play_time would go on from the position reached,
        // and the check on the first unit would fail.
        std::vector<Play_Unit> u = Play(c.status, c.direction, start);
        const std::vector<Play_Unit> more = Run(400);
        u.insert(u.end(), more.begin(), more.end());
        ASSERT_GE(u.size(), 8u);
        // Even stop and the reverse speeds show the chosen time first; the step applies from the
        // second unit on.
        EXPECT_EQ(u[0].frame(), int64_t{start} * 25);
        for (size_t i = 1; i < u.size(); ++i)
            ASSERT_EQ(u[i].frame() - u[i - 1].frame(), c.step) << "unit " << i;
    }
}

TEST_F(Playback_Test, PauseHoldsTheTimeReachedAndPlayGoesOnFromIt) {
    Connect();
    const uint32_t t = At(2024, 4, 20, 10, 30);
    Play(1, 1, t);
    const std::vector<Play_Unit> played = Run(2000);
    ASSERT_FALSE(played.empty());
    // The position has already moved on when a unit is sent, so after this last unit the recorder
    // stands at reached + 1.
    const int64_t reached = played.back().frame();
    EXPECT_GE(reached, int64_t{t + 1} * 25);
    // The same play_time with pause: the position is kept, not reset.
    std::vector<Play_Unit> paused = Play(1, 0, t);
    const std::vector<Play_Unit> more = Run(1000);
    paused.insert(paused.end(), more.begin(), more.end());
    ASSERT_GE(paused.size(), 10u);
    // Pause repeats the next frame due, not the last one shown.
    for (const Play_Unit& u : paused) EXPECT_EQ(u.frame(), reached + 1);
    const std::vector<Play_Unit> resumed = Play(1, 1, t);
    ASSERT_EQ(resumed.size(), 1u);
    // The paused units used up no recorded time, so play starts with the very frame that was held.
    EXPECT_EQ(resumed[0].frame(), reached + 1);
}

TEST_F(Playback_Test, NewTimeJumps) {
    Connect();
    Play(1, 1, At(2024, 4, 20, 10, 30));
    // Play moves away from its first position, so the next command has to jump from the middle of
    // a run.
    Run(400);
    const uint32_t later = At(2024, 4, 25, 16, 45, 12);
    const std::vector<Play_Unit> u = Play(1, 1, later);
    ASSERT_EQ(u.size(), 1u);
    EXPECT_EQ(u[0].stamp, later);
    EXPECT_TRUE(u[0].key) << "a jump starts at a key frame";
}

TEST_F(Playback_Test, GapsAreSkippedInTheDirectionOfPlay) {
    Connect();
    struct Case {
        int32_t direction;
        uint32_t channel, time, expect_stamp, expect_frame;
        const char* what;
    };
    // Channels count from 0, so 15 is camera 16. Going forward, a gap ends at frame 0 of the next
    // recorded second; in reverse it ends at frame 24, the last frame of the second before the
    // gap.
    const Case cases[] = {
        {1, 3, At(2024, 4, 9, 2, 30), At(2024, 4, 9, 4), 0, "into the night gap: on at 04:00"},
        {-1, 3, At(2024, 4, 9, 2, 31), At(2024, 4, 9, 1, 59, 59), 24, "reverse: back to 01:59"},
        {1, 15, At(2024, 4, 13, 10), At(2024, 4, 15), 0, "camera 16 on Saturday: Monday"},
        {1, 3, At(2024, 3, 1), At(2024, 4, 7), 0, "before all: the first recording"},
    };
    // Each case has a time of its own: the same time again would go on from
    // where play stands instead of jumping.
    for (const Case& c : cases) {
        const std::vector<Play_Unit> u = Play(1, c.direction, c.time, c.channel);
        ASSERT_EQ(u.size(), 1u) << c.what;
        EXPECT_EQ(u[0].stamp, c.expect_stamp) << c.what;
        EXPECT_EQ(u[0].frame_no, c.expect_frame) << c.what;
        EXPECT_EQ(u[0].camera, c.channel) << c.what;
    }
    // Playing across the gap's edge in reverse: from 04:00:01 down to 04:00,
    // then straight to 01:59:59.
    std::vector<Play_Unit> u = Play(1, -1, At(2024, 4, 9, 4, 0, 1));
    const std::vector<Play_Unit> more = Run(2000);
    u.insert(u.end(), more.begin(), more.end());
    // From 04:00:01 frame 0, 25 steps back reach 04:00:00 frame 0 at index 25, and index 26 is the
    // first unit beyond the gap. Fewer than 27 units would never show the crossing.
    ASSERT_GE(u.size(), 27u);
    EXPECT_EQ(u[25].frame(), int64_t{At(2024, 4, 9, 4)} * 25);
    EXPECT_EQ(u[26].frame(), int64_t{At(2024, 4, 9, 1, 59, 59)} * 25 + 24);
    // The independent schedule model must have a recording on channel 3 at the second of each
    // unit, so no unit may come from inside the gap.
    for (const Play_Unit& p : u) EXPECT_NE(Model_Word(3, p.stamp, Made(), Made()) & 0x1F, 0);
}

TEST_F(Playback_Test, NothingBeforeTheFirstRecordingNorBeyondThePresent) {
    Connect();
    // Reverse from the first second: one unit, then nothing left to show.
    EXPECT_EQ(Play(1, -1, At(2024, 4, 7)).size(), 1u);
    // The clock still runs for ten polls, but the position has nowhere earlier to go.
    EXPECT_TRUE(Run(400).empty());
    // Fast forward from just before the present catches up with it and then
    // goes on at the pace of the clock.
    const uint32_t now = static_cast<uint32_t>(now_ms / 1000);
    // At 4x, play gains three seconds on each second of the clock, so the one second it is behind
    // is made up in about a third of a second. The rest of the run has to keep to the clock.
    Play(2, 1, now - 1);
    const std::vector<Play_Unit> u = Run(2000);
    ASSERT_FALSE(u.empty());
    for (const Play_Unit& p : u) EXPECT_LE(p.stamp, static_cast<uint32_t>(now_ms / 1000));
    // Reaching now + 1 shows that play did not stop at the present it started from.
    EXPECT_GE(u.back().stamp, now + 1);
}

TEST_F(Playback_Test, SplitPageOfLiveViewIsPlayedUntilAChannelIsChosen) {
    Connect();
    Command(Test_Client::Live_Block(1, 4, 0), 0, 0x100);
    // Channel 4 is the first camera of the live page, and this command leaves the page of split
    // mode 1 on show. Naming 6 at the same play_time ends the split and shows that camera alone.
    const std::vector<Play_Unit> split = Play(1, 1, At(2024, 4, 20, 10), 4);
    ASSERT_EQ(split.size(), 1u);
    EXPECT_EQ(fake.last_split, 1);
    EXPECT_EQ(fake.last_first, 4);
    EXPECT_EQ(split[0].channel, 0u) << "a composed page travels in slot 0";
    Play(1, 1, At(2024, 4, 20, 10), 6);
    EXPECT_EQ(fake.last_split, 0);
    EXPECT_EQ(fake.last_channel, 6);
}

TEST_F(Playback_Test, LiveViewIsUnchangedAfterPlayback) {
    Connect();
    Play(1, 1, At(2024, 4, 20, 10));
    Run(200);
    // Use mode 0 with a live block ends playback, and units from this very answer are checked too.
    const std::vector<Play_Unit> live = Command(Test_Client::Live_Block(0, 0, 5), 0, 0x100);
    std::vector<Play_Unit> u = live;
    const std::vector<Play_Unit> more = Run(400);
    u.insert(u.end(), more.begin(), more.end());
    ASSERT_GE(u.size(), 5u);
    for (const Play_Unit& p : u) {
        EXPECT_EQ(p.stream_kind, 0u);
        EXPECT_EQ(p.camera, 5u);
        // The subtraction is unsigned, so a stamp ahead of the clock wraps to a huge number and
        // fails as well.
        EXPECT_LE(static_cast<uint32_t>(now_ms / 1000) - p.stamp, 1u) << "the present";
    }
    // Setup mode streams nothing.
    Command(std::vector<uint8_t>(72), 3, 0x1000);
    EXPECT_TRUE(Run(400).empty());
}

// The real pictures: the strip drawn into each picture carries the recorded
// time, read back from the picture's pixels.
class Strip_Source final : public UnitSource {
public:
    // The list belongs to the test and must outlive this source, which only keeps the pointer.
    explicit Strip_Source(std::vector<Strip>* strips)
        : video_(16, 352, 288, 25, 25), strips_(strips) {}
    void Set_View(int split_mode, int split_first, int channel) override {
        video_.Set_View(split_mode, split_first, channel);
    }
    const std::vector<uint8_t>* Next_Unit(uint32_t stamp, uint32_t frame_no) override {
        // The unit is made first, so that Source() then gives the picture belonging to it.
        const std::vector<uint8_t>& unit = video_.Next_Unit(stamp, frame_no);
        const I420_Picture& pic = video_.Source();
        Strip s;
        // A strip that cannot be read adds nothing to the list, which the test notices as a count
        // different from that of the units.
        if (Read_Strip_Luma(pic.y.data(), pic.width, pic.width, pic.height, &s))
            strips_->push_back(s);
        // An empty unit is reported as a null pointer. Otherwise the pointer refers to the vector
        // video_ returned, with no copy made here.
        return unit.empty() ? nullptr : &unit;
    }

private:
    Live_Video video_;
    std::vector<Strip>* strips_;
};

// A backup download goes on through commands that leave its block as it
// was (the same block again, another mode's write); a new range starts again
// from its own start.
TEST_F(Playback_Test, BackupGoesOnThroughCommandsThatLeaveItsBlock) {
    Connect();
    const uint32_t t = At(2024, 4, 20, 10, 30);
    std::vector<uint8_t> block(64, 0);
    put32(block, 8, 2);
    put32(block, 12, 1);
    put32(block, 16, t);
    put32(block, 20, t + 60);
    std::vector<Play_Unit> u = Command(block, 2, 0x400);
    const std::vector<Play_Unit> first = Run(400);
    u.insert(u.end(), first.begin(), first.end());
    ASSERT_GE(u.size(), 10u);
    EXPECT_EQ(u[0].stamp, t);
    const struct {
        std::vector<uint8_t> block;
        uint32_t mode;
    } commands[] = {{block, 0x400}, {Play_Block(0, 0, 0, 1), 0x100}};
    for (const auto& [again, mode] : commands) {
        std::vector<Play_Unit> next = Command(again, 2, mode);
        const std::vector<Play_Unit> later = Run(200);
        next.insert(next.end(), later.begin(), later.end());
        ASSERT_FALSE(next.empty());
        EXPECT_EQ(next[0].frame(), u.back().frame() + 1) << "mode " << mode;
        u.insert(u.end(), next.begin(), next.end());
    }
    put32(block, 16, t + 30);
    const std::vector<Play_Unit> moved = Command(block, 2, 0x400);
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved[0].stamp, t + 30);
    EXPECT_EQ(moved[0].frame_no, 0u);
    EXPECT_TRUE(moved[0].key);
}

// Only a backup download's units come from the source's backup encoder:
// live view and playback before and after it use the usual one.
TEST_F(Playback_Test, OnlyBackupUnitsComeFromTheBackupEncoder) {
    Connect();
    ASSERT_FALSE(Run(200).empty());
    Play(1, 1, At(2024, 4, 20, 10));
    ASSERT_FALSE(Run(200).empty());
    EXPECT_EQ(fake.backup_units, 0);

    const uint32_t t = At(2024, 4, 20, 10, 30);
    std::vector<uint8_t> block(64, 0);
    put32(block, 8, 2);
    put32(block, 12, 1);
    put32(block, 16, t);
    put32(block, 20, t + 60);
    const int before = fake.units;
    std::vector<Play_Unit> u = Command(block, 2, 0x400);
    const std::vector<Play_Unit> more = Run(400);
    u.insert(u.end(), more.begin(), more.end());
    ASSERT_GE(u.size(), 10u);
    EXPECT_EQ(fake.backup_units, fake.units - before);

    const int backed_up = fake.backup_units;
    Command(Test_Client::Live_Block(0, 0, 5), 0, 0x100);
    ASSERT_FALSE(Run(200).empty());
    Play(1, 1, At(2024, 4, 20, 10));
    ASSERT_FALSE(Run(200).empty());
    EXPECT_EQ(fake.backup_units, backed_up);
}

TEST_F(Playback_Test, PicturesShowTheRecordedTime) {
    std::vector<Strip> strips;
    // This is set before Connect so that the session draws real pictures in place of the fixture's
    // fake units.
    core->make_source = [&strips](const RecorderOptions&) {
        return std::make_unique<Strip_Source>(&strips);
    };
    Connect();
    // Pictures drawn while connecting would shift the list; without them strips[i] belongs to
    // u[i].
    strips.clear();
    const uint32_t t = At(2024, 4, 9, 3, 59, 59);  // in the gap: played from 04:00
    std::vector<Play_Unit> u = Play(1, 1, t, 7);
    const std::vector<Play_Unit> more = Run(200);
    u.insert(u.end(), more.begin(), more.end());
    ASSERT_FALSE(u.empty());
    ASSERT_EQ(strips.size(), u.size());
    for (size_t i = 0; i < u.size(); ++i) {
        EXPECT_EQ(strips[i].camera, 7u);
        EXPECT_EQ(strips[i].stamp, u[i].stamp);
        EXPECT_EQ(strips[i].frame_no, u[i].frame_no);
    }
    // The request was one second before the end of the gap, so the first picture already shows
    // 04:00.
    EXPECT_EQ(strips[0].stamp, At(2024, 4, 9, 4));
}

}  // namespace
}  // namespace vistrel::sim::testing
