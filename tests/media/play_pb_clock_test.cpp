/*
 * Runs the playback-bar service one tick at a time and reads back what it queued for the recorder.
 * The fixture logs session 0 in, selects playback of channel 2 and sets a month and a day stamp.
 * Each tick is followed by parsing and emptying the send queue, so a comparison sees that tick's
 * requests alone. The panel-clock test instead pushes stream units through the player and checks
 * which engine times follow the pictures.
 */
#include "media/play_pb_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/engine.h"
#include "play_fixture.h"
#include "services/pbba_command_service.h"

namespace vistrel {
namespace {

using testing::kTestSession;
using testing::kTestStamp;

// One request taken from the send queue: kind and channel.
struct Sent {
    uint32_t kind, channel, start;
    bool operator==(const Sent&) const = default;
};

struct Clock : testing::PlayFixture {
    // A reference into the engine of the base class, which is constructed before this member is
    // bound.
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    Clock() {
        PBBA_Init(e);
        e.ilan_pivot[0].login_state = kLoggedIn;
        Command().use_mode = kUseModePlayback;
        Command().playback_block.channel = 2;
        d.Mon_PB_Month = static_cast<int32_t>(kTestStamp);
        d.Mon_PB_Day = static_cast<int32_t>(kTestStamp + 45000);
    }
    // The playback-bar requests queued since the last call.
    std::vector<Sent> Take() {
        ILAN_PSND_CACHE_STRUCT_H& c = *e.ilan_pivot[0].psnd_cache;
        const uint32_t length = get_Loop_Buf_Len(c.write, c.read, kSendCacheSize);
        std::vector<uint8_t> all(length);
        if (length != 0)
            copy_Loop_Buf(c.area.get(), all.data(), length, c.write, c.read, kSendCacheSize);
        // Emptied only after the copy: a request is reported by one Take, and the next Take starts
        // from nothing.
        ILAN_PSnd_Cache_Init(e, 0);
        std::vector<Sent> sent;
        // The word at offset 64 is read below, so a tail shorter than 72 bytes is left unparsed.
        for (size_t at = 0; at + 72 <= all.size();) {
            const uint32_t l = get_u32le(&all[at]);
            // A length of 0 would hold the walk at the same place for good, and one past the end
            // would lead the reads outside the copy.
            if (l < 32 || at + l > all.size()) break;
            if (get_u32le(&all[at + 4]) == kPbbaTag) {
                sent.push_back(
                    {get_u32le(&all[at + 36]), get_u32le(&all[at + 44]), get_u32le(&all[at + 64])});
            }
            at += l;
        }
        return sent;
    }
    std::vector<Sent> Tick() {
        PLAY_PB_Image_Service_Routine(e);
        return Take();
    }
};

TEST(PlaybackClock, EachCalendarValueIsAskedForOncePerChannel) {
    Clock k;
    const uint32_t month = PBBA_Window(kPbbaKindMonth, kTestStamp).start;
    const uint32_t day = PBBA_Window(kPbbaKindDay, kTestStamp + 45000).start;
    EXPECT_EQ(k.Tick(), (std::vector<Sent>{{4, 2, month}, {7, 2, day}}));
    EXPECT_TRUE(k.Tick().empty()) << "the same values again";

    // 86400 seconds move the day window by exactly one day and leave the month value alone, so a
    // single request of kind 7 is expected.
    k.d.Mon_PB_Day += 86400;  // the next day picked
    EXPECT_EQ(k.Tick(), (std::vector<Sent>{{7, 2, day + 86400}}));

    k.Command().playback_block.channel = 5;  // another camera: its own last values
    EXPECT_EQ(k.Tick().size(), 2u);
    k.Command().playback_block.channel = 2;
    EXPECT_TRUE(k.Tick().empty()) << "camera 3 still has these values";
}

TEST(PlaybackClock, NothingIsAskedInLiveOrLoggedOut) {
    Clock k;
    k.Command().use_mode = kUseModeLive;
    EXPECT_TRUE(k.Tick().empty());
    // A backup download keeps the bar of the camera the panel plays back,
    // whatever camera it downloads.
    k.Command().use_mode = kUseModeBackup;
    k.Command().backup_block.channel = 1;
    const std::vector<Sent> sent = k.Tick();
    ASSERT_EQ(sent.size(), 2u);
    for (const Sent& s : sent) EXPECT_EQ(s.channel, 2u) << "the playback channel, not the backup's";

    Clock out;
    out.e.ilan_pivot[0].login_state = 0;
    EXPECT_TRUE(out.Tick().empty());
    out.e.ilan_pivot[0].login_state = kLoggedIn;
    EXPECT_EQ(out.Tick().size(), 2u) << "values seen while logged out are asked for later";
}

TEST(PlaybackClock, ThePanelClockFollowsThePicturesInPlaybackOnly) {
    struct Case {
        uint32_t use_mode, stream_kind;
        bool follows;
    } const cases[] = {{kUseModePlayback, kStreamKindPlayback, true},
                       {kUseModeLive, kStreamKindLive, false}};
    for (const Case& c : cases) {
        Clock k;
        k.Command().use_mode = c.use_mode;
        // 5 equals none of the stamps used here: in live it must survive, in playback the last
        // picture's time replaces it.
        k.d.Mon_P_N_T = 5;
        uint32_t seq = 0;
        // The stamp repeats once and then moves on by a second, while the sequence numbers run 1
        // to 3 so that the predicted units follow the key frame without a gap.
        for (uint32_t stamp : {kTestStamp, kTestStamp, kTestStamp + 1}) {
            testing::Unit_Fields u;
            u.chan_seq = ++seq;
            u.picture_type = seq == 1 ? kPictureKey : 1;
            u.stream_kind = c.stream_kind;
            u.stamp = stamp;
            u.camera = k.Command().playback_block.channel;  // the camera played back
            u.interval_ms = 0;
            k.Push(u);
            PLAY_Service_Routine(k.e);
            k.time.advance_ms(1000);
        }
        PLAY_Service_Routine(k.e);
        ASSERT_EQ(k.Player().cur_time, kTestStamp + 1);
        EXPECT_EQ(k.d.Mon_P_N_T, c.follows ? static_cast<int32_t>(kTestStamp + 1) : 5);
        EXPECT_EQ(k.e.last_play_time, c.follows ? kTestStamp + 1 : 0u);
    }
}

// Uses the bare engine fixture, with no service started, so the values checked are the initial
// ones.
TEST(PlaybackClock, TheFrameTimeStartsWithoutATime) {
    testing::EngineFixture f;
    EXPECT_EQ(f.e.nowPlay_Time_Stamp.year, 0);
    EXPECT_EQ(f.e.nowPlay_Time_Stamp.month, 0);
    EXPECT_EQ(f.e.nowPlay_Time_Stamp.day, 0);
}

}  // namespace
}  // namespace vistrel
