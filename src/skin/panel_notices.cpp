#include "skin/panel_notices.h"

#include "services/inet_control.h"

namespace vistrel {

namespace {

// The backup key's state "IE_ST2#SD": 0 idle, 1 running, 2 finished.
constexpr int32_t kBackupKeyRunning = 1;
constexpr int32_t kBackupKeyFinished = 2;

}  // namespace

void Panel_Take_Times(Skin_State& e, const Panel_Times_Notice& notice) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (notice.play_start) d.Mon_P_N_T = static_cast<int32_t>(*notice.play_start);
    if (notice.backup_start) d.Mon_B_F_T = static_cast<int32_t>(*notice.backup_start);
    if (notice.backup_end) d.Mon_B_T_T = static_cast<int32_t>(*notice.backup_end);
    // A button held down repaints whatever changed, as a key press does.
    Refresh_YUV2(e, e.mcc_Press);
}

void Panel_Take_Backup(Skin_State& e, const Backup_Panel_Notice& notice) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (notice.percent) d.IE_percentage = *notice.percent;
    if (notice.ended && d.IE_ST2 == kBackupKeyRunning) d.IE_ST2 = kBackupKeyFinished;
    Refresh_YUV2(e, 0);
}

void Panel_Time_Sel_Finish(Skin_State& e, int32_t which, uint32_t stamp) {
    const uint32_t shown_end = static_cast<uint32_t>(e.UI_Main_Doing.Mon_B_T_T);
    Panel_Call_Down(
        e, [&] { INet_Time_Sel_Finish(e, e.icmd.icmd_pivot[0], which, stamp, shown_end); });
}

}  // namespace vistrel
