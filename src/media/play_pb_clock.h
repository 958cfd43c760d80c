// The playback clock's request side: while a recording is played back or
// downloaded, keeps the recorder's recording flags in step with the calendar
// by asking the playback-bar service again whenever the calendar's month or
// day request value changes.
#pragma once

#include <cstdint>

namespace vistrel {

struct Media_State;
struct PLAY_PIVOT_STRUCT_H;

// Playback-bar control numbers, the periods they stand for (seconds), and the
// two the calendar uses.
constexpr int kPbBarControls = 8;
extern const uint32_t PLAY_PB_Bar_Period[kPbBarControls];
constexpr uint32_t kPbBarMonth = 4;
constexpr uint32_t kPbBarDay = 7;

// Run by the window tick: in remote playback or backup download, checks the
// calendar's values for the playback channel.
void PLAY_PB_Image_Service_Routine(Media_State& e);
// Sends the month (control 4) and day (control 7) request values that differ
// from the last ones sent for `channel`; `flag` is not consulted.
void PLAY_PB_Time_Check(Media_State& e, PLAY_PIVOT_STRUCT_H& player, uint32_t channel,
                        int32_t flag);

}  // namespace vistrel
