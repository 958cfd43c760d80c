#include "services/inet_control.h"

#include <cstring>

#include "services/icmd_command_service.h"
#include "services/play_time.h"
#include "services/services_state.h"

namespace vistrel {

namespace {

// Values for the backup_state_change hook. A mode change sets idle, while stopping a download sets
// the after-file state.
constexpr int32_t kBackupStateIdle = 0;
constexpr int32_t kBackupStateStart = 1;
constexpr int32_t kBackupStateAfterFile = 4;

// Null covers both a missing connection and a connection without a player, so callers need one
// test.
PLAY_PIVOT_STRUCT_H* Player_Of(ICMD_PIVOT_STRUCT_H& state) {
    return state.connection == nullptr ? nullptr : state.connection->play_pivot;
}

PLAY_TIME_STRUCT_H* Player_Time_Of(ICMD_PIVOT_STRUCT_H& state) {
    return state.connection == nullptr ? nullptr : state.connection->play_time;
}

uint32_t Shown_Time(ICMD_PIVOT_STRUCT_H& state) {
    const PLAY_TIME_STRUCT_H* player = Player_Time_Of(state);
    return player == nullptr ? 0 : player->cur_time;
}

}  // namespace

int32_t INet_Use_Mode_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t mode) {
    if (mode == state.use_mode) return 0;
    uint32_t old_mode = state.use_mode;
    state.use_mode = mode;
    state.playback_block.play_status = 0;
    state.playback_block.direction = 0;
    state.backup_block.backup_status = 0;

    uint32_t t = Shown_Time(state);
    // The pipeline starts over: any download ends, the player and the
    // receive cache drop what they hold.
    Pipeline_Notice restart;
    restart.player = Player_Of(state);
    restart.connection = state.connection;
    restart.backup_state = kBackupStateIdle;
    if (restart.player != nullptr) restart.free_player_channel = 0;
    restart.clear_video_cache = state.connection != nullptr;
    Services_Pipeline(e, restart);

    if ((mode == kUsePlayback || mode == kUseBackup) && t != 0) {
        if (old_mode == kUseLive) t -= kLiveLookBack;
        INet_PB_Time_Follow(e, state, t, 0);
        INet_PB_Time_Follow(e, state, t + kMinTimeRange, 1);
    }
    return 1;
}

int32_t INet_Split_Change(Services_State& /*e*/, ICMD_PIVOT_STRUCT_H& state, uint32_t split_mode,
                          uint32_t split_first) {
    if (state.use_mode != kUseLive) return 0;
    ICMD_LIVE_BLOCK_STRUCT_H& live = state.live_block;
    // Compared before the two fields are overwritten, or no change would ever be seen.
    int32_t changed = live.split_mode != split_mode || live.split_first != split_first;
    live.split_mode = split_mode;
    live.split_first = split_first;
    return changed;
}

int32_t INet_Channel_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t channel) {
    int32_t r = INet_Split_Change(e, state, 0, 0);
    // Channel 3 gives 0x80000008. The & 31 keeps the shift within the word for larger channel
    // numbers.
    state.live_block.channel_mask =
        state.use_mode == kUseLive ? ((1u << (channel & 31u)) | 0x80000000u) : 0;
    uint32_t* stored = nullptr;
    switch (state.use_mode) {
        case kUseLive:
            stored = &state.live_block.channel;
            break;
        case kUsePlayback:
            stored = &state.playback_block.channel;
            break;
        case kUseBackup:
            stored = &state.backup_block.channel;
            break;
        default:
            break;
    }
    // Each mode keeps its own channel; an unknown mode stores none.
    if (stored != nullptr) {
        if (*stored != channel) r = 1;
        *stored = channel;
    }
    return r;
}

