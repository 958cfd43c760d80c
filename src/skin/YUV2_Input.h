// Pointer input on the panel: which key lies under a point, what a press and
// a release do, auto-repeat of held keys, and the mouse steps of the panel
// view that the shell forwards its events to.
#pragma once

#include <cstdint>

namespace vistrel {

struct Skin_State;

// The hit record.
struct Mouse_MOV_Image_STRUCT_H {
    int32_t width = 0;  // size and position of the list searched; 0 for all lists
    int32_t height = 0;
    int32_t left = 0;
    int32_t top = 0;
    int32_t element = -1;   // -1 none
    int32_t instance = -1;  // 1-based for grid keys, 0-based for circle keys
    int32_t base = 0;       // element range searched
    int32_t end = 0;
};

// Fields of the press record Mov_Down_Flag.
enum : int {
    kDownRepeat = 0,  // 0 none, 1 pressed, 2 waiting, 3 repeating
    kDownX = 1,
    kDownY = 2,
    kDownWidth = 3,
    kDownHeight = 4,
    kDownLeft = 5,
    kDownTop = 6,
    kDownElement = 7,
    kDownInstance = 8,
    kDownX2 = 9,
    kDownY2 = 10,
};

struct YUV2_INPUT_STRUCT_H {
    Mouse_MOV_Image_STRUCT_H Mov;  // under the pointer now (hover)
    int32_t Mov_Down_Flag[11] = {};
    char Timer_Paint_YUV2_File_Name[64] = {};  // skin name of the last dispatch
    int32_t RePlay_Timer_Cnt = 0;
    int32_t YUV2_Base_EN_Mod = 1;  // enable level: keys of a lower click level are off
    // How often the main skin's page hooks ran after a press and on a
    // release, and the code of the last release call, so tests and tools can
    // see what a dispatch did.
    int32_t output_calls = 0;
    int32_t release_calls = 0;
    int32_t release_code = 0;
};

constexpr int32_t kKeyModeRepeat = 9999;  // UI_Key_Mode of a held, repeating key
constexpr int32_t kRepeatDelayPaints = 9;

Mouse_MOV_Image_STRUCT_H Init_Mouse_Mov_Parameter(Skin_State& e);
// The key under (x, y) in the list called `name`, or over every list when
// `name` is null.
Mouse_MOV_Image_STRUCT_H Get_Cur(Skin_State& e, int32_t x, int32_t y, const char* name);
// Mode 1 press, mode 0 release, other modes only remember `name`.
void Form_Search_Key(Skin_State& e, int32_t mode, int32_t x, int32_t y, const char* name);
// The press action of the hit element, then of its direct children.
void Search_Key(Skin_State& e, const Mouse_MOV_Image_STRUCT_H& hit);
void LinK_I_O_Search_Key(Skin_State& e, const Mouse_MOV_Image_STRUCT_H& hit);
// Auto-repeat of a held key; run once per paint tick.
void Successive_Key(Skin_State& e);

// Page hooks chosen by skin name.
void Set_UI_Input(Skin_State& e, int32_t x, int32_t y, const char* name);
void Set_UI_Output(Skin_State& e, int32_t x, int32_t y, const char* name);
void Set_UI_Output_other(Skin_State& e, int32_t code, int32_t x, int32_t y, const char* name);

// The panel view's mouse steps, in canvas pixel coordinates.
void YUV2_View_Mouse_Down(Skin_State& e, int32_t x, int32_t y);
void YUV2_View_Mouse_Moved(Skin_State& e, int32_t x, int32_t y);  // also for drags
void YUV2_View_Mouse_Up(Skin_State& e, int32_t x, int32_t y);
// The pointer left the view with the button down, or a press came while the
// last one was never released: releases at the press point, which ends a
// held key's repeat and a pending pick, drag or step.
void YUV2_View_Release_Lost(Skin_State& e);

}  // namespace vistrel
