// What the layers below tell the panel: the times and the backup progress
// arrive as notices the panel takes into its own variables, and a call the
// panel makes itself gets its notices back when it returns instead of having
// them climb back up into it.
#include "skin/panel_notices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/inet_main.h"
#include "engine_fixture.h"
#include "services/inet_control.h"
#include "skin/IE_COM.h"

namespace vistrel {
namespace {

// An engine with its services started, connected as a 16-channel recorder,
// whose notice hooks count their calls before the panel takes them. The
// hooks keep the engine as their context (the other hooks need it), so the
// counting panel is found through `current`.
struct Counted_Panel {
    static inline Counted_Panel* current = nullptr;
    testing::EngineFixture f;
    Engine& e = f.e;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    int times_climbs = 0;
    int backup_climbs = 0;

    Counted_Panel() {
        EXPECT_EQ(INET_FormCreate(e), 0);
        std::strcpy(e.ilan_pivot[0].user_id, "9");
        IE_UI_Conn_Init(e, 16, 1, 0);
        current = this;
        e.services_hooks.times_shown = [](void*, const Panel_Times_Notice& n) {
            Counted_Panel& p = *current;
            ++p.times_climbs;
            Panel_Take_Times(p.e, n);
        };
        e.movie_hooks.backup_panel = [](void*, const Backup_Panel_Notice& n) {
            Counted_Panel& p = *current;
            ++p.backup_climbs;
            Panel_Take_Backup(p.e, n);
        };
    }
    ~Counted_Panel() { current = nullptr; }
    Counted_Panel(const Counted_Panel&) = delete;
    Counted_Panel& operator=(const Counted_Panel&) = delete;
};

TEST(PanelNotices, APageKeyGetsItsTimesBackWithoutTheNoticeClimbingIntoThePanel) {
    Counted_Panel p;
    p.e.play_pivot.cur_time = 100'000;  // the live picture shown
    Set_UI_Input_IE_COM(p.e);
    p.d.IE_Page2 = kPagePlayback;
    Set_UI_Output_IE_COM(p.e, 0);
    ASSERT_EQ(p.e.icmd.icmd_pivot[0].use_mode, kUsePlayback) << "the key was sent";
    EXPECT_EQ(p.times_climbs, 0);
    EXPECT_EQ(p.d.Mon_P_N_T, 99'970) << "playback starts 30 s before the live picture";
    EXPECT_EQ(p.d.Mon_B_F_T, 99'970);
    EXPECT_EQ(p.d.Mon_B_T_T, 99'975);

    // The same change made from below (not by the panel) is told by notice.
    INet_Use_Mode_Change(p.e, p.e.icmd.icmd_pivot[0], kUseLive);
    INet_Use_Mode_Change(p.e, p.e.icmd.icmd_pivot[0], kUseBackup);
    EXPECT_EQ(p.times_climbs, 2) << "one notice for the start, one for the end";
    EXPECT_EQ(p.d.Mon_B_F_T, 99'940);
    EXPECT_EQ(p.d.Mon_B_T_T, 99'945);
}

TEST(PanelNotices, ACallDownKeepsItsNoticesMergedAndANestedCallItsOwn) {
    Counted_Panel p;
    p.d.Mon_P_N_T = p.d.Mon_B_F_T = p.d.Mon_B_T_T = 7;
    p.d.IE_ST2 = 1;  // a download running
    Panel_Call_Down(p.e, [&] {
        Panel_Times_Notice start;
        start.play_start = start.backup_start = 100;
        Services_Times_Shown(p.e, start);
        Panel_Call_Down(p.e, [&] {
            Panel_Times_Notice end;
            end.backup_end = 300;
            Services_Times_Shown(p.e, end);
        });
        EXPECT_EQ(p.d.Mon_B_T_T, 300) << "the inner call took its own notice";
        EXPECT_EQ(p.d.Mon_P_N_T, 7) << "the outer call's notice waits for its return";
        Panel_Times_Notice later;
        later.play_start = 200;
        Services_Times_Shown(p.e, later);
        Backup_Panel_Notice ended;
        ended.ended = true;
        Movie_Backup_Panel(p.e, ended);
        Backup_Panel_Notice percent;
        percent.percent = 40;
        Movie_Backup_Panel(p.e, percent);
    });
    EXPECT_EQ(p.times_climbs, 0);
    EXPECT_EQ(p.backup_climbs, 0);
    EXPECT_EQ(p.d.Mon_P_N_T, 200) << "the later notice wins";
    EXPECT_EQ(p.d.Mon_B_F_T, 100) << "a time only the earlier notice gave stays";
    EXPECT_EQ(p.d.Mon_B_T_T, 300);
    EXPECT_EQ(p.d.IE_ST2, 2) << "the end is not lost by a later progress notice";
    EXPECT_EQ(p.d.IE_percentage, 40);
    EXPECT_EQ(p.e.panel_times_kept, nullptr);
    EXPECT_EQ(p.e.backup_panel_kept, nullptr);
}

TEST(PanelNotices, TheBackupNoticeSetsProgressAndMarksOnlyARunningKeyFinished) {
    struct Case {
        int32_t key_before;
        bool has_percent;
        bool ended;
        int32_t key_after, percent_after;
    };
    const Case cases[] = {
        {1, true, false, 1, 55},  // progress while running
        {1, false, true, 2, 9},   // ended by itself: the key shows it finished
        {0, true, true, 0, 55},   // stopped by the user: the key stays idle
        {2, false, false, 2, 9},  // nothing given, nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key_before * 10 + c.ended);
        Counted_Panel p;
        p.d.IE_ST2 = c.key_before;
        p.d.IE_percentage = 9;
        Backup_Panel_Notice n;
        if (c.has_percent) n.percent = 55;
        n.ended = c.ended;
        Movie_Backup_Panel(p.e, n);
        EXPECT_EQ(p.backup_climbs, 1);
        EXPECT_EQ(p.d.IE_ST2, c.key_after);
        EXPECT_EQ(p.d.IE_percentage, c.percent_after);
    }
}

}  // namespace
}  // namespace vistrel
