// What the layers below tell the panel, taken into its own variables: the
// times the services set (playback start, backup range) and the backup
// download's progress. Nothing below the panel writes a panel variable; it
// sends one of these notices, which the engine hands to the functions here.
//
// Where the panel itself calls down (a key press, a picked time), the
// notices its call causes do not climb back up into it: they are kept and
// taken here when the call returns (Panel_Call_Down).
#pragma once

#include <cstdint>

#include "skin/skin_state.h"

namespace vistrel {

// The panel shows the times given and repaints.
void Panel_Take_Times(Skin_State& e, const Panel_Times_Notice& notice);
// The panel shows the download's progress (and its end) and repaints.
void Panel_Take_Backup(Skin_State& e, const Backup_Panel_Notice& notice);

// Runs `call` (a call of the panel into the layers below) with their notices
// kept, then takes what was kept. A call made inside another keeps its own.
template <class Call>
void Panel_Call_Down(Skin_State& e, Call&& call) {
    Panel_Times_Kept times;
    Backup_Panel_Kept backup;
    Panel_Times_Kept* const outer_times = e.panel_times_kept;
    Backup_Panel_Kept* const outer_backup = e.backup_panel_kept;
    e.panel_times_kept = &times;
    e.backup_panel_kept = &backup;
    call();
    e.panel_times_kept = outer_times;
    e.backup_panel_kept = outer_backup;
    if (times.any) Panel_Take_Times(e, times.notice);
    if (backup.any) Panel_Take_Backup(e, backup.notice);
}

// A time picked on the panel (which 0 a start, 1 an end), handed to the
// use-mode control with the backup end the panel shows.
void Panel_Time_Sel_Finish(Skin_State& e, int32_t which, uint32_t stamp);

}  // namespace vistrel
