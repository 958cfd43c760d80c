// The window's verbs: which loudspeaker icon the window shows and whether
// dimmed, and a click on the day's timeline, which plays as the calendar's OK
// does on the playback page and sends nothing anywhere else.
#include "engine/window_verbs.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

constexpr uint32_t kNineAm = 1767258000;  // 2026/01/01 09:00:00

TEST(SpeakerIcon, TheIconUnderThePointerElseTheSwitchableOneDimmed) {
    struct Case {
        int32_t loudspeaker, switchable;
        Speaker_Icon icon;
        bool hovered;
    } const cases[] = {
        {0, 0, Speaker_Icon::None, false},  // no sound to switch
        {0, 1, Speaker_Icon::On, false},    // at rest: the icon stays, dimmed
        {0, 2, Speaker_Icon::Off, false},
        {1, 2, Speaker_Icon::On, true},  // the pointer moved: the icon it shows wins
        {2, 0, Speaker_Icon::Off, true},
    };
    for (const Case& c : cases) {
        Picture_Status status;
        status.loudspeaker = c.loudspeaker;
        status.loudspeaker_switchable = c.switchable;
        const Speaker_Shown shown = Speaker_Of(status);
        EXPECT_EQ(shown.icon, c.icon) << c.loudspeaker << "/" << c.switchable;
        EXPECT_EQ(shown.hovered, c.hovered) << c.loudspeaker << "/" << c.switchable;
    }
}

TEST(PlayFrom, PlaysOnThePlaybackPageOnlyAndSendsOnce) {
    testing::EngineFixture f;
    Engine& e = f.e;
    ASSERT_EQ(INET_FormCreate(e), 0);
    std::strcpy(e.ilan_pivot[0].user_id, "9");
    e.max_channels = 16;
    IE_UI_Conn_Init(e, 16, 1, 0);
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const uint32_t live_sends = e.audio_pivot.key_resets;
    EXPECT_FALSE(Play_From(e, kNineAm)) << "on the live page";
    EXPECT_EQ(e.audio_pivot.key_resets, live_sends) << "nothing sent";
    EXPECT_EQ(e.icmd.icmd_pivot[0].use_mode, kUseLive);
    Set_UI_Input_IE_COM(e);
    d.IE_Page2 = kPagePlayback;
    Set_UI_Output_IE_COM(e, 0);
    const uint32_t sends = e.audio_pivot.key_resets;
    ASSERT_TRUE(Play_From(e, kNineAm));
    EXPECT_EQ(e.audio_pivot.key_resets, sends + 1) << "sent once";
    EXPECT_EQ(e.icmd.icmd_pivot[0].playback_block.play_time, kNineAm);
    EXPECT_EQ(d.IE_Key_Bytes[kKeyByteControl], kControlPlay);
}

}  // namespace
}  // namespace vistrel
