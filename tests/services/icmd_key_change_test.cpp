/*
 * Checks what a key press does to the session state and which record it sends. The tests call
 * Key_Change_Write with the channel count, the use mode, a playback action, a view code or
 * channel, and a last argument that suppresses sending when it is 1. They then compare the mode's
 * block in slot 0 of icmd_pivot with the queued record, whose body starts at byte 64, and look at
 * the audio state that the same press affects.
 */
#include <gtest/gtest.h>

#include "services/icmd_command_service.h"
#include "services/services_fixture.h"

namespace vistrel {
namespace {

using testing::Bytes;
using testing::ServicesTest;

class KeyChangeTest : public ServicesTest {
protected:
    // The base set-up has to come first, since PLAY_Init works on the client it prepares.
    void SetUp() override {
        ServicesTest::SetUp();
        PLAY_Init(f.e);
    }
    // The one record a key press sent.
    Bytes Sent() {
        // A function that returns a value cannot use ASSERT, so a wrong count is recorded as a
        // failure and an empty record is returned when nothing was queued.
        auto records = Take_Queued();
        EXPECT_EQ(records.size(), 1u);
        return records.empty() ? Bytes{} : records[0];
    }
    ICMD_PIVOT_STRUCT_H& state = f.e.icmd.icmd_pivot[0];
};

TEST_F(KeyChangeTest, SplitViewCodesSelectTheirPageAndSendTheLiveBlock) {
    struct Case {
        int32_t channels;
        int32_t view_code;
        uint32_t split_mode;
        uint32_t split_first;
    };
    // Codes 0x10 to 0x13 pick pages of split mode 1, starting at 0, 4, 8 and 12. With 8 channels
    // there is no page at 8, and 0x12 gives split mode 2 from 0 instead. The second page of split
    // mode 2 starts at 9.
    const Case cases[] = {
        {16, 0x10, 1, 0},  {16, 0x11, 1, 4}, {16, 0x12, 1, 8}, {8, 0x12, 2, 0},
        {16, 0x13, 1, 12}, {16, 0x14, 2, 0}, {16, 0x15, 2, 9}, {16, 0x16, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view_code);
        state.live_block.split_mode = 0;
        state.live_block.split_first = 0;
        // A stale full-screen mask, so that the check for 0 proves the split view cleared it.
        state.live_block.channel_mask = 0x80000001u;
        Key_Change_Write(f.e, 0, c.channels, kUseLive, 0, c.view_code, 0);
        EXPECT_EQ(state.live_block.split_mode, c.split_mode);
        EXPECT_EQ(state.live_block.split_first, c.split_first);
        EXPECT_EQ(state.live_block.channel_mask, 0u);
        Bytes r = Sent();
        ASSERT_EQ(r.size(), 128u);
        EXPECT_EQ(get_u32le(&r[36]), kIcmdWrite);
        EXPECT_EQ(get_u32le(&r[40]), kModeLive);
        EXPECT_EQ(get_u32le(&r[64]), c.split_mode);
        EXPECT_EQ(get_u32le(&r[68]), c.split_first);
    }
}

TEST_F(KeyChangeTest, ViewCode0x17ChangesNoPageButClearsTheMaskAndStillSends) {
    state.live_block.split_mode = 2;
    state.live_block.split_first = 9;
    state.live_block.channel_mask = 0x80000004u;
    Key_Change_Write(f.e, 0, 16, kUseLive, 0, 0x17, 0);
    EXPECT_EQ(state.live_block.split_mode, 2u);
    EXPECT_EQ(state.live_block.split_first, 9u);
    EXPECT_EQ(state.live_block.channel_mask, 0u);
    EXPECT_EQ(Sent().size(), 128u);
}

TEST_F(KeyChangeTest, AChannelViewCodeSelectsThatChannelFullScreen) {
    state.live_block.split_mode = 3;
    f.e.audio_pivot.channel = 3;
    f.e.audio_pivot.image_visible_state = 2;
    Key_Change_Write(f.e, 0, 16, kUseLive, 0, 5, 0);
    EXPECT_EQ(state.live_block.split_mode, 0u);
    EXPECT_EQ(state.live_block.channel, 5u);
    // Bit 31 is set together with the bit of the chosen channel: for channel 5, 0x80000000 | (1 <<
    // 5) = 0x80000020.
    EXPECT_EQ(state.live_block.channel_mask, 0x80000020u);
    Bytes r = Sent();
    EXPECT_EQ(get_u32le(&r[72]), 5u);
    EXPECT_EQ(get_u32le(&r[76]), 0x80000020u);
    // The audio path chooses its camera afresh, the icon hides, and the
    // audio step may go on with the new view.
    EXPECT_EQ(f.e.audio_pivot.key_resets, 1u);
    EXPECT_EQ(f.e.audio_pivot.channel, -1);
    EXPECT_EQ(f.e.audio_pivot.image_visible_state, 0);
    EXPECT_EQ(f.e.audio_pivot.view.valid, 1u);
    EXPECT_EQ(f.e.audio_pivot.view.live_channel, 5u);
}

TEST_F(KeyChangeTest, UseModeFiveChangesTheModeButSendsNothing) {
    f.e.audio_pivot.image_visible_state = 2;
    Key_Change_Write(f.e, 0, 16, 5, 0, 0, 0);
    EXPECT_EQ(state.use_mode, 5u);
    EXPECT_TRUE(Take_Queued().empty());
    EXPECT_EQ(f.e.audio_pivot.image_visible_state, 2) << "the icon is left as it was";
}

TEST_F(KeyChangeTest, NoSendChangesTheStateWithoutSending) {
    // The state moves to split mode 3 exactly as for a sent key; the final 1 holds back the record
    // alone.
    Key_Change_Write(f.e, 0, 16, kUseLive, 0, 0x16, 1);
    EXPECT_EQ(state.live_block.split_mode, 3u);
    EXPECT_TRUE(Take_Queued().empty());
}

TEST_F(KeyChangeTest, UseModeThreeSendsASetupWriteWithAnEmptySetupHead) {
    Key_Change_Write(f.e, 0, 16, kUseSetup, 0, 0, 0);
    Bytes r = Sent();
    ASSERT_EQ(r.size(), 64u + 72u);
    EXPECT_EQ(get_u32le(&r[40]), kModeSetup);
    EXPECT_EQ(get_u32le(&r[44]), kUseSetup);
    // Record number 0, a length of 72 that counts just the head itself, and a check sum of 0, as
    // no data follows.
    EXPECT_EQ(get_u32le(&r[64]), 0u);
    EXPECT_EQ(get_u32le(&r[68]), 72u);
    EXPECT_EQ(get_u32le(&r[72]), 0u);
}

TEST_F(KeyChangeTest, PlaybackActionsSetStatusDirectionAndTheAudioFlag) {
    struct Case {
        int32_t action, status, direction, avout;
    };
    // Action 9 is not one of the playback actions 0 to 4: it falls back to status 0 and direction
    // 0 but sets the audio flag. Direction can be -1, which is why the record's words are read as
    // signed below.
    const Case cases[] = {{0, 1, -1, 0}, {1, 0, 0, 0}, {2, 1, 0, 1},
                          {3, 1, 1, 0},  {4, 2, 1, 1}, {9, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Key_Change_Write(f.e, 0, 16, kUsePlayback, c.action, 2, 0);
        EXPECT_EQ(state.playback_block.play_status, c.status);
        EXPECT_EQ(state.playback_block.direction, c.direction);
        EXPECT_EQ(f.e.audio_pivot.close_display_avout, c.avout);
        Bytes r = Sent();
        ASSERT_EQ(r.size(), 128u);
        EXPECT_EQ(get_u32le(&r[40]), kModePlayback);
        EXPECT_EQ(get_i32le(&r[64 + 12]), c.status);
        EXPECT_EQ(get_i32le(&r[64 + 16]), c.direction);
    }
}

TEST_F(KeyChangeTest, TheFastActionInBackupMarksTheBackupStatus) {
    Key_Change_Write(f.e, 0, 16, kUseBackup, 4, 1, 0);
    // Action 4, which gives play status 2 in playback, gives backup status 2 here, and the view
    // argument 1 becomes the backup channel.
    EXPECT_EQ(state.backup_block.backup_status, 2u);
    EXPECT_EQ(state.backup_block.channel, 1u);
    EXPECT_EQ(get_u32le(&Sent()[40]), kModeBackup);
}

}  // namespace
}  // namespace vistrel
