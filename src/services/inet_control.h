// Use-mode and view control: the small operations that edit the command
// state when the user changes what he watches (use mode, live split page and
// channel, playback status and direction, playback and backup times). Each
// only edits the state, resets the media pipeline where the change needs it
// and reports whether anything changed; sending is the caller's, except for
// the start and stop of a backup download, which sends at once.
#pragma once

#include <cstdint>

namespace vistrel {

struct Services_State;
struct ICMD_PIVOT_STRUCT_H;

constexpr uint32_t kMinTimeRange = 5;   // seconds a selected range lasts at least
constexpr uint32_t kLiveLookBack = 30;  // live to playback starts this much earlier
constexpr uint32_t kBackupPathMax = 1024;

// Each returns 1 when something changed, else 0.
int32_t INet_Use_Mode_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t mode);
int32_t INet_Split_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t split_mode,
                          uint32_t split_first);
int32_t INet_Channel_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t channel);
int32_t INet_PlayBack_Status_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t status,
                                    int32_t direction);
// Re-anchors the playback start at the time now shown.
void INet_Speed_Time_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state);
// Sets the start (which 0) or end (which 1) time in the state and the player
// and tells the panel (which repaints, also for a 0 stamp that sets nothing).
void INet_PB_Time_Follow(Services_State& e, ICMD_PIVOT_STRUCT_H& state, uint32_t stamp,
                         int32_t which);
// A start (which 0) or end (which 1) picked on the panel; the range stays at
// least 5 seconds long. A start picked in backup mode keeps the backup end
// the panel shows: `shown_end` where the panel itself calls, otherwise asked
// of the panel.
void INet_Time_Sel_Finish(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t which,
                          uint32_t stamp);
void INet_Time_Sel_Finish(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t which,
                          uint32_t stamp, uint32_t shown_end);
// Starts (on 1) or stops (on 0) a backup download; returns the status set.
int32_t INet_BackUp_Status_Change(Services_State& e, ICMD_PIVOT_STRUCT_H& state, int32_t on,
                                  const char* path);

}  // namespace vistrel