int32_t INet_PlayBack_Status_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t status,
                                    int32_t direction) {
    ICMD_PLAYBACK_BLOCK_STRUCT_H& pb = state.playback_block;
    int32_t old_status = pb.play_status;
    int32_t old_direction = pb.direction;
    int32_t changed = 0;
    if (status != old_status) {
        changed = 1;
        // Stopping fixes the start at the shown time before the new status is stored.
        if (status == 0) INet_Speed_Time_Change(e, state);
    }
    if (direction != old_direction) {
        changed = 1;
        // A turn of direction re-anchors only if playback was already under way; from rest, the
        // chosen start stays.
        if (old_direction != 0 || old_status == 1) INet_Speed_Time_Change(e, state);
    }
    pb.play_status = status;
    pb.direction = direction;
    return changed;
}

void INet_Speed_Time_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state) {
    INet_PB_Time_Follow(e, state, Shown_Time(state), 0);
}

void INet_PB_Time_Follow(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t stamp,
                         int32_t which) {
    Panel_Times_Notice shown;
    if (stamp != 0 && which == 0) {
        shown.play_start = stamp;
        shown.backup_start = stamp;
        state.playback_block.play_time = stamp;
        state.backup_block.start_time = stamp;
        if (PLAY_TIME_STRUCT_H* player = Player_Time_Of(state)) player->cur_time = stamp;
    } else if (stamp != 0 && which == 1) {
        shown.backup_end = stamp;
        state.backup_block.end_time = stamp;
    }
    Services_Times_Shown(e, shown);
}

void INet_Time_Sel_Finish(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t which,
                          uint32_t stamp) {
    const bool needs_end = which == 0 && state.use_mode == kUseBackup;
    INet_Time_Sel_Finish(e, state, which, stamp, needs_end ? Services_Shown_Backup_End(e) : 0);
}

void INet_Time_Sel_Finish(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t which,
                          uint32_t stamp, uint32_t shown_end) {
    uint32_t start = 0;
    uint32_t end = 0;
    uint32_t* adjust = nullptr;
    uint32_t adjusted = 0;
    if (which == 0) {
        start = stamp;
        if (state.use_mode == kUsePlayback) {
            end = stamp + kMinTimeRange;
        } else if (state.use_mode == kUseBackup) {
            end = shown_end;
        } else {
            // Outside playback and backup a picked start sets only the start.
            INet_PB_Time_Follow(e, state, start, 0);
            return;
        }
        adjust = &end;
        adjusted = stamp + kMinTimeRange;
    } else {
        start = state.backup_block.start_time;
        end = stamp;
        adjust = &start;
        adjusted = stamp - kMinTimeRange;
    }
    if (end < start || end - start < kMinTimeRange) *adjust = adjusted;
    INet_PB_Time_Follow(e, state, start, 0);
    INet_PB_Time_Follow(e, state, end, 1);
}

int32_t INet_BackUp_Status_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t on,
                                  const char* path) {
    PLAY_PIVOT_STRUCT_H* player = Player_Of(state);
    if (state.connection == nullptr || player == nullptr) return 0;
    uint32_t status = 0;
    if (on == 1 && path != nullptr && std::strlen(path) <= kBackupPathMax &&
        state.backup_block.end_time > state.backup_block.start_time) {
        status = 1;
    }
    Pipeline_Notice backup;
    backup.player = player;
    backup.connection = state.connection;
    if (status == 1) {
        backup.backup_path = path;
        backup.backup_state = kBackupStateStart;
        backup.free_player_channel = 0;
        Services_Pipeline(e, backup);
        if (PLAY_TIME_STRUCT_H* time = Player_Time_Of(state)) {
            time->cur_time = state.backup_block.start_time;
        }
    } else {
        backup.backup_state = kBackupStateAfterFile;
        Services_Pipeline(e, backup);
    }
    state.backup_block.backup_status = status;
    ICMD_Command(e, state.connection->session_number, kIcmdWrite, kModeBackup, 0);
    return static_cast<int32_t>(status);
}

}  // namespace vistrel
