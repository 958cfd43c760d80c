#include "skin/IE_COM.h"

#include <algorithm>
#include <cstring>

#include "movie/backup_download.h"
#include "services/Setup_Apply.h"
#include "services/icmd_command_service.h"
#include "services/inet_control.h"
#include "skin/Month.h"
#include "skin/panel_notices.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr int kTabs = 4;
constexpr int kChannelKeys = 16;
constexpr int kSplitKeys = 8;
constexpr int kControls = 4;
// In the tab and key arrays -1 means not offered, 0 means at rest and 1 means lit.
constexpr int32_t kHidden = -1;
// A backup page opened on the playback clock offers the five seconds from
// 30 to 25 s before the picture's time; the playback page starts 30 s back.
constexpr uint32_t kBackupStartLead_s = 30;
constexpr uint32_t kBackupEndLead_s = 25;
constexpr uint32_t kPlaybackLead_s = 30;

void Fill(int32_t* keys, int count, int32_t value) {
    std::fill(keys, keys + count, value);
}

void Set_Tabs(UI_MAIN_DOING_STRUCT_H& d, int32_t live, int32_t pb, int32_t backup, int32_t setup) {
    d.IE_Page[0] = live;
    d.IE_Page[1] = pb;
    d.IE_Page[2] = backup;
    d.IE_Page[3] = setup;
}

// At most one of the controls is lit; a number outside 0 to 3 turns them all off.
void Show_Control(UI_MAIN_DOING_STRUCT_H& d, int32_t k) {
    Fill(d.IE_PB_BT_En, kControls, 0);
    if (k >= 0 && k < kControls) d.IE_PB_BT_En[k] = 1;
}

// The playback clock's picture time; false while it has none (year 0).
bool Clock_Time(const Skin_State& e, uint32_t* stamp) {
    if (e.nowPlay_Time_Stamp.year == 0) return false;
    *stamp = Time_To_Stamp(e.nowPlay_Time_Stamp);
    return true;
}

void Time_Sel_Finish(Skin_State& e, int32_t which, int32_t stamp) {
    Panel_Time_Sel_Finish(e, which, static_cast<uint32_t>(stamp));
}

void Repaint_Now(Skin_State& e) {
    e.yuv2_paint.Bef_Mov = {-2, -2};
    Paint_YUV2(e, e.mcc_Press);
}

// Only resets the remembered position and leaves the painting to a later Paint_YUV2, unlike
// Repaint_Now, which paints in the same call.
void Request_Repaint(Skin_State& e) {
    e.yuv2_paint.Bef_Mov = {-2, -2};
}

// Channel keys lit by a layout code; codes outside 0 to 22 light none.
void Light_Layout(UI_MAIN_DOING_STRUCT_H& d, int32_t layout) {
    Fill(d.IE_CH_A, kChannelKeys, 0);
    auto light = [&d](int first, int last) {
        for (int ch = first; ch <= last; ++ch) d.IE_CH_A[ch] = 1;
    };
    if (layout >= 0 && layout < kLayoutFirstSplit) {
        if (d.IE_CH >= 0 && d.IE_CH < kChannelKeys) d.IE_CH_A[d.IE_CH] = 1;
        return;
    }
    switch (layout) {
        case kLayoutFirstSplit:
            light(0, 3);
            break;
        case kLayoutSplit5to8:
            light(4, 7);
            break;
        case kLayoutSplit9to12:
            d.IE_M_CH == 8 ? light(0, 7) : light(8, 11);
            break;
        case kLayoutSplit13to16:
            light(12, 15);
            break;
        case kLayoutSplit9:
            light(0, 8);
            break;
        case kLayoutSplit10to2:
            // Cameras 10 to 16; the page's last two cells are blank, not
            // cameras 1 and 2 again.
            light(9, 15);
            break;
        case kLayoutSplit16:
            light(0, 15);
            break;
        default:
            break;
    }
}

