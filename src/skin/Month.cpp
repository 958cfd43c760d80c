#include "skin/Month.h"

#include <algorithm>

#include "core/A_Function.h"
#include "services/inet_control.h"
#include "services/pbba_command_service.h"
#include "skin/panel_notices.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr uint32_t kHalfHour_s = 1800;
// The month request names the grid's 23rd day: its window of 42 days then
// starts on cell 0. The day request names 12:30 of the day: its window of 48
// half hours then starts at the day's midnight.
constexpr uint32_t kMonthRequestOffset_s = 22 * kSecondsPerDay;
constexpr uint32_t kDayRequestOffset_s = 45000;
constexpr int64_t kMinBackup_s = 5;
constexpr int32_t kRepaintSliderThumb = 99;
constexpr int32_t kEnableNormal = 1;
constexpr int32_t kEnableStepping = 2;
constexpr int32_t kEnableDayPick = 16;

uint32_t U(int32_t v) {
    return static_cast<uint32_t>(v);
}
int32_t I(uint32_t v) {
    return static_cast<int32_t>(v);
}

uint32_t Midnight(uint32_t stamp) {
    return stamp - stamp % kSecondsPerDay;
}

// Hour, minute and second fields from a stamp.
void Show_Time_Fields(UI_MAIN_DOING_STRUCT_H& d, uint32_t stamp) {
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    d.Mon_h = t.hour;
    d.Mon_m2 = t.minute;
    d.Mon_s = t.second;
}

// The date of `stamp` with the shown hour, minute and second fields.
uint32_t With_Time_Fields(const UI_MAIN_DOING_STRUCT_H& d, uint32_t stamp) {
    return Midnight(stamp) + U(d.Mon_h) * 3600u + U(d.Mon_m2) * 60u + U(d.Mon_s);
}

void Magnifier(Skin_State& e, int32_t key_mode) {
    e.yuv2_paint.Dont_Paint_UI_EN = 1;
    e.UI_Main_Doing.UI_Key_Mode = key_mode;
}

// The month one step later (+1) or earlier (-1), day 1, time of day kept.
Time_Struct_HEADER Step_Month(Time_Struct_HEADER t, int step) {
    int month = t.month + step;
    int year = t.year;
    if (month > 12) {
        month = 1;
        ++year;
    } else if (month < 1) {
        month = 12;
        --year;
    }
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = 1;
    return t;
}

uint32_t Step_Seconds(int32_t key) {
    switch (key) {
        case kStepHour:
            return 3600;
        case kStepMinute:
            return 60;
        case kStepSecond:
            return 1;
        default:
            return 0;
    }
}

// "grid": the stepped date becomes the working time and the grid follows it.
void Apply_Grid(Skin_State& e, const Time_Struct_HEADER& t) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    e.month.Now_Time = Time_To_Stamp(t);
    Get_Time_Array(e, e.month.Now_Time, 0);
    d.Mon_Time = I(e.month.Now_Time);
}

// "fields": the slider thumb and the time fields follow the working time.
void Apply_Fields(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    d.Bar_Value[1] = I((e.month.Now_Time % kSecondsPerDay) / kHalfHour_s);
    if (d.UI_Key_Mode != kKeyModeRepeat) d.UI_Repaint_Req = kRepaintSliderThumb;
    d.SD_Bar = 1;
    Show_Time_Fields(d, e.month.Now_Time);
}

// Closing the calendar leaves none of its keys set, so the main page sends
// the next key press again.
void Close_Calendar(UI_MAIN_DOING_STRUCT_H& d) {
    d.IE_Month_T = kMonthClosed;
    d.Mon_Add = 0;
    d.Mon_Sub = 0;
    d.IE_ST3 = 0;
    d.Day_change = 0;
}

// Confirm or cancel, when one of them was pressed.
void Confirm_Or_Cancel(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.IE_OK != 0) {
        d.IE_OK = 0;
        Get_Time_Array(e, e.month.Now_Time, 0);
        d.Mon_Time = I(e.month.Now_Time);
        const bool playback_start = d.IE_Month_T == kMonthPlayback;
        SET_Month(e, kMonthConfirm);
        Close_Calendar(d);
        // The confirm key alone would leave the new start in the command
        // state until some other key is sent: send it now, on the playback
        // page. (A playback control key that confirms the calendar sends it
        // itself, and IE_PB_PS2 is still set then.)
        if (playback_start && d.IE_Page2 == kPagePlayback && d.IE_PB_PS2 == 0) Search_Key_t(e);
    } else if (d.IE_CL != 0) {
        d.IE_CL = 0;
        Close_Calendar(d);
    }
}

