/*
 * Checks the functions that change use mode, split, channel, time range and play or backup status.
 * They work on the session state in slot 0 of icmd_pivot, on the player's current time and on
 * panel variables looked up by name, so the tests preset some of these and compare the rest
 * afterwards. Apart from INet_Time_Sel_Finish, whose result is not used here, they return 1 when
 * something changed or started and 0 when the request changed nothing or was refused.
 */
#include "services/inet_control.h"

#include <gtest/gtest.h>

#include "services/icmd_command_service.h"
#include "services/services_fixture.h"
#include "skin/UI_A_Variable.h"

namespace vistrel {
namespace {

using testing::ServicesTest;

class UseModeTest : public ServicesTest {
protected:
    void SetUp() override {
        ServicesTest::SetUp();
        PLAY_Init(f.e);
        // The mode and status changes reach the player through this pointer, so the set-up stops
        // here if it is not in place.
        ASSERT_EQ(rec.play_pivot, &f.e.play_pivot);
    }
    // Reads a panel variable as a signed 32-bit value through its address. The name has to exist,
    // because the address is used without a check.
    int32_t Panel(const char* name) { return *Get_Var_Address(f.e, name); }
    ICMD_PIVOT_STRUCT_H& state = f.e.icmd.icmd_pivot[0];
    PLAY_PIVOT_STRUCT_H& player = f.e.play_pivot;
};

TEST_F(UseModeTest, LiveToPlaybackStartsThirtySecondsBeforeThePictureShown) {
    player.cur_time = 100000;
    EXPECT_EQ(INet_Use_Mode_Change(f.e, state, kUsePlayback), 1);
    // 100000 - 30 = 99970. The backup range is set from the same start and ends 5 seconds later,
    // at 99975, and the panel variables must show the same times.
    EXPECT_EQ(state.playback_block.play_time, 99970u);
    EXPECT_EQ(state.backup_block.start_time, 99970u);
    EXPECT_EQ(state.backup_block.end_time, 99975u);
    EXPECT_EQ(player.cur_time, 99970u);
    EXPECT_EQ(Panel("Mon_P_N_T#SD"), 99970);
    EXPECT_EQ(Panel("Mon_B_F_T#SD"), 99970);
    EXPECT_EQ(Panel("Mon_B_T_T#SD"), 99975);
    EXPECT_EQ(f.e.play_bu_pivot.state, 0);
}

TEST_F(UseModeTest, BackupToPlaybackKeepsTheTimeShown) {
    state.use_mode = kUseBackup;
    player.cur_time = 5000;
    state.playback_block.play_status = 1;
    state.backup_block.backup_status = 1;
    EXPECT_EQ(INet_Use_Mode_Change(f.e, state, kUsePlayback), 1);
    // Coming from backup, the 30 seconds are not taken off: playback stays at 5000, and the range
    // ends at 5005. Both running statuses are stopped by the change.
    EXPECT_EQ(state.playback_block.play_time, 5000u);
    EXPECT_EQ(state.backup_block.end_time, 5005u);
    EXPECT_EQ(state.playback_block.play_status, 0);
    EXPECT_EQ(state.backup_block.backup_status, 0u);
}

TEST_F(UseModeTest, TheModeAlreadyCurrentChangesNothing) {
    state.playback_block.play_status = 1;
    f.e.play_bu_pivot.state = 2;
    EXPECT_EQ(INet_Use_Mode_Change(f.e, state, kUseLive), 0);
    EXPECT_EQ(state.playback_block.play_status, 1);
    EXPECT_EQ(f.e.play_bu_pivot.state, 2);
}

TEST_F(UseModeTest, WithoutAPictureShownNoTimeIsSet) {
    // A current time of 0 means no picture has been shown. The mode still changes, hence the
    // result 1, but the 777 must not be replaced by a time worked out from 0.
    player.cur_time = 0;
    state.playback_block.play_time = 777;
    EXPECT_EQ(INet_Use_Mode_Change(f.e, state, kUsePlayback), 1);
    EXPECT_EQ(state.playback_block.play_time, 777u);
}

TEST_F(UseModeTest, SplitChangeOnlyActsInLiveMode) {
    EXPECT_EQ(INet_Split_Change(f.e, state, 1, 4), 1);
    // The same page again is no change, so the result is 0.
    EXPECT_EQ(INet_Split_Change(f.e, state, 1, 4), 0);
    state.use_mode = kUsePlayback;
    EXPECT_EQ(INet_Split_Change(f.e, state, 2, 0), 0);
    EXPECT_EQ(state.live_block.split_mode, 1u);
}

TEST_F(UseModeTest, ChannelChangeStoresTheChannelOfTheCurrentMode) {
    state.use_mode = kUsePlayback;
    state.live_block.channel_mask = 0x80000001u;
    EXPECT_EQ(INet_Channel_Change(f.e, state, 3), 1);
    EXPECT_EQ(state.playback_block.channel, 3u);
    EXPECT_EQ(state.live_block.channel, 0u);
    // The full-screen mask of the live view is cleared even though the channel was stored in the
    // playback block and the live channel stayed as it was.
    EXPECT_EQ(state.live_block.channel_mask, 0u);
    EXPECT_EQ(INet_Channel_Change(f.e, state, 3), 0);
    state.use_mode = kUseSetup;
    EXPECT_EQ(INet_Channel_Change(f.e, state, 7), 0);
}

TEST_F(UseModeTest, TimeSelectionKeepsTheRangeAtLeastFiveSeconds) {
    struct Case {
        uint32_t use_mode;
        int32_t which;
        uint32_t stamp;
        uint32_t start_before, panel_end_before;
        uint32_t start, end;
    };
    // The second column is 0 for a picked start and 1 for a picked end. In the first row the end
    // 100 is 2 seconds after the start 98, so the start becomes 100 - 5 = 95. In the second the
    // end 203 is 3 seconds after the start 200 and becomes 205. In playback the old end 900 is
    // ignored.
    const Case cases[] = {
        {kUseBackup, 1, 100, 98, 0, 95, 100},    // an end too close moves the start back
        {kUseBackup, 0, 200, 0, 203, 200, 205},  // a start too close moves the end on
        {kUseBackup, 0, 200, 0, 150, 200, 205},  // an end before the start, likewise
        {kUseBackup, 0, 200, 0, 300, 200, 300},  // a long enough range stays
        {kUseBackup, 1, 300, 100, 0, 100, 300},
        {kUsePlayback, 0, 400, 0, 900, 400, 405},  // playback: the end follows the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        state.use_mode = c.use_mode;
        // The start is preset in the state but the end in the panel variable, because that is
        // where a picked start finds the end to compare with.
        state.backup_block.start_time = c.start_before;
        *Get_Var_Address(f.e, "Mon_B_T_T#SD") = static_cast<int32_t>(c.panel_end_before);
        INet_Time_Sel_Finish(f.e, state, c.which, c.stamp);
        EXPECT_EQ(state.backup_block.start_time, c.start);
        EXPECT_EQ(state.backup_block.end_time, c.end);
    }
}

TEST_F(UseModeTest, OutsidePlaybackAndBackupAPickedStartSetsOnlyTheStart) {
    state.backup_block.end_time = 50;
    // In live mode the range rule is not applied: the end stays at 50 although the start is now
    // 1000.
    INet_Time_Sel_Finish(f.e, state, 0, 1000);
    EXPECT_EQ(state.backup_block.start_time, 1000u);
    EXPECT_EQ(state.backup_block.end_time, 50u);
}

TEST_F(UseModeTest, PlaybackStatusChangeReanchorsWhereTheMotionChanges) {
    player.cur_time = 1234;
    EXPECT_EQ(INet_PlayBack_Status_Change(f.e, state, 1, 1), 1);
    EXPECT_EQ(state.playback_block.play_time, 0u);  // from stopped: no re-anchor
    player.cur_time = 2000;
    EXPECT_EQ(INet_PlayBack_Status_Change(f.e, state, 1, -1), 1);
    EXPECT_EQ(state.playback_block.play_time, 2000u);  // the direction turned
    player.cur_time = 3000;
    // Same status and direction, so nothing is re-anchored although the player has moved on to
    // 3000.
    EXPECT_EQ(INet_PlayBack_Status_Change(f.e, state, 1, -1), 0);
    EXPECT_EQ(state.playback_block.play_time, 2000u);
    EXPECT_EQ(INet_PlayBack_Status_Change(f.e, state, 0, -1), 1);
    EXPECT_EQ(state.playback_block.play_time, 3000u);  // stopped here
}

TEST_F(UseModeTest, ABackupWhoseEndIsNotAfterItsStartIsRefusedButStillSent) {
    state.backup_block.start_time = 500;
    state.backup_block.end_time = 500;
    EXPECT_EQ(INet_BackUp_Status_Change(f.e, state, 1, "/tmp/backup"), 0);
    EXPECT_EQ(state.backup_block.backup_status, 0u);
    // The refusal shows as state 4 and a backup status of 0, and the record sent carries the
    // backup block all the same.
    EXPECT_EQ(f.e.play_bu_pivot.state, 4);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(get_u32le(&records[0][40]), kModeBackup);
}

TEST_F(UseModeTest, ABackupStartsFromItsStartTime) {
    state.backup_block.start_time = 500;
    state.backup_block.end_time = 600;
    EXPECT_EQ(INet_BackUp_Status_Change(f.e, state, 1, "/tmp/backup"), 1);
    // The player is moved to the start of the range, so the backup begins at 500 whatever was
    // shown before.
    EXPECT_EQ(player.cur_time, 500u);
    EXPECT_EQ(f.e.play_bu_pivot.state, 1);
    EXPECT_STREQ(f.e.play_bu_pivot.path, "/tmp/backup");
    EXPECT_EQ(f.e.play_bu_pivot.file_counter, 0);
    auto records = Take_Queued();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(get_u32le(&records[0][64 + 12]), 1u);
    // A path of 1025 characters or a null path is refused with 0.
    std::string too_long(1025, 'p');
    EXPECT_EQ(INet_BackUp_Status_Change(f.e, state, 1, too_long.c_str()), 0);
    EXPECT_EQ(INet_BackUp_Status_Change(f.e, state, 1, nullptr), 0);
}

}  // namespace
}  // namespace vistrel