// Keys a smaller recorder does not have; the last split key is never offered.
void Hide_By_Channel_Count(UI_MAIN_DOING_STRUCT_H& d) {
    // Has to run after the lighting steps, which write 0 or 1 over hidden keys. A nine-way layout
    // on a 4-channel recorder lights keys 1 to 9, and this takes 5 to 9 away again. Other channel
    // counts keep all sixteen camera keys.
    if (d.IE_M_CH == 4) {
        Fill(d.IE_CH_A + 4, 12, kHidden);
        Fill(d.IE_CH2_A + 1, 7, kHidden);
    } else if (d.IE_M_CH == 8) {
        Fill(d.IE_CH_A + 8, 8, kHidden);
        Fill(d.IE_CH2_A + 3, 5, kHidden);
    }
    d.IE_CH2_A[kSplitKeys - 1] = kHidden;
}

// The backup start/stop key; true when the press is fully handled.
bool Apply_Backup_Key(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.IE_ST != 1) return false;
    // Read before IE_ST2 is reset below. IE_ST2 is 0 when idle, 1 while running and 2 when
    // finished: a press at 0 starts, at 1 stops, and at 2 clears the finished state and lets the
    // normal page update go on.
    const bool finished = d.IE_ST2 == 2;
    if (d.IE_ST2 == 0) {
        Back_UP_Icon(e, 0);
        d.IE_ST2 = 1;
        d.IE_percentage = 0;
        e.yuv2_input.YUV2_Base_EN_Mod = 2;  // keys of click level 1 are off while it runs
    } else {
        e.yuv2_input.YUV2_Base_EN_Mod = 1;
        Back_UP_Icon(e, d.IE_ST2);
        d.IE_ST2 = 0;
    }
    // The press is used up here, so the next update does not start or stop the backup again.
    d.IE_ST = 0;
    return !finished;
}

struct Page_Change {
    bool changed = false;
    bool from_control_2 = false;  // the page came as 98
};

// A new page keeps the layout of the page it leaves.
Page_Change Apply_Page_Change(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    IE_COM_STRUCT_H& p = e.ie_com;
    Page_Change change;
    if (d.IE_Page2 == p.UI_Main_Doing_Last_IE_Page) return change;
    d.IE_PB_PS = 1;
    Show_Control(d, 1);
    const int32_t left = p.UI_Main_Doing_Last_IE_Page;
    // Playback and backup share one remembered layout, and live has its own. Leaving live on a
    // four-way page and choosing a single camera in playback therefore still brings the four-way
    // page back on return. Leaving setup stores nothing.
    if (left == kPagePlayback || left == kPageBackup) p.IE_PB_CMD = d.IE_CH;
    if (left == kPageLive) p.IE_LIVE_CMD = d.IE_DOING;
    // Replaced by the plain playback page before it is stored as the last page; otherwise the next
    // update would see another page change.
    if (d.IE_Page2 == kPagePlaybackFromControl2) {
        d.IE_Page2 = kPagePlayback;
        change.from_control_2 = true;
    }
    p.UI_Main_Doing_Last_IE_Page = d.IE_Page2;
    change.changed = true;
    return change;
}

// IE_DOING is the layout that gets sent and IE_CH the camera key to light, so both move together.
void Use_Layout(UI_MAIN_DOING_STRUCT_H& d, int32_t layout) {
    d.IE_DOING = layout;
    d.IE_CH = layout;
}

void Apply_Live_Page(Skin_State& e, const Page_Change& change) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (change.changed) {
        Use_Layout(d, e.ie_com.IE_LIVE_CMD);
        d.IE_Month_T = 0;
        CALL_PLAY_ICON(e, 1);
    }
    Fill(d.IE_CH2_A, kSplitKeys, 0);
    // A split key is lit only while a split page is shown. The index is checked because IE_CH2
    // keeps its old value when a single camera is chosen.
    if (d.IE_DOING >= kLayoutFirstSplit && d.IE_CH2 >= 0 && d.IE_CH2 < kSplitKeys) {
        d.IE_CH2_A[d.IE_CH2] = 1;
    }
    d.IE_Page[kPageLive] = 1;
}

