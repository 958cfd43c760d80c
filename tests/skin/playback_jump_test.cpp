// Next and previous recording of a day, from its half-hour flags, and
// playing from a time as the calendar's OK does.
#include "skin/playback_jump.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"
#include "skin/skin_state.h"

namespace vistrel {
namespace {

// A multiple of 86,400, so this is a midnight and half-hour flag n starts n * 1800 seconds after
// it.
constexpr uint32_t kMidnight = 86400 * 1000;

uint32_t At(int hour, int minute, int second = 0) {
    return kMidnight + uint32_t(hour) * 3600 + uint32_t(minute) * 60 + uint32_t(second);
}

TEST(RecordingJump, FindsTheStartsOfTheRecordedStretchesEitherWay) {
    int32_t flags[48] = {};
    // Flags 18 to 20 run on without a gap and count as one stretch, so a jump may land on 09:00
    // but not on 09:30 or 10:00.
    for (int s : {0, 1, 18, 19, 20, 26, 47})
        flags[s] = 1;  // 00:00-01:00, 09:00-10:30, 13:00, 23:30
    // Going back depends on how far the time is into its stretch: 45 minutes in returns to 09:00,
    // but 3 seconds in goes on to 00:00. Two seconds into the day's first stretch there is nothing
    // earlier, so no jump is found.
    struct Case {
        uint32_t now;
        int dir;
        bool found;
        uint32_t to;
    } const cases[] = {
        {At(0, 10), 1, true, At(9, 0)},
        {At(9, 0), 1, true, At(13, 0)},  // from a start, the next one
        {At(9, 45), 1, true, At(13, 0)},
        {At(23, 40), 1, false, 0},          // nothing later that day
        {At(9, 45), -1, true, At(9, 0)},    // back to the start of this stretch
        {At(9, 0, 3), -1, true, At(0, 0)},  // just begun: the one before
        {At(13, 10), -1, true, At(13, 0)},
        {At(0, 0, 2), -1, false, 0},
    };
    for (const Case& c : cases) {
        uint32_t to = 0;
        EXPECT_EQ(Recording_Jump(flags, kMidnight, c.now, c.dir, to), c.found)
            << c.now - kMidnight << " dir " << c.dir;
        if (c.found) {
            EXPECT_EQ(to, c.to) << c.now - kMidnight << " dir " << c.dir;
        }
    }
    int32_t none[48] = {};
    uint32_t to = 0;
    EXPECT_FALSE(Recording_Jump(none, kMidnight, At(12, 0), 1, to));
}

TEST(RecordingJump, PlayingFromATimeSendsPlayWithThatStart) {
    testing::EngineFixture f;
    Engine& e = f.e;
    ASSERT_EQ(INET_FormCreate(e), 0);
    std::strcpy(e.ilan_pivot[0].user_id, "9");
    IE_UI_Conn_Init(e, 16, 1, 0);
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    EXPECT_FALSE(IE_Play_From(e, At(9, 0))) << "not on the playback page";
    // The playback page, playing.
    Set_UI_Input_IE_COM(e);
    d.IE_Page2 = 1;
    Set_UI_Output_IE_COM(e, 0);
    // Play gets an input and output pair of its own, so the page change has already gone through
    // when the key is pressed.
    Set_UI_Input_IE_COM(e);
    d.IE_PB_PS = kControlPlay;
    d.IE_PB_PS2 = 1;
    Set_UI_Output_IE_COM(e, 0);
    ASSERT_EQ(d.IE_Key_Bytes[kKeyByteControl], kControlPlay);
    // Read after the page and play keys have been handled, so the difference below counts only
    // what IE_Play_From sends.
    const uint32_t sends = e.audio_pivot.key_resets;
    ASSERT_TRUE(IE_Play_From(e, At(9, 0)));
    EXPECT_EQ(e.audio_pivot.key_resets, sends + 1) << "sent once";
    // The start must reach both the panel's own time and the command's play_time: 86,400,000 +
    // 32,400 = 86,432,400 for 09:00.
    EXPECT_EQ(static_cast<uint32_t>(d.Mon_P_N_T), At(9, 0));
    EXPECT_EQ(e.icmd.icmd_pivot[0].playback_block.play_time, At(9, 0));
    EXPECT_EQ(e.icmd.icmd_pivot[0].playback_block.play_status, 1);
    EXPECT_EQ(e.icmd.icmd_pivot[0].playback_block.direction, 1);
    EXPECT_EQ(d.IE_Key_Bytes[kKeyByteControl], kControlPlay);
    EXPECT_EQ(d.IE_PB_BT_En[3], 1) << "the play key lit";
}

}  // namespace
}  // namespace vistrel
