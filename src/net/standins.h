// Calls into parts of the client that are not built yet. Each stand-in does
// nothing but count its calls and keep its last arguments, so tests can see
// that the call was made. The part's owner replaces a stand-in by the real
// function (declared in the owner's header) and removes it from here.
#pragma once

#include <cstdint>

namespace vistrel {

struct Net_State;

struct Standin_Calls {
    int count = 0;
    int32_t args[4] = {};
};

// One record per stand-in, kept in the lowest layer that calls one
// (Net_State::standins), so that every layer and its tests can see the calls.
struct Standins {
    Standin_Calls qvrt_socket_close;
    Standin_Calls INet_BackUp_Data;
    Standin_Calls get_Decode_Audio_Stream;
    Standin_Calls Trumpet_Audio_Present;
    Standin_Calls Trumpet_Status_Change;
    Standin_Calls Audio_Key_Reset;
    Standin_Calls Set_Close_Display_Avout;
    Standin_Calls INet_Backup_State_Change;
    Standin_Calls INet_BackUp_Prepare;
    // The month calendar page.
    Standin_Calls Init_UI_Main_Month;
    Standin_Calls SET_Month;
    Standin_Calls Set_UI_Output_Month;
    Standin_Calls Set_UI_Output_other_Month;
    // The calendar's working time stamp (Now_Time), which the main page sets
    // when the backup page opens on the playback clock's time.
    uint32_t Now_Time = 0;
};

struct PLAY_PIVOT_STRUCT_H;
// The backup step of a backup download; 1 ends the player's loop for this tick.
int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& player);
// One audio step; 1 ends the caller's loop.
int get_Decode_Audio_Stream(Net_State& e, PLAY_PIVOT_STRUCT_H& player);
// Audio units are arriving for this view: the audio icon state's present flag.
void Trumpet_Audio_Present(Net_State& e);

struct ILAN_PIVOT_STRUCT_H;
// Closes the secondary channel of the connection.
void qvrt_socket_close(Net_State& e, ILAN_PIVOT_STRUCT_H& connection);
// The audio icon's state.
void Trumpet_Status_Change(Net_State& e, int32_t shown, int32_t present, int32_t on,
                           int32_t on_last);
// A panel key resets the audio path: audio channel -1 (none chosen), the icon
// shown flag and its last value 0.
void Audio_Key_Reset(Net_State& e);
// The audio path's close_display_avout flag, set by the playback keys.
void Set_Close_Display_Avout(Net_State& e, int32_t value);
// Sets the backup download state (0 idle, 1 start, 4 after a file, ...).
void INet_Backup_State_Change(Net_State& e, PLAY_PIVOT_STRUCT_H* player, int32_t state);
// A backup download starts: the backup record takes the path, its file
// counter and INet_BackUp_Vsize_Change go back to 0.
void INet_BackUp_Prepare(Net_State& e, const char* path);

// The month calendar's start-up, its hooks around every key press and release,
// and opening (1 to 3) or confirming (4) it on a time.
void Init_UI_Main_Month(Net_State& e);
void Set_UI_Output_Month(Net_State& e);
void Set_UI_Output_other_Month(Net_State& e, int32_t code, int32_t x, int32_t y);
void SET_Month(Net_State& e, int32_t k);

}  // namespace vistrel
