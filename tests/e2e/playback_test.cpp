// Playback against the simulated recorder, which has recordings on a
// schedule the test can ask it about: the month and day flags the panel
// shows, and the pictures played from a chosen time, paused, reversed and
// fast-forwarded, then live view again.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "audio_wave.h"
#include "core/A_Function.h"
#include "live_rig.h"
#include "media/Trumpet.h"
#include "media/audio_output.h"
#include "services/icmd_command_service.h"
#include "services/inet_command_service.h"
#include "services/inet_control.h"
#include "skin/Month.h"

namespace vistrel {
namespace {

using testing::LiveRig;

constexpr int32_t kPlaybackPage = 1;
constexpr int32_t kLivePage = 0;
// Playback actions: the panel's four controls (reverse, stop, pause, play)
// and fast forward.
constexpr int32_t kReverse = 0;
constexpr int32_t kPause = 2;
constexpr int32_t kPlay = 3;
constexpr int32_t kFastForward = 4;
constexpr uint64_t kUnitsForPicture = 150;

struct PlaybackRig : LiveRig {
    using LiveRig::LiveRig;
    bool Connect_On_Camera(int32_t camera) {
        if (!Connect()) return false;
        for (int t = 0; t < kTickCap && e.UI_Main_Doing.IE_M_CH == 0; ++t) Tick();
        if (e.UI_Main_Doing.IE_M_CH == 0) return false;
        Key_Change_Write(e, 0, e.max_channels, kLivePage, 0, camera, 0);
        sim::Strip seen;
        return Wait_For_View(0, static_cast<uint8_t>(camera), kUnitsForPicture, &seen);
    }
    // As the panel does it: the playback page, the start time confirmed, play.
    void Play_From(int32_t camera, uint32_t stamp) {
        Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kPause, camera, 1);
        INet_Time_Sel_Finish(e, e.icmd.icmd_pivot[0], 0, stamp);
        Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, kPlay, camera, 0);
    }
    void Action(int32_t camera, int32_t action) {
        Key_Change_Write(e, 0, e.max_channels, kPlaybackPage, action, camera, 0);
    }
    // Ticks until `count` pictures of `camera` were drawn; their strip stamps.
    std::vector<uint32_t> Pictures(uint8_t camera, int count) {
        std::vector<uint32_t> stamps;
        const uint64_t start = Units_Sent();
        for (int t = 0; May_Wait(start, uint64_t(count) * 4 + 100, t) && int(stamps.size()) < count;
             ++t) {
            Tick();
            sim::Strip s;
            if (Drew() && Read_Picture(&s) && s.split_mode == 0 && s.camera == camera) {
                stamps.push_back(s.stamp);
            }
        }
        return stamps;
    }
};

// Yesterday 10:15:00 on the recorder's clock, which every camera recorded.
uint32_t Yesterday_At_1015(const sim::Recorder& recorder) {
    const uint32_t today = recorder.Now_Stamp() / 86400 * 86400;
    return today - 86400 + 10 * 3600 + 15 * 60;
}

TEST(Playback, PicturesComeFromTheChosenTimeAndFollowTheControls) {
    PlaybackRig rig;
    ASSERT_TRUE(rig.Connect_On_Camera(1)) << rig.log->Text();
    const uint32_t from = Yesterday_At_1015(rig.recorder);
    ASSERT_TRUE(rig.recorder.Schedule().Records(1, from, rig.recorder.Now_Stamp()));
    rig.Play_From(1, from);
    std::vector<uint32_t> played = rig.Pictures(1, 50);
    ASSERT_EQ(played.size(), 50u) << rig.log->Text();
    EXPECT_GE(played.front(), from);
    EXPECT_LE(played.front(), from + 2) << "the first picture is of the time chosen";
    EXPECT_GT(played.back(), played.front()) << "playing goes forward";
    EXPECT_LE(played.back(), from + 10);

    rig.Action(1, kPause);
    rig.Pictures(1, 10);  // what was under way when the key went
    std::vector<uint32_t> paused = rig.Pictures(1, 20);
    ASSERT_FALSE(paused.empty());
    EXPECT_EQ(paused.front(), paused.back()) << "pause holds the time";

    rig.Action(1, kReverse);
    rig.Pictures(1, 10);
    std::vector<uint32_t> back = rig.Pictures(1, 60);
    ASSERT_GE(back.size(), 2u);
    EXPECT_LT(back.back(), back.front()) << "reverse plays earlier times";

    rig.Action(1, kFastForward);
    rig.Pictures(1, 10);
    std::vector<uint32_t> fast = rig.Pictures(1, 50);
    ASSERT_GE(fast.size(), 2u);
    EXPECT_GT(fast.back() - fast.front(), 50u / 25u * 2u) << "faster than real time";

    // The window's time label and the panel follow the picture's time.
    EXPECT_EQ(Time_To_Stamp(rig.e.nowPlay_Time_Stamp), rig.e.play_pivot.cur_time);
    EXPECT_EQ(rig.e.last_play_time, rig.e.play_pivot.cur_time);

    // Back to live: the recorder's present time again.
    Key_Change_Write(rig.e, 0, rig.e.max_channels, kLivePage, 0, 1, 0);
    std::vector<uint32_t> live = rig.Pictures(1, 10);
    ASSERT_FALSE(live.empty());
    EXPECT_GE(live.back() + 2, rig.recorder.Now_Stamp());
}