// The calendar open on any time takes its time as the playback start.
void Confirm_Calendar_As_Playback(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // Acts as if OK were pressed in the calendar: pending steps are dropped, the calendar is set
    // to the playback one, and Set_UI_Output_Month takes over the time. Only then is the calendar
    // closed.
    if (d.IE_Month_T != 0) {
        d.Mon_Add = 0;
        d.Mon_Sub = 0;
        d.IE_ST3 = 0;
        d.IE_OK = 1;
        d.IE_Month_T = 1;
        Set_UI_Output_Month(e);
    }
    d.IE_Month_T = 0;
}

bool Apply_Playback_Page(Skin_State& e, const Page_Change& change) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    bool quiet = false;
    if (change.changed) {
        Use_Layout(d, e.ie_com.IE_PB_CMD);
        d.IE_Month_T = 0;
        if (change.from_control_2) {
            d.IE_Key_Bytes[kKeyBytePage] = 2;
            d.IE_Key_Bytes[kKeyByteControl] = 2;
            d.IE_PB_PS = 2;
            Show_Control(d, 2);
        } else {
            CALL_PLAY_ICON(e, 1);
        }
        uint32_t stamp = 0;
        // Must follow CALL_PLAY_ICON, which puts the clock's time without the lead into the same
        // field. A picture at 12:00:30 gives a start of 12:00:00; without a picture time the field
        // keeps its value.
        if (Clock_Time(e, &stamp)) d.Mon_P_N_T = static_cast<int32_t>(stamp - kPlaybackLead_s);
    }
    if (d.IE_SET_T != 0) {
        CALL_MONTH_IMAGE(e, d.IE_SET_T);
        // Opening or closing a calendar changes no view, so nothing needs sending unless the page
        // changed as well.
        quiet = true;
    }
    if (d.IE_PB_PS2 != 0) {
        Confirm_Calendar_As_Playback(e);
        CALL_PLAY_ICON(e, d.IE_PB_PS);
        quiet = true;
    }
    d.IE_Page[kPagePlayback] = 1;
    return quiet;
}

bool Apply_Backup_Page(Skin_State& e, const Page_Change& change) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    bool quiet = false;
    if (change.changed) {
        Use_Layout(d, e.ie_com.IE_PB_CMD);
        d.IE_Month_T = 0;
        CALL_PLAY_ICON(e, 1);
        uint32_t stamp = 0;
        if (Clock_Time(e, &stamp)) {
            e.month.Now_Time = stamp;
            // With a picture time of 1000 s the range runs from 970 to 975, and the calendar
            // starts at 970. Without a picture time the earlier range stays.
            d.Mon_Time = static_cast<int32_t>(stamp - kBackupStartLead_s);
            d.Mon_B_F_T = d.Mon_Time;
            d.Mon_B_T_T = static_cast<int32_t>(stamp - kBackupEndLead_s);
        }
    }
    if (d.IE_SET_T != 0) {
        CALL_MONTH_IMAGE(e, d.IE_SET_T);
        quiet = true;
    }
    d.IE_Page[kPageBackup] = 1;
    return quiet;
}

void Apply_Setup_Page(Skin_State& e, const Page_Change& change) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (change.changed) {
        d.IE_Month_T = 0;
        CALL_PLAY_ICON(e, 1);
    }
    // These stay hidden because Set_UI_Output_IE_COM skips Light_Layout on the setup page.
    Fill(d.IE_CH_A, kChannelKeys, kHidden);
    d.IE_Page[kPageSetup] = 1;
}

// The page's own step; true asks for nothing to be sent.
bool Apply_Page(Skin_State& e, const Page_Change& change) {
    switch (e.UI_Main_Doing.IE_Page2) {
        case kPageLive:
            Apply_Live_Page(e, change);
            return false;
        case kPagePlayback:
            return Apply_Playback_Page(e, change);
        case kPageBackup:
            return Apply_Backup_Page(e, change);
        case kPageSetup:
            Apply_Setup_Page(e, change);
            return false;
        default:
            return false;  // no tab is current and no page step runs
    }
}

