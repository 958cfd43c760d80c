#include "skin/playback_jump.h"

#include "services/inet_control.h"
#include "skin/IE_COM.h"
#include "skin/Month.h"
#include "skin/panel_notices.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr int32_t kPagePlaybackShown = 1;
constexpr uint8_t kControlPause = 2;

bool Span_Start(const int32_t* flags, int slot) {
    return flags[slot] != 0 && (slot == 0 || flags[slot - 1] == 0);
}

}  // namespace

bool Recording_Jump(const int32_t* flags, uint32_t midnight, uint32_t now, int dir, uint32_t& out) {
    bool found = false;
    for (int slot = 0; slot < kDayBarCells; ++slot) {
        if (!Span_Start(flags, slot)) continue;
        const uint32_t start = midnight + static_cast<uint32_t>(slot) * kHalfHour_s;
        if (dir > 0 && start > now) {
            out = start;
            return true;
        }
        if (dir < 0 && start + kJumpBackGrace_s < now) {
            out = start;  // the latest one before `now` wins
            found = true;
        }
    }
    return found;
}

uint32_t Day_Flags_Midnight(const Skin_State& e) {
    const uint32_t asked = static_cast<uint32_t>(e.UI_Main_Doing.Mon_PB_Day);
    return asked - asked % 86400;
}

bool IE_Play_From(Skin_State& e, uint32_t stamp) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.IE_Page2 != kPagePlaybackShown || d.IE_M_CH == 0) return false;
    d.Mon_P_N_T = static_cast<int32_t>(stamp);
    Panel_Time_Sel_Finish(e, 0, stamp);
    // Play is sent only as a change of control: from pause, the new start
    // goes out with it and the recorder plays from there.
    d.IE_PB_PS2 = 0;
    d.IE_Key_Bytes[kKeyByteControl] = kControlPause;
    CALL_PLAY_ICON(e, kControlPlay);
    d.IE_PB_PS = kControlPlay;
    return true;
}

}  // namespace vistrel