// Straight from the sixteen-way page a connection starts on: the camera
// chosen for playback is what is played, alone.
TEST(Playback, FromTheFirstSplitPageTheChosenCameraIsPlayed) {
    PlaybackRig rig;
    ASSERT_TRUE(rig.Connect());
    for (int t = 0; t < LiveRig::kTickCap && !INET_Mach_Type_Received(rig.e); ++t) rig.Tick();
    const uint32_t from = Yesterday_At_1015(rig.recorder);
    rig.Play_From(2, from);
    const std::vector<uint32_t> played = rig.Pictures(2, 5);
    ASSERT_EQ(played.size(), 5u) << rig.log->Text();
    EXPECT_LE(played.front(), from + 2);
}

// The samples that reached the sound ring, kept on the audio thread.
void Keep_Sound(void* context, const uint8_t* samples, uint32_t count) {
    auto* kept = static_cast<std::vector<uint8_t>*>(context);
    kept->insert(kept->end(), samples, samples + count);
}

// Playing camera 1 back with the sound on: its sound carries the recorded
// time of its pictures, so it is not held back as ahead of them, and reaches
// the ring as camera 1's 500 Hz tone around the 8-bit midpoint. With a time
// correction in the frame heads the pictures still show the recorded time.
TEST(Playback, TheCamerasSoundIsPlayedWithItsPictures) {
    sim::RecorderOptions o = LiveRig::Options(25, 0, 0, true, nullptr);
    o.stamp_correction = 3600;
    PlaybackRig rig(o);
    rig.e.sound_output = 0;  // the ring is what is checked, no device needed
    ASSERT_TRUE(rig.Connect_On_Camera(0)) << rig.log->Text();
    std::vector<uint8_t> kept;
    {
        std::lock_guard<std::mutex> guard(rig.e.audio_pivot.lock);
        kept.reserve(8000 * 20);
        rig.e.audio_pivot.ring_sink = &Keep_Sound;
        rig.e.audio_pivot.ring_sink_context = &kept;
    }
    Trumpet_Status_Switch(rig.e);  // sound on, as a click on the icon
    const uint32_t from = Yesterday_At_1015(rig.recorder);
    rig.Play_From(0, from);
    const std::vector<uint32_t> played = rig.Pictures(0, 100);
    ASSERT_EQ(played.size(), 100u) << rig.log->Text();
    EXPECT_LE(played.front(), from + 2);
    EXPECT_EQ(rig.e.play_pivot.cur_time, rig.e.play_pivot.cur_stamp + 3600)
        << "the pictures' stamps are an hour before the recorded time";
    EXPECT_LE(rig.e.play_pivot.cur_time, played.back() + 1);
    Audio_Thread_Stop(rig.e);
    ASSERT_GE(kept.size(), 8000u * 2) << "two seconds of sound for four of pictures";
    size_t near = 0;
    uint8_t high = 0;
    for (uint8_t b : kept) {
        near += b >= 128 - 40 && b <= 128 + 40;
        high = std::max(high, b);
    }
    EXPECT_GE(near, kept.size() * 95 / 100) << "the tone swings about 31 around 128";
    EXPECT_GE(high, 150);
    testing::Wave w;
    w.rate = 8000;
    for (uint8_t b : kept) w.samples.push_back((int(b) - 128) / 128.0f);
    size_t tone = 0;
    const std::vector<int> tones = testing::Tones(w);
    for (int hz : tones) tone += hz > 450 && hz < 550;
    EXPECT_GE(tone + 2, tones.size()) << "camera 1's 500 Hz throughout";
}

// The panel's day bar and month grid carry the recorder's schedule.
TEST(Playback, TheDayAndMonthFlagsAreTheRecordersSchedule) {
    PlaybackRig rig;
    ASSERT_TRUE(rig.Connect_On_Camera(0)) << rig.log->Text();
    const uint32_t now = rig.recorder.Now_Stamp();
    // An odd day of the month (a gap from 02:00 to 04:00) before today.
    uint32_t day = now / 86400 * 86400 - 86400;
    if (Stamp_To_Time(day).day % 2 == 0) day -= 86400;
    rig.Play_From(0, day + 10 * 3600);
    // The user opens the calendar on the playback start.
    SET_Month(rig.e, 1);
    const UI_MAIN_DOING_STRUCT_H& d = rig.e.UI_Main_Doing;
    bool got = false;
    for (int t = 0; t < LiveRig::kTickCap && !got; ++t) {
        rig.Tick();
        bool month = false;
        for (int cell = 0; cell < 42; ++cell) month = month || d.Mon_Rec_Day[cell] != 0;
        got = month && d.IE_Data[2 * 2] == 0 && d.IE_Data[1] != 0 && d.IE_Data[9] != 0;
    }
    ASSERT_TRUE(got) << rig.log->Text();
    // The day of the month grid holding the start time, and its neighbours.
    for (int cell = 0; cell < 42; ++cell) {
        const uint32_t cell_day = static_cast<uint32_t>(d.Mon_Day[cell]);
        const bool recorded =
            rig.recorder.Schedule().Cell_Word(0, cell_day, 86400, now) & sim::kRecKindMask;
        EXPECT_EQ(d.Mon_Rec_Day[cell] != 0, recorded) << "grid cell " << cell;
    }
    const sim::Recording_Schedule& s = rig.recorder.Schedule();
    for (int slot = 0; slot < 48; ++slot) {
        const uint32_t cell = day + uint32_t(slot) * 1800;
        const bool recorded = s.Cell_Word(0, cell, 1800, now) & sim::kRecKindMask;
        EXPECT_EQ(d.IE_Data[slot] != 0, recorded) << "half hour " << slot;
    }
}

}  // namespace
}  // namespace vistrel
