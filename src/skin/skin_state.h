// The skin engine's share of the engine: skin file and control lists, element
// table, page variables, painter, pointer input and the pages' own values, on
// top of the media pipeline whose pictures and player the panel shows.
#pragma once

#include <cstdint>

#include "movie/movie_state.h"
#include "skin/IE_COM.h"
#include "skin/Month.h"
#include "skin/Speed_Dome.h"
#include "skin/UI_A_Variable.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"

namespace vistrel {

struct Skin_State : Movie_State {
    Skin_State(TimeSource& time_source, Window& window_in) : Movie_State(time_source, window_in) {}

    // The panel's pixels, handed over by the window before each tick.
    uint8_t* YUV_ptr = nullptr;
    // The backup page asks the window's backup start step of the next full tick step.
    int32_t isStartBackup = 0;
    // 1 while a panel button is held down (between press and release).
    int32_t mcc_Press = 0;

    // The skin engine: skin file and control lists, element table, page
    // variables (the control page shown is UI_Main_Doing.IE_Page2), painter
    // and pointer input.
    YUV2_STRUCT_H yuv2;
    UI_Key_C_Table UI_Key_C;
    UI_MAIN_DOING_STRUCT_H UI_Main_Doing{};
    YUV2_PAINT_STRUCT_H yuv2_paint;
    YUV2_INPUT_STRUCT_H yuv2_input;
    // The pages' own values: main control page, month calendar, speed dome.
    IE_COM_STRUCT_H ie_com;
    MONTH_STRUCT_H month;
    SPEED_DOME_STRUCT_H speed_dome;
};

}  // namespace vistrel
