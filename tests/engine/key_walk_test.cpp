// The walk of a panel key: what it asks of the layers below the panel, and
// that nothing it causes climbs back up into the panel while it runs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

// A connected 16-channel panel whose pipeline notices are written down (as
// short texts) before the engine takes them, and whose time notices are
// counted where they climb into the panel.
struct Walk {
    static inline Walk* current = nullptr;
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    void (*take)(void*, const Pipeline_Notice&) = nullptr;
    std::vector<std::string> asked;
    int times_climbs = 0;

    Walk() {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, "9");
        IE_UI_Conn_Init(e, 16, 1, 0);
        current = this;
        take = e.services_hooks.pipeline;
        e.services_hooks.pipeline = [](void* c, const Pipeline_Notice& n) {
            current->asked.push_back(Text(n));
            current->take(c, n);
        };
        e.services_hooks.times_shown = [](void*, const Panel_Times_Notice&) {
            ++current->times_climbs;
        };
    }
    ~Walk() { current = nullptr; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    static std::string Text(const Pipeline_Notice& n) {
        std::string t;
        if (n.audio_key_reset) t += "audio-reset ";
        if (n.backup_path != nullptr) t += "prepare ";
        if (n.backup_state) t += "backup=" + std::to_string(*n.backup_state) + " ";
        if (n.close_display_avout) t += "avout=" + std::to_string(*n.close_display_avout) + " ";
        if (n.free_player_channel) t += "free=" + std::to_string(*n.free_player_channel) + " ";
        if (n.clear_video_cache) t += "clear ";
        if (n.key_change_done) t += "done ";
        if (!t.empty()) t.pop_back();
        return t;
    }
    template <typename Key>
    void Press(Key key) {
        asked.clear();
        Set_UI_Input_IE_COM(e);
        key(d);
        Set_UI_Output_IE_COM(e, 0);
    }
};

// Each send of a mode block first clears the receive cache ("clear").
TEST(KeyWalk, ACameraKeyAsksThePipelineFourTimesAndNothingClimbsBack) {
    Walk w;
    w.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_CH = v.IE_DOING = 3; });
    EXPECT_EQ(w.e.icmd.icmd_pivot[0].live_block.channel, 3u);
    EXPECT_EQ(w.asked, (std::vector<std::string>{"audio-reset", "free=4", "clear", "done"}));
    EXPECT_EQ(w.times_climbs, 0);
}

TEST(KeyWalk, APlaybackKeyRestartsThePipelineOnceAndGetsItsTimesOnReturn) {
    Walk w;
    w.e.play_pivot.cur_time = 100'000;
    w.e.play_pivot.dec_len = 64;  // a picture waiting: the restart drops it
    w.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_Page2 = kPagePlayback; });
    ASSERT_EQ(w.e.icmd.icmd_pivot[0].use_mode, kUsePlayback);
    // The page's play control goes out first on the live split page it
    // leaves, then the playback mode: the split page is left for the
    // playback camera (its own send), and the play control follows.
    EXPECT_EQ(w.asked, (std::vector<std::string>{"audio-reset", "free=17", "clear", "done",
                                                 "audio-reset", "backup=0 free=0 clear", "clear",
                                                 "avout=0 free=1", "clear", "done"}));
    EXPECT_EQ(w.times_climbs, 0);
    EXPECT_EQ(w.d.Mon_P_N_T, 99'970);
    EXPECT_EQ(w.e.play_pivot.cur_time, 99'970u) << "the player starts where the panel says";
    EXPECT_EQ(w.e.play_pivot.dec_len, 0u);
    EXPECT_EQ(w.e.audio_pivot.close_display_avout, 0);
}

TEST(KeyWalk, PauseReanchorsAtThePictureShownWithoutClimbingBack) {
    Walk w;
    w.e.play_pivot.cur_time = 100'000;
    w.Press([](UI_MAIN_DOING_STRUCT_H& v) { v.IE_Page2 = kPagePlayback; });
    auto control = [&w](int32_t k) {
        w.Press([k](UI_MAIN_DOING_STRUCT_H& v) {
            v.IE_PB_PS = k;
            v.IE_PB_PS2 = 1;
        });
    };
    control(kControlPlay);
    ASSERT_EQ(w.e.icmd.icmd_pivot[0].playback_block.play_status, 1);
    w.e.play_pivot.cur_time = 120'000;  // the pictures played on
    control(1);                         // pause
    EXPECT_EQ(w.e.icmd.icmd_pivot[0].playback_block.play_status, 0);
    EXPECT_EQ(w.asked,
              (std::vector<std::string>{"audio-reset", "avout=0 free=1", "clear", "done"}));
    EXPECT_EQ(w.times_climbs, 0);
    EXPECT_EQ(w.e.icmd.icmd_pivot[0].playback_block.play_time, 120'000u);
    EXPECT_EQ(w.d.Mon_P_N_T, 120'000) << "the panel shows where playback stopped";
}

}  // namespace
}  // namespace vistrel
