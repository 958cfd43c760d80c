// A key press of the control panel turned into the command state and sent.
#include "services/icmd_command_service.h"
#include "services/inet_control.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

struct Split_Page {
    uint32_t split_mode;
    uint32_t split_first;
};

// Split pages by the low four bits of a view code.
constexpr Split_Page kSplitPages[] = {{1, 0}, {1, 4}, {1, 8}, {1, 12}, {2, 0}, {2, 9}, {3, 0}};

struct Play_Action {
    int32_t play_status;
    int32_t direction;
    int32_t close_display_avout;
};

// Playback actions 0 to 4; any other action stops.
constexpr Play_Action kPlayActions[] = {{1, -1, 0}, {0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {2, 1, 1}};
constexpr Play_Action kPlayStop = {0, 0, 1};

// Set in the codes for split pages, so 0x10 to 0x16 select rows 0 to 6 of kSplitPages. A code
// without it goes on as a channel.
constexpr int32_t kSplitBit = 0x10;
// Its low bits, 4, select the row {2, 0}: nine-way with split_first 0.
constexpr int32_t kNineWayOn8 = 0x14;

// Step 3: a split page or one channel.
int32_t Apply_View_Code(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t channel_count,
                        int32_t view_code) {
    if ((view_code & kSplitBit) == 0) {
        return INet_Channel_Change(e, state, static_cast<uint32_t>(view_code));
    }
    // An 8-channel recorder has no third four-way page: that key is its nine-way split.
    if (channel_count == 8 && view_code == 0x12) view_code = kNineWayOn8;
    uint32_t low = static_cast<uint32_t>(view_code) & 0xFu;
    int32_t changed = 0;
    if (low < sizeof kSplitPages / sizeof kSplitPages[0]) {
        changed =
            INet_Split_Change(e, state, kSplitPages[low].split_mode, kSplitPages[low].split_first);
    }
    // Cleared even when the low bits name no page: a view code of -1 has bit 0x10 set and low bits
    // 15, so no split is applied and 0 is returned, yet the mask is emptied.
    state.live_block.channel_mask = 0;
    return changed;
}

// A recorder entering playback keeps showing the live split page when the
// playback channel is that page's first camera, while the panel plays one
// camera. Leaving a live split page for playback therefore first sets the
// recorder's live view to the playback camera alone, so that playback shows
// that camera and nothing else; the live page sends its split again on return.
void Leave_Live_Split(Services_State& e, ILAN_PIVOT_STRUCT_H& record, ICMD_PIVOT_STRUCT_H& state) {
    ICMD_LIVE_BLOCK_STRUCT_H& live = state.live_block;
    if (live.split_mode == 0) return;
    live.split_mode = 0;
    live.split_first = 0;
    live.channel = state.playback_block.channel;
    live.channel_mask = 0;
    ICMD_Command(e, record.session_number, kIcmdWrite, ICMD_Mode_Code(kUseLive), 0);
}

}  // namespace

void Key_Change_Write(Services_State& e, int32_t connection, int32_t channel_count,
                      int32_t use_mode, int32_t play_action, int32_t view_code, int32_t no_send) {
    if (connection < 0 || connection >= kConnectionRecords) return;
    ILAN_PIVOT_STRUCT_H& record = e.ilan_pivot[connection];
    if (record.icmd_pivot == nullptr) return;
    ICMD_PIVOT_STRUCT_H& state = *record.icmd_pivot;

    Pipeline_Notice begin;
    begin.audio_key_reset = true;
    Services_Pipeline(e, begin);
    const uint32_t old_mode = state.use_mode;
    INet_Use_Mode_Change(e, state, static_cast<uint32_t>(use_mode));
    int32_t view_changed = Apply_View_Code(e, state, channel_count, view_code);
    if (old_mode == kUseLive && state.use_mode == kUsePlayback && no_send == 0) {
        Leave_Live_Split(e, record, state);
    }

    Pipeline_Notice view;
    if (state.use_mode == kUsePlayback) {
        const Play_Action& action =
            play_action >= 0 && play_action < 5 ? kPlayActions[play_action] : kPlayStop;
        view.close_display_avout = action.close_display_avout;
        INet_PlayBack_Status_Change(e, state, action.play_status, action.direction);
        if ((action.play_status == 1 && view_changed != 0) || action.play_status == 2) {
            INet_Speed_Time_Change(e, state);
        }
    }
    if (state.use_mode == kUseBackup && play_action == 4) {
        state.backup_block.backup_status = 2;
        INet_Speed_Time_Change(e, state);
    }
    if (state.use_mode <= kUsePlayer && record.play_pivot != nullptr) {
        view.player = record.play_pivot;
        view.free_player_channel = static_cast<uint32_t>(view_code + 1);
    }
    // The audio flag and the player's drop go together, before the send.
    if (view.close_display_avout || view.free_player_channel) Services_Pipeline(e, view);
    if (state.use_mode <= kUsePlayer) {
        if (no_send == 0) {
            ICMD_Command(e, record.session_number, kIcmdWrite, ICMD_Mode_Code(state.use_mode), 0);
        }
        Pipeline_Notice done;
        done.key_change_done = true;
        Services_Pipeline(e, done);
    }
}

}  // namespace vistrel
