// Moving through the recordings of a day in playback: where the next or the
// previous recording starts, from the day's half-hour flags the calendar
// asked the recorder for, and playing from a time as the calendar's OK does.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;

constexpr uint32_t kHalfHour_s = 1800;

// The start of a recorded stretch (a flagged half hour after an unflagged
// one, or the day's first) after `now` (dir > 0) or before it (dir < 0; a
// stretch that began less than kJumpBackGrace_s before `now` counts as
// begun, so pressing twice goes further back), in the day of the 48 flags
// that starts at `midnight`. False when there is none that way.
constexpr uint32_t kJumpBackGrace_s = 5;
bool Recording_Jump(const int32_t* flags, uint32_t midnight, uint32_t now, int dir, uint32_t& out);

// The midnight of the day the half-hour flags (IE_Data) describe.
uint32_t Day_Flags_Midnight(const Skin_State& e);

// Plays from `stamp` on the playback page: the start time is set as the
// calendar's OK sets it and play is sent to the recorder. False (nothing
// done) off the playback page or before the recorder is known.
bool IE_Play_From(Skin_State& e, uint32_t stamp);

}  // namespace vistrel
