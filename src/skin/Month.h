// The month calendar page of the main skin: picks the playback start or the
// backup start or end. Its keys step the month, hour, minute and second, pick
// a day in a 6 x 7 grid or a half hour on the time slider; days and half hours
// with recordings are marked from the recorder's playback-bar answers, which
// the playback clock asks for whenever the two request values below change.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;
struct UI_MAIN_DOING_STRUCT_H;

constexpr int kMonthCells = 42;
constexpr int kDayBarCells = 48;
constexpr uint32_t kSecondsPerDay = 86400;

// Cell states of "Mon_Data#AD".
constexpr int32_t kCellNoRecording = 0;
constexpr int32_t kCellRecording = 1;
constexpr int32_t kCellSelected = 4;  // plus the recording flag: 4 or 5

// Values of "IE_Month_T#SD": the time being edited.
constexpr int32_t kMonthClosed = 0;
constexpr int32_t kMonthPlayback = 1;
constexpr int32_t kMonthBackupStart = 2;
constexpr int32_t kMonthBackupEnd = 3;
constexpr int32_t kMonthConfirm = 4;  // SET_Month: write the time back

// "Mon_Add#SD" / "Mon_Sub#SD" step keys.
constexpr int32_t kStepMonth = 1;
constexpr int32_t kStepHour = 2;
constexpr int32_t kStepMinute = 3;
constexpr int32_t kStepSecond = 4;
constexpr int32_t kStepReset = -1;

// UI_Key_Mode values the calendar sets while the button is down.
constexpr int32_t kKeyModeSlider = 3;
constexpr int32_t kKeyModeDayPick = 4;

struct MONTH_STRUCT_H {
    uint32_t Now_Time = 0;  // the calendar's working time stamp
};

void Init_UI_Main_Month(Skin_State& e);
// Output hook after every press on the main skin, and the state applier.
void Set_UI_Output_Month(Skin_State& e);
// Release hook; `code` is not used.
void Set_UI_Output_other_Month(Skin_State& e, int32_t code, int32_t x, int32_t y);
// Opens the calendar on a time (k = 1, 2, 3), confirms it (k = 4); 0 does nothing.
void SET_Month(Skin_State& e, int32_t k);
// The day of the week of a date of the real (Gregorian) calendar: 0 Sunday
// to 6 Saturday.
uint32_t Real_Weekday(uint32_t year, uint32_t month, uint32_t day);
// The working time was set from outside the keys (typed into a field): the
// time fields and the slider follow it and the panel is drawn again.
void Month_Time_Changed(Skin_State& e);
// Rebuilds the 42-cell grid for the month of `stamp`.
void Get_Time_Array(Skin_State& e, uint32_t stamp, int32_t mode);
// The recording flag of the grid cell holding `stamp`, 0 outside the grid.
int32_t Select_Month_Date(Skin_State& e, uint32_t stamp);
// The recorder's recording flags arrived: 48 half hours of the shown day
// (kind 7) or 42 days of the grid (kind 4); any kind rebuilds the grid and
// repaints the panel.
void Month_Bar_Flags(Skin_State& e, uint32_t kind, const int32_t* flags, int32_t count);
// The calendar is drawn only while it is open and the page that opened it
// (playback for the playback start, backup for the backup times) is shown.
bool Month_Calendar_Shown(const UI_MAIN_DOING_STRUCT_H& d);

}  // namespace vistrel