// Key state for a fresh connection: the first four cameras are lit, matching the first four-way
// page. Any count other than 4 or 8 is handled as sixteen channels.
void Channel_Keys_For_Count(UI_MAIN_DOING_STRUCT_H& d, int32_t channels) {
    Fill(d.IE_CH_A, 4, 1);
    if (channels == 4) {
        Fill(d.IE_CH_A + 4, 12, kHidden);
        d.IE_CH2_A[0] = 1;
        Fill(d.IE_CH2_A + 1, 7, kHidden);
    } else if (channels == 8) {
        Fill(d.IE_CH_A + 4, 4, 0);
        Fill(d.IE_CH_A + 8, 8, kHidden);
        const int32_t splits[kSplitKeys] = {1, 0, 0, -1, -1, -1, -1, 0};
        std::copy(splits, splits + kSplitKeys, d.IE_CH2_A);
    } else {
        Fill(d.IE_CH_A + 4, 12, 0);
        d.IE_CH2_A[0] = 1;
        Fill(d.IE_CH2_A + 1, 6, 0);
        d.IE_CH2_A[7] = kHidden;
    }
}

// Tabs offered to the login user id. Ids "7" (live only), "8" (live,
// playback, backup) and "9" (every page) are the recorder's own accounts.
// Any other id gets the tabs of "8": a recorder account with an ordinary
// name must still reach its recordings, and setup stays with "9".
void Tabs_For_User(UI_MAIN_DOING_STRUCT_H& d, const char* user, int32_t mode) {
    if (std::strcmp(user, "7") == 0 || mode == 4) {
        Set_Tabs(d, 1, -1, -1, -1);
    } else if (std::strcmp(user, "8") == 0) {
        Set_Tabs(d, 1, 1, 1, -1);
    } else if (Setup_Allowed(user)) {
        Set_Tabs(d, 1, 1, 1, 1);
    } else {
        Set_Tabs(d, 1, 1, 1, -1);
    }
}

}  // namespace

void Init_UI_Main_IE(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    d.IE_percentage = 0;
    d.IE_M_CH = 0;
    d.IE_Logo = 1;
    Fill(d.IE_Page, kTabs, kHidden);
    d.IE_Page2 = kPageLive;
    d.IE_CH = 0;
    d.IE_CH2 = 0;
    d.IE_DOING = kLayoutFirstSplit;
    Fill(d.IE_CH_A, kChannelKeys, kHidden);
    Fill(d.IE_CH2_A, kSplitKeys, kHidden);
    d.IE_PB_PS = 1;
    Show_Control(d, 1);
    // A calendar key left set by the last recorder would hold back every
    // key press of the new one.
    d.IE_Month_T = 0;
    d.IE_OK = 0;
    d.IE_CL = 0;
    d.Mon_Add = 0;
    d.Mon_Sub = 0;
    d.Day_change = 0;
    d.IE_ST3 = 0;
    // Nor may a backup key left running or done by the last connection: its
    // download ended with that connection, and the enable level it set
    // would keep every key of the new one off.
    d.IE_ST = 0;
    d.IE_ST2 = 0;
    e.yuv2_input.YUV2_Base_EN_Mod = 1;
}

// Call this before changing IE_Page2. The next Set_UI_Output_IE_COM finds a page change by
// comparing with the value stored here.
void Set_UI_Input_IE_COM(Skin_State& e) {
    e.ie_com.UI_Main_Doing_Last_IE_Page = e.UI_Main_Doing.IE_Page2;
}

void Set_UI_Output_IE_COM(Skin_State& e, int32_t hold) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    IE_COM_STRUCT_H& p = e.ie_com;
    if (d.IE_OK == 1 || d.IE_CL == 1) return;  // the calendar's own keys
    if (Apply_Backup_Key(e)) return;
    const Page_Change change = Apply_Page_Change(e);
    // Hidden tabs stay hidden and the others go to rest; the step of the page then lights its own
    // tab.
    for (int32_t& tab : d.IE_Page) {
        if (tab != kHidden) tab = 0;
    }
    bool quiet = Apply_Page(e, change);
    if (d.IE_Page2 != kPageSetup) Light_Layout(d, d.IE_DOING);
    Hide_By_Channel_Count(d);
    // A one-time mark that asks for the keys to be updated without sending. It is cleared here, so
    // it covers this call only.
    if (d.IE_Page3 != 0) {
        d.IE_Page3 = 0;
        p.UI_Main_Doing_Last_IE_Page = d.IE_Page2;
        quiet = true;
    }
    if (hold == 1) return;
    // A page change is sent even when the page step asked for quiet, since the recorder has to
    // learn of the new page.
    if (quiet && !change.changed) return;
    // A calendar step, slider or day pick in progress is the calendar's.
    if (d.IE_ST3 == 0 && d.Mon_Add == 0 && d.Mon_Sub == 0 && d.Day_change == 0) {
        IE_BUTTON_RUN(e, d.IE_DOING, p.UI_Main_Doing_Last_IE_Page);
    }
}

