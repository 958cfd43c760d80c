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
    Standin_Calls INet_BackUp_Data;
    Standin_Calls INet_Backup_State_Change;
    Standin_Calls INet_BackUp_Prepare;
};

struct PLAY_PIVOT_STRUCT_H;
// The backup step of a backup download; 1 ends the player's loop for this tick.
int INet_BackUp_Data(Net_State& e, PLAY_PIVOT_STRUCT_H& player);

// Sets the backup download state (0 idle, 1 start, 4 after a file, ...).
void INet_Backup_State_Change(Net_State& e, PLAY_PIVOT_STRUCT_H* player, int32_t state);
// A backup download starts: the backup record takes the path, its file
// counter and INet_BackUp_Vsize_Change go back to 0.
void INet_BackUp_Prepare(Net_State& e, const char* path);

}  // namespace vistrel
