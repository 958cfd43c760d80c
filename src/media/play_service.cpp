#include "media/play_service.h"

#include "core/loop_buffer.h"
#include "media/audio_service.h"
#include "media/inetplayer.h"
#include "media/media_state.h"
#include "media/play_links.h"
#include "media/vido_cache.h"
#include "media/vido_command_service.h"
#include "net/inet_lan.h"

namespace vistrel {

namespace {

constexpr uint32_t kDueSlackMs = 15;           // a frame this close to its time is shown
constexpr uint32_t kFarAheadMs = 10000;        // further ahead than this: a clock jump, show now
constexpr uint32_t kDecodeMsWhenInstant = 10;  // a decode measured as 0 ms counts as this

void Restart_Channel_Clock(Media_State& e, uint32_t channel) {
    Start_C_Time(e.clocks, e.time, kPlayClockSlot0 + static_cast<int>(channel));
}

void Reset_Channel(Media_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel) {
    PLAY_CHAN_STRUCT_H& chan = player.chan[channel];
    chan.resync = 1;
    chan.due_ms = 0;
    chan.live_clock_ms = 0;
    VIDO_INFO_STRUCT_H& info = e.vido_pivot.info;
    if (channel < kVidoInfoChannels) {
        info.decode_ms[channel] = 0;
    } else {
        info.decode_ms_16 = 0;
    }
    Restart_Channel_Clock(e, channel);
}

uint32_t Slot1_Ms(Media_State& e) {
    return static_cast<uint32_t>(Stop_C_Time(e.clocks, e.time, 1));
}

// Smooths the time a picture took from being taken to being decoded: it falls
// slowly and rises quickly, so the recorder backs off promptly.
void Smooth_Decode_Ms(uint32_t& value, uint32_t d) {
    // From 100, a sample of 50 gives 85, while a sample of 200 gives 170.
    value = d < value ? (7 * value + 3 * d) / 10 : (3 * value + 7 * d) / 10;
}

}  // namespace

int64_t Shown_Frame_Due_In_Ms(Media_State& e) {
    const PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    const uint32_t channel = player.cur_channel < kPlayChannels ? player.cur_channel : 0;
    return int64_t{player.chan[channel].due_ms} - int64_t{Play_Channel_Ms(e, channel)};
}

uint32_t Play_Channel_Ms(Media_State& e, uint32_t channel) {
    return static_cast<uint32_t>(
        Stop_C_Time(e.clocks, e.time, kPlayClockSlot0 + static_cast<int>(channel)));
}

uint32_t Play_Video_Free(const PLAY_PIVOT_STRUCT_H& player) {
    return player.video.Room();
}

void PLAY_Init(Media_State& e) {
    PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    ILAN_PIVOT_STRUCT_H& connection = e.ilan_pivot[0];
    player.connection = &connection;
    connection.play_pivot = &player;
    connection.play_time = &player;
    player.backup = nullptr;  // the backup record links itself when it exists
    player.video.Allocate(kPlayBufferSize);
    player.audio.Allocate(kPlayBufferSize);
    if (!player.decode_buf) {
        // Read only as far as the frame written into it.
        player.decode_buf = std::make_unique_for_overwrite<uint8_t[]>(kPlayBufferSize);
        player.decode_size = kPlayBufferSize;
        player.audio_tmp_buf = std::make_unique<uint8_t[]>(kPlayAudioTmpSize);
    }
    PLAY_Packet_Free(e, player, 0);
}

void PLAY_Packet_Free(Media_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel) {
    player.video.Empty();
    player.dec_len = 0;
    if (channel == 0) {
        for (uint32_t c = 0; c < kPlayChannels; ++c) Reset_Channel(e, player, c);
    } else {
        Reset_Channel(e, player, channel <= kPlayChannels ? channel - 1 : 0);
    }
    VIDO_Update_Credit(e);
}

void PLAY_Time_Init(Media_State& e, PLAY_PIVOT_STRUCT_H& player) {
    for (uint32_t c = 0; c < kPlayChannels; ++c) {
        player.chan[c].due_ms = 0;
        player.chan[c].live_clock_ms = 0;  // the clock restarts from the next frame
        Restart_Channel_Clock(e, c);
    }
}

bool PLAY_Tick_Begin(Media_State& e) {
    PLAY_PIVOT_STRUCT_H& player = e.play_pivot;
    ILAN_PIVOT_STRUCT_H* connection = player.connection;
    if (connection == nullptr || connection->icmd_pivot == nullptr ||
        connection->vido_pivot == nullptr) {
        return false;
    }
    player.first_channel = -1;
    // A download takes what has arrived: its units are written, not shown,
    // so only the steps of the tick bound them, not the pace of a picture.
    player.budget = Play_Use_Mode(e) == kUseModeBackup ? kPlayStepsPerTick + 1 : kPlayBudget;
    return true;
}

void PLAY_Service_Routine(Media_State& e) {
    if (!PLAY_Tick_Begin(e)) return;
    // The download steps after this routine, taking the units it wants.
    if (Play_Use_Mode(e) == kUseModeBackup) return;
    for (int i = 0; i < kPlayStepsPerTick; ++i) {
        if (get_Decode_Stream(e, e.play_pivot) == 1) break;
    }
}

int INet_Play_Video(Media_State& e, PLAY_PIVOT_STRUCT_H& player, int32_t display) {
    if (player.dec_len == 0) return 0;
    uint32_t channel = player.cur_channel < kPlayChannels ? player.cur_channel : 0;
    PLAY_CHAN_STRUCT_H& chan = player.chan[channel];
    int64_t now = Play_Channel_Ms(e, channel);
    int64_t due = chan.due_ms;
    if (now + kDueSlackMs + e.present_ahead_ms < due) {
        if (Play_Use_Mode(e) == kUseModePlayback) return 1;
        if (channel < 16 && due - now < kFarAheadMs) return 1;
    }
    if (player.cur_camera < kPlayChannels) {
        player.chan[player.cur_camera].frame_index =
            (player.cur_stamp & 0xFFFFFF) * Play_Fps(e) + player.cur_frame;
    }
    uint32_t before = Slot1_Ms(e);
    if (display != 0) {
        display_video(e, player.decode_buf.get(), static_cast<int32_t>(player.dec_len), 0);
        ++player.ShowImageLive;
    }
    uint32_t after = Slot1_Ms(e);
    player.dec_len = 0;
    VIDO_INFO_STRUCT_H& info = e.vido_pivot.info;
    info.ack_tag = player.ack;
    uint32_t d = (before - player.take_time) / 20 + (after - before);
    if (d == 0) d = kDecodeMsWhenInstant;
    Smooth_Decode_Ms(channel < kVidoInfoChannels ? info.decode_ms[channel] : info.decode_ms_16, d);
    if (player.first_channel == -1) player.first_channel = static_cast<int32_t>(channel);
    return 1;
}

}  // namespace vistrel
