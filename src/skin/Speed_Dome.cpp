/*
 * Turns the dome key fields of UI_Main_Doing into slider drags, mode changes and calls of
 * CMD_Dome_Interface. The input hook loads Dm_Ch from the layout byte; the output hook takes a
 * picked slider slot first and a command only when there is none. The release hook clears the held
 * keys and ends the drag. While UI_Key_Mode is non-zero a command stays pending in Dm_Cmd. The
 * month calendar also writes UI_Key_Mode, SD_Bar and Bar_Value[1], so changes to their use here
 * affect both.
 */
#include "skin/Speed_Dome.h"

#include <algorithm>

#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr int32_t kAllChannels = 16;   // "Dm_Ch#SD" / channel key state: no single channel
constexpr int32_t kHeldEnableKey = 4;  // the held key that raised the enable level
constexpr int32_t kNoStopFirst = 7;    // held keys 7 to 21 need no stop on release
constexpr int32_t kNoStopLast = 21;
constexpr int32_t kNone = -2;

void Dome(Skin_State& e, int32_t command, int32_t a, int32_t channel, int32_t key, int32_t preset,
          int32_t value) {
    CMD_Dome_Interface(e, command, a, 0, 0, 0, 0, channel, key, preset, value);
}

// Passes on the caller's channel, whereas the calls in Run_Command give -1 there.
void Dome_Stop(Skin_State& e, int32_t channel) {
    Dome(e, 0, 0, channel, -1, 0, kNone);
}

// A slider slot picked: the drag follows the pointer in key mode 1 or 2.
void Pick_Slider(Skin_State& e, int32_t slider, int32_t slot) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    e.yuv2_paint.Dont_Paint_UI_EN = 1;
    d.UI_Key_Mode = slider;
    d.SD_Bar = slider;
    // Slots count from 1 because 0 in MOD3 or MOD4 means nothing picked: slot 6 is stored as 5.
    d.Bar_Value[slider] = slot - 1;
}

void Run_Command(Skin_State& e, int32_t code, int32_t preset) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    switch (code) {
        case 0:
            if (d.Dm_Ch != kAllChannels) Dome(e, 5, 0, -1, 0, preset, kNone);
            break;
        case 1:
            Dome(e, 4, 0, -1, 0, preset, kNone);
            break;
        case 2:
            Dome(e, 13, 0, -1, 0, preset, kNone);
            break;
        case 4:
            e.yuv2_input.YUV2_Base_EN_Mod = 2;
            break;
        case 5:
            Dome(e, 3, 1, -1, 3, 0, 1);
            break;
        case 6:
            Dome(e, 3, 1, -1, 3, 0, -1);
            break;
        case 15:
            Dome(e, 11, 0, -1, 6, 0, kNone);
            break;
        case 16:
            Dome(e, 12, 0, -1, 7, 0, kNone);
            break;
        case 17:
            Dome(e, 9, 0, -1, 0, 0, kNone);
            break;
        case 18:
            Dome(e, 10, 0, -1, 0, 0, kNone);
            break;
        case 21:
            // One key goes both ways: any non-zero A_Num returns to 0.
            d.A_Num = d.A_Num == 0 ? kDomePresetPage : 0;
            break;
        default:
            break;  // 3 and 7 to 14 have no action
    }
}

}  // namespace

void Init_UI_Main_Speed_Dome(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    d.SD_Mouse = 0;
    d.SD_Mouse_Y = 0;
    d.MOD = 0;
    std::fill(std::begin(d.Dm_SPre), std::end(d.Dm_SPre), 0);
    std::fill(std::begin(d.Dm_SCh), std::end(d.Dm_SCh), kAllChannels);
    d.Bar_Pos[1] = 0;
    d.Bar_Value[1] = 0;
    d.Bar_Pos[2] = 0;
    d.Bar_Value[2] = 5;
    d.Dm_Ch = 0;
    d.MOD2 = 0;
    d.Dm_Cmd = 0;
    d.Cent_X = 0;
    d.Cent_Y = 0;
}

void Set_UI_Input_Speed_Dome(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    d.Dm_Ch = static_cast<int8_t>(d.IE_Key_Bytes[0]);
}

void Set_UI_Output_Speed_Dome(Skin_State& e) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    SPEED_DOME_STRUCT_H& sd = e.speed_dome;
    // The comparison is with the value saved by the previous pass, so a pass that finds MOD
    // unchanged clears it: 3, then 3 again gives 0, and the next 3 stays.
    if (d.MOD == sd.List_SD_MOD) d.MOD = 0;  // the active mode key again turns it off
    if (d.MOD3 != 0) {
        Pick_Slider(e, 1, d.MOD3);
    } else if (d.MOD4 != 0) {
        Pick_Slider(e, 2, d.MOD4);
    } else if (d.Dm_Cmd != kDomeNoCommand && d.UI_Key_Mode == 0) {
        // Dm_Pre counts from 0 and the preset argument from 1, so Dm_Pre 4 is passed as 5.
        Run_Command(e, d.Dm_Cmd, d.Dm_Pre + 1);
        // Without this reset the next pass would run the same command again.
        d.Dm_Cmd = kDomeNoCommand;
    }
    sd.List_SD_MOD = d.MOD;
}

void Set_UI_Output_other_Speed_Dome(Skin_State& e, int32_t code, int32_t x, int32_t y,
                                    int32_t channel) {
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    if (d.MOD3 != 0 || d.MOD4 != 0) {
        d.UI_Repaint_Req = 1;
        d.MOD3 = 0;
        d.MOD4 = 0;
    }
    if (d.SD_Mouse != x || d.SD_Mouse_Y != y) {
        d.SD_Mouse = x;
        d.SD_Mouse_Y = y;
    }
    if (code == 1) {
        d.MOD = 0;
        Dome_Stop(e, channel);
    } else if (code == 0) {
        if (d.MOD2 != 0) {
            if (d.MOD2 == kHeldEnableKey) e.yuv2_input.YUV2_Base_EN_Mod = 1;
            // Key 4 lies below the range, so it restores the enable level and stops as well; key 7
            // skips the stop, key 22 does not.
            if (d.MOD2 < kNoStopFirst || d.MOD2 > kNoStopLast) Dome_Stop(e, channel);
            d.MOD2 = 0;
            e.yuv2_paint.Bef_Mov = {-2, -2};
        }
    } else if (code == 3 && d.UI_Key_Mode != 0) {
        // Ends the mode Pick_Slider set; until then Set_UI_Output_Speed_Dome holds commands back.
        d.UI_Key_Mode = 0;
        e.yuv2_paint.Dont_Paint_UI_EN = 0;
    }
}

void CMD_Dome_Interface(Skin_State& /*e*/, int32_t /*command*/, int32_t /*a*/, int32_t /*b*/,
                        int32_t /*c*/, int32_t /*d*/, int32_t /*e_value*/, int32_t /*channel*/,
                        int32_t /*key*/, int32_t /*preset*/, int32_t /*value*/) {}

}  // namespace vistrel
