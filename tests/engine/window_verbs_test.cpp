// The window's verbs: what the view reads back after the panel changed it, and
// the jump between the day's recordings, which plays as the calendar's OK
// does or says why it did nothing, sending nothing then.
#include "engine/window_verbs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

constexpr uint32_t kMidnight = 1767225600;  // 2026/01/01 00:00:00

uint32_t At(int hour, int minute) {
    return kMidnight + uint32_t(hour) * 3600 + uint32_t(minute) * 60;
}

// An engine with its services started and a 16-camera recorder known to the
// panel; every key change first resets the audio path, which counts them.
struct Viewer {
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;

    Viewer() {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, "9");
        e.max_channels = 16;
        IE_UI_Conn_Init(e, 16, 1, 0);
    }
    uint32_t Sends() const { return e.audio_pivot.key_resets; }
    // The playback page, playing, its day's recordings 09:00-10:30 and
    // 14:00-15:00, the picture at `now`.
    void Play_At(uint32_t now) {
        Set_UI_Input_IE_COM(e);
        d.IE_Page2 = kPagePlayback;
        Set_UI_Output_IE_COM(e, 0);
        Set_UI_Input_IE_COM(e);
        d.IE_PB_PS = kControlPlay;
        d.IE_PB_PS2 = 1;
        Set_UI_Output_IE_COM(e, 0);
        d.Mon_PB_Day = static_cast<int32_t>(kMidnight + 5);
        for (int half = 18; half < 21; ++half) d.IE_Data[half] = 1;
        for (int half = 28; half < 30; ++half) d.IE_Data[half] = 1;
        e.nowPlay_Time_Stamp = Stamp_To_Time(now);
    }
};

TEST(ViewShown, ReadsWhatThePanelAndThePictureShow) {
    Viewer v;
    View_Shown shown;
    Read_View_Shown(v.e, shown);
    EXPECT_EQ(shown.mode, Shown_Mode::Live);
    EXPECT_EQ(shown.channels, 16);
    EXPECT_FALSE(shown.has_time) << "no picture yet";
    EXPECT_EQ(shown.time_stamp, 0u);
    ASSERT_EQ(Show_Live(v.e, Live_View::Camera(3)), View_Result::Done);
    Read_View_Shown(v.e, shown);
    EXPECT_EQ(shown.layout, 3);
    v.Play_At(At(9, 30));
    Read_View_Shown(v.e, shown);
    EXPECT_EQ(shown.mode, Shown_Mode::Playback);
    EXPECT_EQ(shown.page, kPagePlayback);
    EXPECT_EQ(shown.control, kControlPlay);
    EXPECT_TRUE(shown.has_time);
    EXPECT_EQ(shown.time_stamp, At(9, 30));
    EXPECT_EQ(shown.day_midnight, kMidnight);
    EXPECT_EQ(shown.day_flags[17], 0);
    EXPECT_EQ(shown.day_flags[18], 1);
    EXPECT_EQ(shown.day_flags[29], 1);
}

TEST(JumpRecording, PlaysTheNextOrPreviousRecordingOrSaysWhyNot) {
    struct Case {
        const char* what;
        bool playback;
        uint32_t now;
        int dir;
        Jump_Result expected;
        uint32_t to;
    } const cases[] = {
        {"live", false, At(9, 30), 1, Jump_Result::Not_In_Playback, 0},
        {"next", true, At(9, 30), 1, Jump_Result::Playing, At(14, 0)},
        {"previous", true, At(14, 30), -1, Jump_Result::Playing, At(14, 0)},
        {"back past a start", true, At(14, 0) + 2, -1, Jump_Result::Playing, At(9, 0)},
        {"none later", true, At(14, 30), 1, Jump_Result::None_That_Way, 0},
        {"none earlier", true, At(9, 0) + 2, -1, Jump_Result::None_That_Way, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewer v;
        if (c.playback) {
            v.Play_At(c.now);
        } else {
            v.e.nowPlay_Time_Stamp = Stamp_To_Time(c.now);
        }
        const uint32_t sends = v.Sends();
        uint32_t to = 0;
        EXPECT_EQ(Jump_Recording(v.e, c.dir, to), c.expected);
        if (c.expected != Jump_Result::Playing) {
            EXPECT_EQ(v.Sends(), sends) << "nothing sent";
            continue;
        }
        EXPECT_EQ(to, c.to);
        EXPECT_EQ(v.Sends(), sends + 1) << "sent once";
        EXPECT_EQ(v.e.icmd.icmd_pivot[0].playback_block.play_time, c.to);
    }
}

}  // namespace
}  // namespace vistrel