void Apply_Slider_Slot(Skin_State& e, Time_Struct_HEADER t) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const int32_t slot = d.IE_ST3 - 1;
    t.hour = static_cast<uint16_t>(slot / 2);
    t.minute = static_cast<uint16_t>(slot % 2 == 0 ? 0 : 30);
    t.second = 0;
    e.month.Now_Time = Time_To_Stamp(t);
    Magnifier(e, kKeyModeSlider);
    d.SD_Bar = 1;
    d.Bar_Value[1] = slot;
    Apply_Fields(e);
}

// A held hour, minute or second key: the time moves and the key repeats.
void Apply_Time_Step(Skin_State& e, int32_t key, int sign) {
    e.month.Now_Time += sign > 0 ? Step_Seconds(key) : 0u - Step_Seconds(key);
    Magnifier(e, kKeyModeRepeat);
    e.yuv2_input.YUV2_Base_EN_Mod = kEnableStepping;
    Apply_Fields(e);
}

void Apply_Day_Pick(Skin_State& e, Time_Struct_HEADER t) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const Time_Struct_HEADER day = Stamp_To_Time(U(d.Mon_Time));
    t.year = day.year;
    t.month = day.month;
    t.day = day.day;
    d.Day_change = 0;
    if (d.IE_OK != 0 || d.IE_CL != 0) {
        Confirm_Or_Cancel(e);
        return;
    }
    Magnifier(e, kKeyModeDayPick);
    e.yuv2_input.YUV2_Base_EN_Mod = kEnableDayPick;
    e.month.Now_Time = Time_To_Stamp(t);
    d.Mon_Pick_Time = I(e.month.Now_Time);
}

// The unpressed state after a release: normal enable level, magnifier off.
void Release_Mode(Skin_State& e) {
    e.yuv2_input.YUV2_Base_EN_Mod = kEnableNormal;
    e.yuv2_paint.Dont_Paint_UI_EN = 0;
    e.UI_Main_Doing.UI_Key_Mode = 0;
}

}  // namespace

uint32_t Real_Weekday(uint32_t year, uint32_t month, uint32_t day) {
    // Sakamoto's rule for the Gregorian calendar.
    static constexpr uint32_t kMonthShift[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    month = std::clamp(month, 1u, 12u);
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + kMonthShift[month - 1] + day) % 7;
}

void Init_UI_Main_Month(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const uint32_t now = Get_Now_Time_Stamp(e.time);
    e.month.Now_Time = now;
    d.Mon_Time = I(now);
    d.Mon_P_N_T = I(now);
    d.Mon_B_F_T = I(now);
    d.Mon_B_T_T = I(now + kMinBackup_s);
    Get_Time_Array(e, now, 0);
    Show_Time_Fields(d, now);
}

void Get_Time_Array(Skin_State& e, uint32_t stamp, int32_t /*mode*/) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const Time_Struct_HEADER t = Stamp_To_Time(stamp);
    d.Mon_Y = t.year;
    d.Mon_M = t.month;
    const uint32_t first = Time_To_Stamp(Time_Struct_HEADER{t.year, t.month, 1, 0, 0, 0});
    // Rows begin on a Saturday, under the skin's "Sa" column, and the first
    // row always holds a day of the month before. The weekday is the real
    // calendar's: the stamps' day count takes 2000 for a common year, so its
    // multiples of 7 fall on Sundays from March 2000 on.
    const uint32_t back = (Real_Weekday(t.year, t.month, 1) + 1) % 7;
    const uint32_t start = first - (back == 0 ? 7u : back) * kSecondsPerDay;
    const uint32_t today = Midnight(stamp);
    for (int i = 0; i < kMonthCells; ++i) {
        const uint32_t cell = start + static_cast<uint32_t>(i) * kSecondsPerDay;
        d.Mon_Day[i] = I(cell);
        // Cell 0 still reads the flags against the previous grid's first day.
        int32_t state = Select_Month_Date(e, cell);
        if (cell == today) state = state == kCellNoRecording ? kCellSelected : kCellSelected + 1;
        if (i == 0) {
            d.Mon_PB_Month = I(cell + kMonthRequestOffset_s);
            d.Mon_First_Day = I(cell);
        }
        if (state >= kCellSelected) d.Mon_PB_Day = I(today + kDayRequestOffset_s);
        d.Mon_Data[i] = state;
    }
}

int32_t Select_Month_Date(Skin_State& e, uint32_t stamp) {
    const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const uint32_t i = (stamp - U(d.Mon_First_Day)) / kSecondsPerDay;
    return i < static_cast<uint32_t>(kMonthCells) ? d.Mon_Rec_Day[i] : 0;
}