void Set_UI_Output_other_IE_COM(Skin_State& /*e*/, int32_t /*code*/, int32_t /*x*/, int32_t /*y*/) {
}

void IE_UI_Conn_Init(Skin_State& e, int32_t channels, int32_t logo, int32_t mode) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // Runs before the mode is looked at, because modes 2 and 3 replace the user's tabs with their
    // own.
    Tabs_For_User(d, e.ilan_pivot[0].user_id, mode);
    d.IE_M_CH = channels;
    d.IE_Logo = logo;
    Channel_Keys_For_Count(d, channels);
    d.IE_CH2_A[0] = 1;
    d.IE_PB_PS = 1;
    if (mode == 1) {
        d.IE_Page2 = kPageSetup;
    } else if (mode == 2) {
        d.IE_Page2 = kPagePlayback;
        Set_Tabs(d, -1, 1, 1, -1);
    } else if (mode == 3) {
        d.IE_Page2 = kPageBackup;
        // All tabs are hidden here, and the backup page's step then sets its own to 1, so it ends
        // up as the only one shown.
        Set_Tabs(d, -1, -1, -1, -1);
    } else {
        d.IE_Page2 = kPageLive;
    }
    Set_UI_Output_IE_COM(e, 0);
    Repaint_Now(e);
}

// Puts a view into the panel without the closing key send, by passing hold 1. Kind 0 takes the
// layout from b, kind 1 the four-way page holding camera a, kind 2 a nine-way page and kind 3 the
// sixteen-way page. Any other kind changes nothing.
void IE_DOING_Set(Skin_State& e, int32_t kind, int32_t a, int32_t b) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    int32_t layout = 0;
    int32_t group = 0;
    if (kind == 0) {
        layout = b;
    } else if (kind == 1) {
        // Values 4 to 7 give group 1, the page of cameras 5 to 8; the group is also the index of
        // the split key to light.
        group = a / 4;
        layout = kLayoutFirstSplit + group;
    } else if (kind == 2) {
        if (d.IE_M_CH == 8) {
            layout = kLayoutSplit9to12;  // an 8-channel recorder's nine-way page
        } else {
            layout = a == 0 ? kLayoutSplit9 : kLayoutSplit10to2;
        }
        group = layout - kLayoutFirstSplit;
    } else if (kind == 3) {
        layout = kLayoutSplit16;
        group = layout - kLayoutFirstSplit;
    } else {
        return;  // not a view this panel can show
    }
    d.IE_DOING = layout;
    d.IE_CH = layout;
    d.IE_CH2 = group;
    Set_UI_Output_IE_COM(e, 1);
    Repaint_Now(e);
}

bool IE_Choose_Live_View(Skin_State& e, int32_t layout) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // Refusals come before any change, so a false result leaves the panel as it was. A single
    // camera must exist on this recorder, while split pages are accepted for any channel count.
    if (d.IE_M_CH == 0 || d.IE_Page2 != kPageLive) return false;
    const bool split = layout >= kLayoutFirstSplit && layout <= kLayoutSplit16;
    if (!split && (layout < 0 || layout >= d.IE_M_CH)) return false;
    // Noting the page first means no page change is seen below. With one, the live step would
    // replace the chosen layout with the remembered one.
    Set_UI_Input_IE_COM(e);
    d.IE_DOING = layout;
    d.IE_CH = layout;
    if (split) d.IE_CH2 = layout - kLayoutFirstSplit;
    Set_UI_Output_IE_COM(e, 0);
    Repaint_Now(e);
    return true;
}

