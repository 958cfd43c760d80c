// The calendar's hour, minute and second fields from the keyboard: with the
// focus on one of a field's step keys, Up and Down step that field as its
// step keys do, and digits typed there set it, two digits making a value as
// in a spin box.
#pragma once

#include <cstdint>

#include "skin/YUV2_Key_Focus.h"

namespace vistrel {

struct Skin_State;

// The field (kStepHour, kStepMinute, kStepSecond) whose step key `target`
// is, with the way it steps (+1 up, -1 down); 0 for any other key.
int32_t Month_Time_Field_Of(Skin_State& e, const Key_Target& target, int32_t* way = nullptr);

// The index in `list` of the field's step key that way (+1 up, -1 down), -1
// when it cannot be reached.
int32_t Month_Step_Key_Of(Skin_State& e, const Key_Target_List& list, int32_t field, int32_t way);

// What has been typed into a field so far.
struct Month_Typing {
    int32_t field = 0;   // 0: nothing typed yet
    int32_t value = 0;   // the digits typed, as a number
    int32_t digits = 0;  // how many (1 or 2)
};

// A digit typed at `field`: it follows the digit typed before it when the two
// still make a value the field holds (an hour to 23, a minute or second to
// 59) and no more than two were typed, else it starts the value afresh. The
// working time takes the value, its date and other fields kept, and the
// fields and the slider follow it as after a step. False for a field that is
// none of the three or a character that is no digit.
bool Month_Type_Digit(Skin_State& e, Month_Typing& typing, int32_t field, char digit);

}  // namespace vistrel
