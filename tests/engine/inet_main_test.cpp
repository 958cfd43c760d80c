/*
 * Drives the engine's 10 ms service tick by hand and checks its rhythm, its page-dependent work
 * and its one-shot requests through counters on a headless window. Each test builds its own
 * fixture and calls INET_FormCreate first, since the expected tick numbers count from a fresh
 * start. Page numbers and request flags are written straight into the engine; the tick then acts
 * on them, some at once and some in the full step that comes once in nine ticks.
 */
#include "engine/inet_main.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine_fixture.h"

namespace vistrel {
namespace {

using testing::EngineFixture;

TEST(ServiceTick, PanelIsPaintedAtCounter4And8AndTheFullStepRunsOnceInNine) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    std::vector<int> redraw_ticks;
    std::vector<int> full_step_ticks;
    for (int tick = 0; tick < 18; ++tick) {
        int redraws = f.window.panel_redraws;
        // The save path is updated in the full step, so its update count stands in for that step.
        int full_steps = f.window.save_path_updates;
        Timer10ms_Loop(f.e);
        if (f.window.panel_redraws != redraws) redraw_ticks.push_back(tick);
        if (f.window.save_path_updates != full_steps) full_step_ticks.push_back(tick);
    }
    // Ticks are numbered from 0 and the counter wraps after 8, so the second round repeats the
    // first nine ticks later: 4 + 9 = 13 and 8 + 9 = 17.
    EXPECT_EQ(redraw_ticks, (std::vector<int>{4, 8, 13, 17}));
    EXPECT_EQ(full_step_ticks, (std::vector<int>{8, 17}));
    EXPECT_EQ(f.e.YUV2_Repaint_Counter, 0);
}

TEST(ServiceTick, BackupProgressRunsOnceIn99TicksOnlyOnTheBackupPage) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    f.e.UI_Main_Doing.IE_Page2 = 2;
    std::vector<int> progress_ticks;
    for (int tick = 0; tick < 300; ++tick) {
        int before = f.e.Timer4_Counter;
        Timer10ms_Loop(f.e);
        // A drop from above 9 to 0 within one tick marks a progress run; 11 full steps of nine
        // ticks make the distance of 99.
        if (before > 9 && f.e.Timer4_Counter == 0) progress_ticks.push_back(tick);
        EXPECT_TRUE(f.window.save_path_visible || tick < 8);
    }
    ASSERT_EQ(progress_ticks.size(), 3u);
    EXPECT_EQ(progress_ticks[1] - progress_ticks[0], 99);
    EXPECT_EQ(progress_ticks[2] - progress_ticks[1], 99);

    f.e.UI_Main_Doing.IE_Page2 = 0;
    int counter = f.e.Timer4_Counter;
    // The 300 ticks end three into a round, but 99 consecutive ticks hold 11 full steps from
    // wherever they start, enough to show a counter that still moves.
    for (int tick = 0; tick < 99; ++tick) Timer10ms_Loop(f.e);
    EXPECT_EQ(f.e.Timer4_Counter, counter);
    EXPECT_FALSE(f.window.save_path_visible);
}

TEST(ServiceTick, BackupStartWinsOverFinishAndEachRunsOnce) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    f.e.isStartBackup = 1;
    f.e.isFinishBackup = 1;
    // Nine ticks hold one full step, which serves one request; the finish request stays set and is
    // served in the next nine.
    for (int tick = 0; tick < 9; ++tick) Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.start_backup_calls, 1);
    EXPECT_EQ(f.window.finish_backup_calls, 0);
    for (int tick = 0; tick < 9; ++tick) Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.finish_backup_calls, 1);
    for (int tick = 0; tick < 18; ++tick) Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.start_backup_calls, 1);
    EXPECT_EQ(f.window.finish_backup_calls, 1);
}

TEST(ServiceTick, LeavingTheSetupPageRefreshesTheVideoViewInTheSameTick) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    f.e.UI_Main_Doing.IE_Page2 = 3;
    f.e.isSetupSuccessful = 1;
    f.e.Setup_Write_flag = 4;
    Timer10ms_Loop(f.e);
    EXPECT_TRUE(f.window.setup_visible);
    EXPECT_EQ(f.window.setup_alerts, 1);
    EXPECT_EQ(f.e.isSetupSuccessful, 0);
    EXPECT_EQ(f.e.Setup_Write_flag, 0);
    EXPECT_EQ(f.window.video_refreshes, 0);

    f.e.UI_Main_Doing.IE_Page2 = 0;
    f.e.nowPlay_Time_Stamp = {2026, 12, 18, 9, 8, 7};
    Timer10ms_Loop(f.e);
    EXPECT_FALSE(f.window.setup_visible);
    EXPECT_EQ(f.window.video_refreshes, 1);
    EXPECT_EQ(f.window.time_label, "2026/12/18 09:08:07 ");
}

TEST(ServiceTick, APendingClearSuppressesTheRefreshAndGreysTheViewOnce) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    f.e.UI_Main_Doing.IE_Page2 = 3;
    Timer10ms_Loop(f.e);
    f.e.UI_Main_Doing.IE_Page2 = 0;
    f.e.clear_image_flag = 1;
    Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.video_refreshes, 0);
    EXPECT_EQ(f.window.video_clears, 1);
    EXPECT_EQ(f.e.clear_image_flag, 0);
    EXPECT_EQ(f.window.Video_Pixels()[0], 0x80);
}

TEST(ServiceTick, FirstConnectionInitRunsOnceWhenTheChannelCountIsKnown) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    f.e.frame_init_flag = 1;
    Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.setup_view_inits, 0);  // no channel count yet
    f.e.max_channels = 16;
    // The request survives the tick without a channel count, and the second tick here would show a
    // repeated init.
    Timer10ms_Loop(f.e);
    Timer10ms_Loop(f.e);
    EXPECT_EQ(f.window.setup_view_inits, 1);
    EXPECT_EQ(f.e.frame_init_flag, 0);
    EXPECT_EQ(f.e.thread_run, 1);
}

TEST(ServiceTick, TheTickHandsTheWindowBuffersToTheEngine) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    Timer10ms_Loop(f.e);
    EXPECT_EQ(f.e.YUV_ptr, f.window.Panel_Pixels());
    EXPECT_EQ(f.e.draw_image.rgb, f.window.Video_Pixels());
}

TEST(StartUp, ASecondStartUpReportsStatus1AndChangesNothing) {
    EngineFixture f;
    ASSERT_EQ(INET_FormCreate(f.e), 0);
    EXPECT_EQ(INET_FormCreate(f.e), kStartUpRepeated);
    EXPECT_EQ(kStartUpRepeated, 1);
    EXPECT_EQ(f.e.formcreate_cnt, 1);
}

}  // namespace
}  // namespace vistrel