int32_t Back_UP_Icon(Skin_State& e, int32_t step) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (step == 0) {
        Time_Sel_Finish(e, 0, d.Mon_B_F_T);
        Time_Sel_Finish(e, 1, d.Mon_B_T_T);
        d.IE_percentage = 0;
        e.isStartBackup = 1;
    } else if (step == 1) {
        // The bar keeps what was downloaded: a backup stopped at 3 % shows
        // 3 %. One that completed has reached 100 % by itself.
        Panel_Call_Down(e, [&] { INet_Backup_State_Change(e, &e.play_pivot, 3); });
        Request_Repaint(e);
    } else if (step == 2) {
        d.IE_percentage = 0;
        Request_Repaint(e);
    }
    return 1;
}

// Undoes what the start key set up: the state is idle again, the progress is zero and the keys
// that were off during a backup work again.
void Backup_Not_Started(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    d.IE_ST2 = 0;
    d.IE_percentage = 0;
    e.yuv2_input.YUV2_Base_EN_Mod = 1;
    Request_Repaint(e);
}

void Backup_Ended_Panel(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.IE_ST2 == 1) d.IE_ST2 = 2;
    e.yuv2_input.YUV2_Base_EN_Mod = 1;
    Request_Repaint(e);
}

void CALL_PLAY_ICON(Skin_State& e, int32_t k) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    Show_Control(d, k);
    const uint8_t before = d.IE_Key_Bytes[kKeyByteControl];
    if (k >= 0 && k < kControls) d.IE_Key_Bytes[kKeyByteControl] = static_cast<uint8_t>(k);
    // Play pressed while playing asks for fast forward (the recorder's other
    // forward speed), pressed again for normal speed; the key stays lit.
    if (k == kControlPlay && d.IE_PB_PS2 != 0 && d.IE_Page2 == kPagePlayback &&
        (before == kControlPlay || before == kControlFastForward)) {
        d.IE_Key_Bytes[kKeyByteControl] =
            static_cast<uint8_t>(before == kControlPlay ? kControlFastForward : kControlPlay);
    }
    uint32_t stamp = 0;
    if (k == 1 && Clock_Time(e, &stamp)) {
        d.Mon_P_N_T = static_cast<int32_t>(stamp);
        Time_Sel_Finish(e, 0, d.Mon_P_N_T);
    }
    if (d.IE_Key_Bytes[kKeyByteControl] != before) Search_Key_t(e);
    d.IE_PB_PS2 = 0;
}

void CALL_MONTH_IMAGE(Skin_State& e, int32_t k) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (k >= 1 && k <= 3) {
        // A toggle: k 2 closes calendar 2 if it is open, and switches to it if calendar 1 or 3 is
        // open. SET_Month is told 0 on closing.
        d.IE_Month_T = d.IE_Month_T == k ? 0 : k;
        SET_Month(e, d.IE_Month_T);
    }
    // Cleared even when k was out of range, so a press is handled only once.
    d.IE_SET_T = 0;
}

void IE_BUTTON_RUN(Skin_State& e, int32_t layout, int32_t page) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    // A page outside the four keeps the previous page byte, while the layout byte is always
    // replaced.
    if (page >= kPageLive && page <= kPageSetup) {
        d.IE_Key_Bytes[kKeyBytePage] = static_cast<uint8_t>(page);
    }
    d.IE_Key_Bytes[kKeyByteLayout] = static_cast<uint8_t>(layout);
    Search_Key_t(e);
}

void Search_Key_t(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.IE_M_CH == 0) return;  // no recorder yet: the keys change, nothing is sent
    Panel_Call_Down(e, [&] {
        Key_Change_Write(e, 0, d.IE_M_CH, d.IE_Key_Bytes[kKeyBytePage],
                         d.IE_Key_Bytes[kKeyByteControl], d.IE_Key_Bytes[kKeyByteLayout], 0);
    });
}

}  // namespace vistrel
