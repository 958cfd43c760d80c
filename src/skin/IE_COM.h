// The main control page behind "IE_KeyForm.YUV2": page tabs, channel and
// split keys, playback controls, the backup start/stop key and the keys that
// open the month calendar. The skin's keys only write page variables; this
// page turns them into consistent key states and into view changes sent to
// the recorder, and it follows the view changes the recorder reports.
#pragma once

#include <cstdint>

#include "skin/panel_codes.h"

namespace vistrel {

struct Skin_State;

// The page's own values, kept across presses.
struct IE_COM_STRUCT_H {
    int32_t UI_Main_Doing_Last_IE_Page = 0;   // the page applied last
    int32_t IE_LIVE_CMD = kLayoutFirstSplit;  // layout kept for the live page
    int32_t IE_PB_CMD = 0;                    // layout kept for the playback and backup pages
};

// Unconnected state: everything hidden, page 0, layout 16, playback control 1.
void Init_UI_Main_IE(Skin_State& e);
// Input hook, before every key action: remembers the page shown.
void Set_UI_Input_IE_COM(Skin_State& e);
// Output hook and state applier; hold = 1 applies without sending.
void Set_UI_Output_IE_COM(Skin_State& e, int32_t hold);
// Release hook: the main page has nothing to do on a release.
void Set_UI_Output_other_IE_COM(Skin_State& e, int32_t code, int32_t x, int32_t y);

// The panel for a newly connected recorder: tabs by the login user id, keys
// by channel count, page by mode (0 after a connection reply).
void IE_UI_Conn_Init(Skin_State& e, int32_t channels, int32_t logo, int32_t mode);
// The recorder reported a live view change (split mode, first channel,
// channel): the keys follow it and nothing is sent back.
void IE_DOING_Set(Skin_State& e, int32_t kind, int32_t a, int32_t b);

// A camera or split key of the live page chosen from outside the panel (the
// window's double click or keyboard shortcut): the panel lights it and the
// recorder is asked for it, as pressing the key does. `layout` is a camera
// index below the channel count or a split layout (kLayoutFirstSplit to
// kLayoutSplit16). False, and nothing changed, off the live page, before the
// recorder is known, or for a camera it does not have.
bool IE_Choose_Live_View(Skin_State& e, int32_t layout);

// Backup start (0), stop (1) or finished (2); always 1.
int32_t Back_UP_Icon(Skin_State& e, int32_t step);
// A confirmed backup that could not start (no folder, no range): the key is
// idle again and the panel's other keys work again.
void Backup_Not_Started(Skin_State& e);
// A download that ended by itself, finished or cut short: the key says done
// (a press on it makes it idle) and the panel's other keys work again at once.
void Backup_Ended_Panel(Skin_State& e);
// Selects playback control k (0 to 3) and sends it when it changed.
void CALL_PLAY_ICON(Skin_State& e, int32_t k);
// Time key k (1 playback, 2 backup start, 3 backup end) opens or closes the calendar.
void CALL_MONTH_IMAGE(Skin_State& e, int32_t k);
// Stores the layout and page in IE_Key_Bytes and sends them.
void IE_BUTTON_RUN(Skin_State& e, int32_t layout, int32_t page);
// Sends IE_Key_Bytes to the recorder once its channel count is known.
void Search_Key_t(Skin_State& e);

}  // namespace vistrel
