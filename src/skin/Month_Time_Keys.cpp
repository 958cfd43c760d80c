#include "skin/Month_Time_Keys.h"

#include <cstring>

#include "core/A_Function.h"
#include "skin/Month.h"
#include "skin/UI_Key_C.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr char kStepUpOutput[] = "Mon_Add#SD";
constexpr char kStepDownOutput[] = "Mon_Sub#SD";

int32_t Field_Limit(int32_t field) {
    return field == kStepHour ? 23 : 59;
}

bool Is_Time_Field(int32_t field) {
    return field >= kStepHour && field <= kStepSecond;
}

}  // namespace

int32_t Month_Time_Field_Of(Skin_State& e, const Key_Target& target, int32_t* way) {
    if (target.element < 0 || target.element >= kUiKeyElements) return 0;
    const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[target.element];
    int32_t w = 0;
    if (std::strcmp(el.output_name, kStepUpOutput) == 0) {
        w = +1;
    } else if (std::strcmp(el.output_name, kStepDownOutput) == 0) {
        w = -1;
    } else {
        return 0;
    }
    // A constant key writes its constant plus the instance less one, as a
    // press does.
    if (el.letters[kIn1] != 'C' && el.letters[kIn1] != 'c') return 0;
    const int32_t field = Var_To_Int(e, target.element) + target.instance - 1;
    if (!Is_Time_Field(field)) return 0;
    if (way != nullptr) *way = w;
    return field;
}

int32_t Month_Step_Key_Of(Skin_State& e, const Key_Target_List& list, int32_t field, int32_t way) {
    for (int32_t i = 0; i < list.count; ++i) {
        int32_t w = 0;
        if (Month_Time_Field_Of(e, list.target[i], &w) == field && w == way) return i;
    }
    return -1;
}

bool Month_Type_Digit(Skin_State& e, Month_Typing& typing, int32_t field, char digit) {
    if (!Is_Time_Field(field) || digit < '0' || digit > '9') return false;
    const int32_t d = digit - '0';
    if (typing.field != field) typing = Month_Typing{field, 0, 0};
    const int32_t joined = typing.value * 10 + d;
    if (typing.digits == 1 && joined <= Field_Limit(field)) {
        typing.value = joined;
        typing.digits = 2;
    } else {
        typing.value = d;
        typing.digits = 1;
    }
    Time_Struct_HEADER t = Stamp_To_Time(e.month.Now_Time);
    const auto v = static_cast<uint16_t>(typing.value);
    if (field == kStepHour) t.hour = v;
    if (field == kStepMinute) t.minute = v;
    if (field == kStepSecond) t.second = v;
    e.month.Now_Time = Time_To_Stamp(t);
    Month_Time_Changed(e);
    return true;
}

}  // namespace vistrel
