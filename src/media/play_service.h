// The player: the video and audio stream buffers that received units are
// dropped into, and the once-per-tick routine that takes video units out one
// at a time, checks them, paces each channel on its own clock, prepares the
// frame for the decoder and presents it when it is due.
#pragma once

#include <cstdint>
#include <memory>

#include "core/loop_buffer.h"
#include "services/play_time.h"

namespace vistrel {

struct Media_State;
struct ILAN_PIVOT_STRUCT_H;
struct PLAY_BU_PIVOT_STRUCT_H;
struct VIDO_HEAD_STRUCT_H;

constexpr uint32_t kPlayBufferSize = 4 * 1024 * 1024;  // each stream buffer and the decode buffer
constexpr int kPlayChannels = 17;                      // cameras 0 to 15 and the further slot 16
constexpr int kPlayClockSlot0 = 10;  // clock slot of channel 0; channel c uses c + 10
constexpr int32_t kPlayBudget = 2;   // units of the first channel shown per tick
constexpr int kPlayStepsPerTick = 100;
// A step's result in backup download: a unit waits in the decode buffer
// (dec_len bytes: its frame head, then its data) for the download to take it.
constexpr int kPlayUnitWaiting = 2;
constexpr uint32_t kPlayMaxBody = 0x40000;  // a VIDO body this large means the buffer is corrupt
constexpr uint32_t kPlayAudioTmpSize = kPlayMaxBody;  // one audio unit of the secondary channel

// Use modes of the command service.
constexpr uint32_t kUseModeLive = 0;
constexpr uint32_t kUseModePlayback = 1;
constexpr uint32_t kUseModeBackup = 2;
constexpr uint32_t kUseModeSetup = 3;
constexpr uint32_t kUseModePlayer = 4;

// A stream buffer: a loop buffer whose storage is allocated once.
// A player's stream buffer: a loop buffer, allocated once by PLAY_Init.
struct PLAY_LOOP_BUF_STRUCT_H : Loop_Buffer {};

struct PLAY_CHAN_STRUCT_H {
    uint32_t resync = 1;      // discard predicted pictures until the next key frame
    uint32_t due_ms = 0;      // channel clock reading at which the next frame is shown
    uint32_t bytes = 0;       // VIDO body bytes taken for this channel
    uint32_t newest_sec = 0;  // sec and frame of the newest body that arrived
    uint32_t newest_frame = 0;
    uint32_t first_stamp = 0;  // stamp and frame number of the frame that ended the last resync
    uint32_t first_frame = 0;
    uint32_t frame_index = 0;    // (stamp & 0xFFFFFF) x fps + frame number of the last frame shown
    uint32_t live_clock_ms = 0;  // live play-out clock when a presenter shows pictures when due
};

// The player; its time (cur_time) is the part the services also reach.
struct PLAY_PIVOT_STRUCT_H : PLAY_TIME_STRUCT_H {
    uint32_t play_id = 0;          // playback id last seen in the command service
    uint32_t started = 0;          // 1 once a video frame has been accepted; audio waits for it
    PLAY_LOOP_BUF_STRUCT_H video;  // PLAY_Packet_Buf
    PLAY_LOOP_BUF_STRUCT_H audio;  // PLAY_Audio_Packet_Buf
    uint32_t new_keyframe = 0;     // a key frame with a fresh stream header was prepared
    int32_t first_channel = -1;    // channel of the first frame shown in this tick
    uint32_t stream_kind = 0;      // stream kind of the last accepted frame
    uint32_t ack = 0;              // ack_tag of the frame waiting in the decode buffer
    uint32_t take_time = 0;        // slot-1 ms when that frame was taken
    int32_t budget = kPlayBudget;
    uint32_t cur_stamp = 0;  // of the waiting frame
    uint32_t cur_frame = 0;
    uint32_t cur_camera = 0;
    uint32_t corr = 0;          // last stamp_corr seen
    uint32_t corr_changes = 0;  // times in a row it changed
    uint32_t dec_len = 0;       // bytes waiting in the decode buffer; 0 = nothing waiting
    std::unique_ptr<uint8_t[]> decode_buf;  // PLAY_Decode_Buf
    uint32_t decode_size = 0;
    PLAY_CHAN_STRUCT_H chan[kPlayChannels];
    // The playback-bar request values last sent, per channel and control number.
    uint32_t pb_bar_sent[kPlayChannels][8] = {};
    uint32_t cur_channel = 0;                  // 0 to 16, of the waiting frame
    uint32_t ShowImageLive = 0;                // pictures handed to the decoder
    uint32_t qvrt_serial = 0;                  // serial of the last secondary-channel video unit
    std::unique_ptr<uint8_t[]> audio_tmp_buf;  // audio_tmp_buf
    PLAY_BU_PIVOT_STRUCT_H* backup = nullptr;  // play_bu_pivot
    ILAN_PIVOT_STRUCT_H* connection = nullptr;
};

// Links the player with the connection, allocates the three buffers once
// (zero-filled; a second call keeps them) and resets all channels.
void PLAY_Init(Media_State& e);
// Empties the video stream buffer and drops the waiting frame; channel 0
// resets all 17 channel records, channel n (1 to 17) record n - 1 only (a
// larger n record 0). Recomputes the credit of the info report.
void PLAY_Packet_Free(Media_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel);
// Restarts the timing of every channel.
void PLAY_Time_Init(Media_State& e, PLAY_PIVOT_STRUCT_H& player);
// Once per service tick: takes, checks and presents units. In backup
// download it only readies the steps: the download takes the units itself
// (Play_Backup_Step) after this routine.
void PLAY_Service_Routine(Media_State& e);
// Readies the player for this tick's steps; false when no connection feeds it.
[[nodiscard]] bool PLAY_Tick_Begin(Media_State& e);
// One step; 1 ends this tick's loop, 0 goes on.
int get_Decode_Stream(Media_State& e, PLAY_PIVOT_STRUCT_H& player);
// One step of the video stream in backup download: the next unit is taken
// into the decode buffer and left there (kPlayUnitWaiting); 1 ends this
// tick's steps, 0 goes on without a unit.
[[nodiscard]] int Play_Backup_Step(Media_State& e, PLAY_PIVOT_STRUCT_H& player);
// Presents the waiting frame when it is due; 1 when shown or waiting.
int INet_Play_Video(Media_State& e, PLAY_PIVOT_STRUCT_H& player, int32_t display);

// Bytes from the secondary channel: appended to the video stream buffer if they fit.
void play_stream_data_in(Media_State& e, const uint8_t* bytes, uint32_t len);
// Head check of the secondary-channel stream: -1 empty, -2 no marker (the read
// position moved to the next marker, or the buffer emptied), -3 the unit is
// not complete yet, 1 a complete unit is at the read position.
[[nodiscard]] int check_qvrt_data_stream(PLAY_LOOP_BUF_STRUCT_H& video);

// One unit of the secondary-channel stream: handles an audio unit whole (0),
// or builds the VIDO head of a complete video unit (kQvrtUnitReady); 1 when
// no complete unit is there.
constexpr int kQvrtUnitReady = 2;
[[nodiscard]] int Play_Qvrt_Unit(Media_State& e, PLAY_PIVOT_STRUCT_H& player,
                                 VIDO_HEAD_STRUCT_H& head);

// Milliseconds on channel c's clock.
uint32_t Play_Channel_Ms(Media_State& e, uint32_t channel);
// Milliseconds until the frame handed to the decoder last is due on its
// channel's clock; 0 or less when it is due already.
int64_t Shown_Frame_Due_In_Ms(Media_State& e);
// Frames per second of the connected recorder's video standard: 30 or 25.
uint32_t Play_Fps(Media_State& e);
// Free room of the video stream buffer.
uint32_t Play_Video_Free(const PLAY_PIVOT_STRUCT_H& player);

}  // namespace vistrel
