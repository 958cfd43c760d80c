// The speed-dome page behind a pan-tilt-zoom skin ("Mouse_Preset.YUV2"):
// preset, direction and mode keys and two sliders. Its commands all go to
// CMD_Dome_Interface, which no camera protocol serves yet, so no command
// leaves the client.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;

struct SPEED_DOME_STRUCT_H {
    int32_t List_SD_MOD = 0;  // the mode key value seen at the previous press
};

constexpr int32_t kDomeNoCommand = -1;
constexpr int32_t kDomePresetPage = 50;  // "A_Num#SD" while the second 50 presets show

// Start-up values of the dome variables.
void Init_UI_Main_Speed_Dome(Skin_State& e);
// Input hook before every key action on any skin: the dome follows the
// channel of the layout byte.
void Set_UI_Input_Speed_Dome(Skin_State& e);
// Output hook for "Mouse_Preset.YUV2": mode toggles, slider picks, commands.
void Set_UI_Output_Speed_Dome(Skin_State& e);
// Release hook for "Mouse_Preset.YUV2"; the engine passes channel -1.
void Set_UI_Output_other_Speed_Dome(Skin_State& e, int32_t code, int32_t x, int32_t y,
                                    int32_t channel);
// The one command path of the dome page. It takes the ten values as the page
// passes them so that a camera protocol can be put behind it, and for now
// does nothing.
void CMD_Dome_Interface(Skin_State& e, int32_t command, int32_t a, int32_t b, int32_t c, int32_t d,
                        int32_t e_value, int32_t channel, int32_t key, int32_t preset,
                        int32_t value);

}  // namespace vistrel
