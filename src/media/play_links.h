// What the player and the video data service read from the other services:
// the command service's use mode, connection tag and channels, the
// recorder's machine-type words, the model-family flag and the secondary
// channel's state. Kept in one place so every reader agrees.
#pragma once

#include <cstdint>

namespace vistrel {

struct Media_State;
struct ILAN_PIVOT_STRUCT_H;

struct PLAY_COMMAND_VIEW_STRUCT_H {
    uint32_t use_mode = 0;          // 0 live, 1 playback, 2 backup, 3 setup, 4 player
    uint32_t link_tag = 0;          // the connection tag units must carry (or 0)
    uint32_t playback_channel = 0;  // camera of remote playback
    uint32_t backup_channel = 0;    // camera of backup download
    uint32_t play_id = 0;           // changes with every new playback request
};

PLAY_COMMAND_VIEW_STRUCT_H Play_Command_View(Media_State& e);
uint32_t Play_Use_Mode(Media_State& e);
// 1 when the recorder belongs to the model family with its own pacing rules.
uint32_t Play_Mach_Alt(Media_State& e);
// Sets the offset added to every 8-bit audio sample (0 or 0x80).
void Play_Set_Audio_Offset(Media_State& e, uint32_t offset);
// The recorder numbers its video bodies (machine-type word at 0x194 is 2 or more).
bool Play_Bodies_Numbered(Media_State& e);
// The recorder streams over the secondary channel and the channel is streaming.
bool Play_Qvrt_Streaming(Media_State& e);
// Bytes arrived on the secondary channel: a requested stream is now streaming.
void Play_Qvrt_Stream_Arrived(Media_State& e);
// The poll step of a recorder that streams over the secondary channel: sends
// the stream request once per connection (true: no info report this time).
bool Play_Qvrt_Poll(Media_State& e, ILAN_PIVOT_STRUCT_H& connection);

}  // namespace vistrel