void SET_Month(Skin_State& e, int32_t k) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    uint32_t& now = e.month.Now_Time;
    switch (k) {
        case kMonthPlayback:
        case kMonthBackupStart:
        case kMonthBackupEnd: {
            const int32_t times[] = {d.Mon_P_N_T, d.Mon_B_F_T, d.Mon_B_T_T};
            now = U(times[k - 1]);
            d.Mon_Time = I(now);
            d.Mon_Add = kStepReset;
            d.Mon_Sub = kStepReset;
            Set_UI_Output_Month(e);
            break;
        }
        case kMonthConfirm:
            // The backup range stays at least 5 s long, moving the other end;
            // compared signed, so an end before the start is widened as well.
            if (d.IE_Month_T == kMonthBackupEnd) {
                d.Mon_B_T_T = I(now);
                if (int64_t{now} - U(d.Mon_B_F_T) < kMinBackup_s)
                    d.Mon_B_F_T = I(now - kMinBackup_s);
            } else if (d.IE_Month_T == kMonthBackupStart) {
                d.Mon_B_F_T = I(now);
                if (int64_t{U(d.Mon_B_T_T)} - now < kMinBackup_s)
                    d.Mon_B_T_T = I(now + kMinBackup_s);
            } else if (d.IE_Month_T == kMonthPlayback) {
                d.Mon_P_N_T = I(now);
                Panel_Time_Sel_Finish(e, 0, U(d.Mon_P_N_T));
            }
            break;
        default:
            break;
    }
}

void Set_UI_Output_Month(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const Time_Struct_HEADER t = Stamp_To_Time(e.month.Now_Time);
    if (d.IE_ST3 != 0) {
        Apply_Slider_Slot(e, t);
    } else if (d.Mon_Add == kStepMonth) {
        d.Mon_Add = 0;
        Apply_Grid(e, Step_Month(t, +1));
    } else if (d.Mon_Add >= kStepHour && d.Mon_Add <= kStepSecond) {
        Apply_Time_Step(e, d.Mon_Add, +1);
    } else if (d.Mon_Sub == kStepMonth) {
        d.Mon_Sub = 0;
        Apply_Grid(e, Step_Month(t, -1));
    } else if (d.Mon_Sub >= kStepHour && d.Mon_Sub <= kStepSecond) {
        Apply_Time_Step(e, d.Mon_Sub, -1);
    } else if (d.Mon_Add == kStepReset && d.Mon_Sub == kStepReset) {
        d.Mon_Add = 0;
        d.Mon_Sub = 0;
        Apply_Fields(e);
    } else if (d.Mon_Cmd != 0) {
        Apply_Day_Pick(e, t);
    } else {
        Confirm_Or_Cancel(e);
    }
    Get_Time_Array(e, U(d.Mon_Time), 0);
}

void Set_UI_Output_other_Month(Skin_State& e, int32_t /*code*/, int32_t /*x*/, int32_t /*y*/) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.UI_Key_Mode == kKeyModeRepeat) {
        Release_Mode(e);
        d.Mon_Add = 0;
        d.Mon_Sub = 0;
        d.IE_ST3 = 0;
    }
    if (d.Mon_Cmd != 0) {
        e.yuv2_input.YUV2_Base_EN_Mod = kEnableNormal;
        Get_Time_Array(e, U(d.Mon_Pick_Time), 0);
        d.Mon_Time = d.Mon_Pick_Time;
        d.Mon_Cmd = 0;
        d.UI_Key_Mode = 0;
    }
    if (d.IE_ST3 != 0) {
        d.IE_ST3 = 0;
        d.UI_Repaint_Req = 1;
        e.month.Now_Time = With_Time_Fields(d, e.month.Now_Time);
        // The slider's drag mode ends with its release too, so later presses
        // are not taken for drags.
        if (d.UI_Key_Mode == kKeyModeSlider) d.UI_Key_Mode = 0;
    }
}

void Month_Time_Changed(Skin_State& e) {
    Apply_Fields(e);
    e.yuv2_paint.Bef_Mov = {-2, -2};
}

void Month_Bar_Flags(Skin_State& e, uint32_t kind, const int32_t* flags, int32_t count) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (kind == kPbbaKindDay && count == kDayBarCells) {
        for (int i = 0; i < kDayBarCells; ++i) d.IE_Data[i] = flags[i];
    } else if (kind == kPbbaKindMonth && count == kMonthCells) {
        for (int i = 0; i < kMonthCells; ++i) d.Mon_Rec_Day[i] = flags[i];
    }
    Get_Time_Array(e, e.month.Now_Time, 0);
    e.yuv2_paint.Bef_Mov = {-2, -2};
}

bool Month_Calendar_Shown(const UI_MAIN_DOING_STRUCT_H& d) {
    switch (d.IE_Month_T) {
        case kMonthPlayback:
            return d.IE_Page2 == 1;
        case kMonthBackupStart:
        case kMonthBackupEnd:
            return d.IE_Page2 == 2;
        default:
            return false;
    }
}

}  // namespace vistrel
