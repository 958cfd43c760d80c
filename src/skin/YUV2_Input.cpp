/*
 * Turns mouse events on the panel into key actions. The point is first matched to an element and
 * instance; a press then runs the page's input hook, the actions of the hit element and its
 * children, and the output hook, in that order. Actions move numbers between the variables an
 * element is bound to, steered by its letters. Mov_Down_Flag and the remembered skin name carry
 * the press over to later drags, repeat ticks and the release, which act on what the press left
 * there.
 */
#include "skin/YUV2_Input.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "skin/Month.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Key_Painters.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr const char* kMainSkin = "IE_KeyForm.YUV2";
constexpr const char* kMonthSkin = "Month_Iphone.YUV2";
constexpr const char* kPresetSkin = "Mouse_Preset.YUV2";
constexpr const char* kToolBarSkin = "ToolBar_BK.YUV2";

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool Same(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

// Bar_Pos of a slider group; groups other than 1 and 2 have no slot.
int32_t Bar_Pos_Of(const Skin_State& e, int32_t group) {
    return (group == 1 || group == 2) ? e.UI_Main_Doing.Bar_Pos[group] : 0;
}

// Layout 0 is placed as a grid and so needs at least one column; a click level of 0 takes an
// element out of hit testing altogether.
bool Takes_Part(const UI_KEY_C_STRUCT_H& el) {
    return el.parent_visible != 0 && el.visible != 0 && (el.grid_cols > 0 || el.layout != 0) &&
           el.instances != 0 && el.click_level != 0;
}

bool Has_Input_Letters(const UI_KEY_C_STRUCT_H& el) {
    return el.letters[kIn1] != '0' || el.letters[kIn2] != '0' || el.letters[kIn3] != '0';
}

bool Within(int64_t v, int64_t lo, int64_t hi) {
    return v >= lo && v <= hi;
}

// Grid keys (and drag areas): the first cell holding the point, numbered
// from 1 rows first (columns first for orientation 1).
bool Grid_Hit(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t x, int32_t y, int64_t& instance) {
    const int64_t C = std::min<int64_t>(el.instances, el.grid_cols);
    if (C <= 0) return false;
    // Rows are rounded up after adding grid_offset: 31 instances in 7 columns with offset 3 give
    // (31 + 3 + 6) / 7 = 5 rows.
    const int64_t R = (int64_t{el.instances} + el.grid_offset + C - 1) / C;
    if (R <= 0) return false;
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    const int64_t W2 = (C * w + int64_t{el.gap_x} * (C - 1)) >> 1;
    const int64_t H2 = (R * h + int64_t{el.gap_y} * (R - 1)) >> 1;
    const int64_t left = int64_t{el.parent_cx} + el.off_x - W2;
    const int64_t top = int64_t{el.parent_cy} + el.off_y - H2;
    const int64_t px = w + el.gap_x;
    const int64_t py = h + el.gap_y;
    const bool columns_first = el.orientation == 1;
    // n counts along the inner direction. With 7 columns, the first cell of the second row is
    // number 8 when rows go first, but number 2 when columns do.
    const int64_t outer = columns_first ? C : R;
    const int64_t inner = columns_first ? R : C;
    int64_t n = 1;
    for (int64_t a = 0; a < outer; ++a) {
        for (int64_t b = 0; b < inner; ++b, ++n) {
            const int64_t c = columns_first ? a : b;
            const int64_t r = columns_first ? b : a;
            int64_t x0 = left + c * px;
            int64_t y0 = top + r * py;
            // Paint_Bar keeps the thumb's centre in Bar_Pos, so subtracting half the block's
            // extent gives the edge along the sliding axis; the other axis keeps its grid
            // position.
            if (el.type == 8002) {  // the drag area follows the slider thumb
                if (el.gap_x < 1 && el.gap_y > 0) {
                    y0 = Bar_Pos_Of(e, el.group) - H2;
                } else if (el.gap_x >= 1) {
                    x0 = Bar_Pos_Of(e, el.group) - W2;
                }
            }
            if (Within(x, x0, x0 + w) && Within(y, y0, y0 + h)) {
                instance = n;
                return true;
            }
        }
    }
    return false;
}

// Tests a cell-sized box around each instance centre, taken from the same function Paint_Circular
// uses, so the clickable spot and the drawn one agree. Where boxes overlap, the lowest instance
// wins.
bool Circle_Hit(const UI_KEY_C_STRUCT_H& el, int32_t x, int32_t y, int64_t& instance) {
    for (int32_t i = 0; i < el.instances; ++i) {
        int32_t cx = 0;
        int32_t cy = 0;
        Circle_Instance_Centre(int32_t{el.parent_cx} + el.off_x, int32_t{el.parent_cy} + el.off_y,
                               el.radius, el.instances, i, cx, cy);
        if (Within(x, int64_t{cx} - el.cell_w / 2, int64_t{cx} + el.cell_w / 2) &&
            Within(y, int64_t{cy} - el.cell_h / 2, int64_t{cy} + el.cell_h / 2)) {
            instance = i;
            return true;
        }
    }
    return false;
}

// The press action of one element for instance n.
void Key_Action(Skin_State& e, int32_t el_index, int32_t n) {
    UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr || elp->output.address == nullptr) return;
    UI_KEY_C_STRUCT_H& el = *elp;
    const char in1 = Upper(el.letters[kIn1]);
    const char out1 = Upper(el.letters[kOut1]);
    const char in3 = Upper(el.letters[kIn3]);
    const char out3 = Upper(el.letters[kOut3]);
    // Grid instances count from 1 but variable arrays from 0, so instance 3 uses entry 2.
    const int64_t at = int64_t{n} - 1;
    int32_t v = 0;
    // The first input and output letters choose the transfer: C takes the number from Var_To_Int,
    // S a variable's single value, A the entry of the pressed instance. From C to S the instance
    // is added in, so a number of 10 and instance 3 write 12.
    if (in1 == 'C' && out1 == 'S') {
        Var_Write(el.output, 0, Clamp_I32(int64_t{Var_To_Int(e, el_index)} + n - 1));
    } else if (in1 == 'C' && out1 == 'A') {
        Var_Write(el.output, at, Var_To_Int(e, el_index));
    } else if (in1 == 'S' && out1 == 'S') {
        Var_Write(el.output, 0, Var_Value(el.input));
        // Z clears the input after its value is handed over, so the copy has to come first.
        if (in3 == 'Z') Var_Write(el.input, 0, 0);
    } else if (in1 == 'S' && out1 == 'A') {
        Var_Write(el.output, at, Var_Value(el.input));
    } else if (in1 == 'A' && out1 == 'A') {
        if (Var_Read(el.input, at, v)) Var_Write(el.output, at, v);
    } else if (in1 == 'A' && out1 == 'S') {
        if (in3 == 'N') {
            Var_Write(el.output, 0, Clamp_I32(at));
        } else if (Var_Read(el.input, at, v)) {
            Var_Write(el.output, 0, v);
        }
    } else {
        return;
    }
    if (out3 == 'X') Var_Write(el.output, 0, el.parent_ox);
    if (out3 == 'Y') Var_Write(el.output, 0, el.parent_oy);
}

// Accepts a name whose first dot begins .YUV2, and only while the lists hold elements. A name such
// as a.b.YUV2 fails, because only its first dot is looked at.
bool Dispatchable(Skin_State& e, const char* name) {
    if (name == nullptr) return false;
    const char* dot = std::strchr(name, '.');
    if (dot == nullptr || std::strncmp(dot, ".YUV2", 5) != 0) return false;
    return e.yuv2.Ctrl_YUV2.total > 0;
}

// Goes through a local copy because repeat, drag and release pass the stored name itself, and
// snprintf must not work on overlapping buffers. Longer names are cut to fit.
void Remember_Name(Skin_State& e, const char* name) {
    char copy[sizeof e.yuv2_input.Timer_Paint_YUV2_File_Name] = {};
    std::snprintf(copy, sizeof copy, "%s", name);
    std::memcpy(e.yuv2_input.Timer_Paint_YUV2_File_Name, copy, sizeof copy);
}

}  // namespace

Mouse_MOV_Image_STRUCT_H Init_Mouse_Mov_Parameter(Skin_State& e) {
    Mouse_MOV_Image_STRUCT_H h;
    h.end = e.yuv2.Ctrl_YUV2.total;
    return h;
}

Mouse_MOV_Image_STRUCT_H Get_Cur(Skin_State& e, int32_t x, int32_t y, const char* name) {
    Mouse_MOV_Image_STRUCT_H hit = Init_Mouse_Mov_Parameter(e);
    if (name != nullptr) {
        hit.end = 0;  // a name that no list carries searches nothing
        for (const Add_YUV2_list_STRUCT_H& s : e.yuv2.Ctrl_YUV2.list) {
            if (s.active != 1 || !Same(s.name, name)) continue;
            hit.width = s.width;
            hit.height = s.height;
            hit.left = s.left;
            hit.top = s.top;
            hit.base = s.base;
            hit.end = s.end;
            break;
        }
    }
    const int32_t low = std::max(hit.base, 0);
    // Searches from the highest index down, so the later of two overlapping elements wins.
    for (int32_t i = std::min(hit.end, kUiKeyElements) - 1; i >= low; --i) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[i];
        if (!Takes_Part(el)) continue;
        int64_t instance = -1;
        if (el.layout == 0 || el.type == 8002) {
            if (!Has_Input_Letters(el) || !Grid_Hit(e, el, x, y, instance)) continue;
            // Type 8003 shifts the instance by A_Num: cell 3 with A_Num 20 becomes 23 and reads
            // entry 22 below.
            if (el.type == 8003) instance += e.UI_Main_Doing.A_Num;
            hit.element = i;
            hit.instance = Clamp_I32(instance);
            int32_t v = 0;
            // A grid key is off when its array entry is unreadable or -1, or when the enable level
            // exceeds its click level. It still ends the search, with no hit, so a disabled key
            // shields the elements beneath it.
            const bool off =
                el.letters[kIn1] == 'A' && (!Var_Read(el.input, instance - 1, v) || v == -1);
            if (off || e.yuv2_input.YUV2_Base_EN_Mod > el.click_level) {
                hit.element = -1;
                hit.instance = -1;
            }
            return hit;
        }
        if (Circle_Hit(el, x, y, instance)) {
            hit.element = i;
            hit.instance = Clamp_I32(instance);
            return hit;
        }
    }
    return hit;
}

void Search_Key(Skin_State& e, const Mouse_MOV_Image_STRUCT_H& hit) {
    Key_Action(e, hit.element, hit.instance);
}

void LinK_I_O_Search_Key(Skin_State& e, const Mouse_MOV_Image_STRUCT_H& hit) {
    Search_Key(e, hit);
    // Parent references count from the start of the list, while elements are indexed over the
    // whole table: element 25 in a list based at 20 is parent 5.
    const int32_t parent = hit.element - hit.base;
    for (int32_t i = std::max(hit.base, 0); i < std::min(hit.end, kUiKeyElements); ++i) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[i];
        if (el.parent_ref.kind == 1 && el.parent_ref.index == parent && i != hit.element) {
            Key_Action(e, i, hit.instance);
        }
    }
}

void Form_Search_Key(Skin_State& e, int32_t mode, int32_t x, int32_t y, const char* name) {
    if (!Dispatchable(e, name)) return;
    Remember_Name(e, name);
    const char* list = e.yuv2_input.Timer_Paint_YUV2_File_Name;
    if (mode == 1) {
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, x, y, list);
        if (hit.element >= 0) {
            // The input hook runs before the keys read their variables, the output hook after they
            // have written.
            Set_UI_Input(e, x, y, list);
            LinK_I_O_Search_Key(e, hit);
            Set_UI_Output(e, x, y, list);
        }
        e.yuv2_paint.Bef_Mov = {0, 0};
    } else if (mode == 0) {
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, x, y, list);
        const UI_KEY_C_STRUCT_H* el = UI_Key_At(e, hit.element);
        const bool output_set =
            el != nullptr && el->output.address != nullptr && Var_Value(el->output) >= 0;
        // A release over a key is passed on only if its bound output is not negative or
        // Dont_Paint_UI_EN is 1; a release over no key is passed on regardless.
        if (hit.element < 0 || output_set || e.yuv2_paint.Dont_Paint_UI_EN == 1) {
            Set_UI_Output_other(e, 0, x, y, list);
            e.yuv2_paint.Dont_Paint_UI_EN = 0;
            e.yuv2_paint.Bef_Mov = {-2, -2};
            if (e.UI_Main_Doing.UI_Key_Mode != 0) Set_UI_Output_other(e, 3, x, y, list);
        }
    }
}

// Tick 1 moves a fresh press to waiting, ticks 2 to 11 count up to 10, which exceeds
// kRepeatDelayPaints, and from tick 12 each call dispatches the press again at its original point.
// Mouse_Up sets the state back to 0.
void Successive_Key(Skin_State& e) {
    YUV2_INPUT_STRUCT_H& in = e.yuv2_input;
    int32_t& state = in.Mov_Down_Flag[kDownRepeat];
    if (state == 0 || e.UI_Main_Doing.UI_Key_Mode != kKeyModeRepeat) return;
    if (state == 1) {
        state = 2;
        in.RePlay_Timer_Cnt = 0;
    } else if (state == 2) {
        if (++in.RePlay_Timer_Cnt > kRepeatDelayPaints) state = 3;
    } else if (state == 3) {
        Form_Search_Key(e, 1, in.Mov_Down_Flag[kDownX], in.Mov_Down_Flag[kDownY],
                        in.Timer_Paint_YUV2_File_Name);
    }
}

void Set_UI_Input(Skin_State& e, int32_t /*x*/, int32_t /*y*/, const char* name) {
    Set_UI_Input_Speed_Dome(e);
    Set_UI_Input_IE_COM(e);
    if (Same(name, kToolBarSkin)) e.UI_Main_Doing.ItemIndex = -1;
}

void Set_UI_Output(Skin_State& e, int32_t /*x*/, int32_t /*y*/, const char* name) {
    if (Same(name, kPresetSkin)) {
        Set_UI_Output_Speed_Dome(e);
    } else if (Same(name, kMainSkin) || Same(name, kMonthSkin)) {
        ++e.yuv2_input.output_calls;
        Set_UI_Output_IE_COM(e, 0);
        Set_UI_Output_Month(e);
    }
}

void Set_UI_Output_other(Skin_State& e, int32_t code, int32_t x, int32_t y, const char* name) {
    if (Same(name, kPresetSkin)) {
        Set_UI_Output_other_Speed_Dome(e, code, x, y, -1);
    } else if (Same(name, kMainSkin) || Same(name, kMonthSkin)) {
        ++e.yuv2_input.release_calls;
        e.yuv2_input.release_code = code;
        Set_UI_Output_other_IE_COM(e, code, x, y);
        Set_UI_Output_other_Month(e, code, x, y);
    }
}

void YUV2_View_Mouse_Down(Skin_State& e, int32_t x, int32_t y) {
    YUV2_INPUT_STRUCT_H& in = e.yuv2_input;
    // The button is still down from the last press: its release never
    // reached the view (it came outside). Finish that press now, so a held
    // step key stops repeating and the enable level and magnifier return.
    if (e.mcc_Press == 1) YUV2_View_Release_Lost(e);
    // Set before the pending check, so that YUV2_View_Release_Lost can still end a press that is
    // ignored here.
    e.mcc_Press = 1;
    // A calendar pick, step or slider drag still pending ignores the press;
    // the next release finishes it.
    if (e.yuv2_paint.Dont_Paint_UI_EN != 0) return;
    // The null name searches all lists for the press record, while the dispatch below looks only
    // in the main skin.
    const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, x, y, nullptr);
    int32_t* f = in.Mov_Down_Flag;
    f[kDownX] = f[kDownX2] = x;
    f[kDownY] = f[kDownY2] = y;
    f[kDownWidth] = hit.width;
    f[kDownHeight] = hit.height;
    f[kDownLeft] = hit.left;
    f[kDownTop] = hit.top;
    f[kDownElement] = hit.element;
    f[kDownInstance] = hit.instance;
    std::memset(in.Timer_Paint_YUV2_File_Name, 0, sizeof in.Timer_Paint_YUV2_File_Name);
    Form_Search_Key(e, 1, x, y, kMainSkin);
    if (e.UI_Main_Doing.UI_Key_Mode != 0) f[kDownRepeat] = 1;
}

void YUV2_View_Mouse_Moved(Skin_State& e, int32_t x, int32_t y) {
    YUV2_INPUT_STRUCT_H& in = e.yuv2_input;
    in.Mov = Get_Cur(e, x, y, nullptr);
    const int32_t mode = e.UI_Main_Doing.UI_Key_Mode;
    // While dragging, the press is dispatched again at the new point as long as the pointer is
    // over the pressed element or over none. The flag is still 1 then, because Successive_Key
    // advances it only in repeat mode, which is excluded here.
    if (e.mcc_Press == 1 && in.Mov_Down_Flag[kDownRepeat] == 1 && mode != 0 &&
        mode != kKeyModeRepeat &&
        (in.Mov.element == in.Mov_Down_Flag[kDownElement] || in.Mov.element == -1)) {
        Form_Search_Key(e, 1, x, y, in.Timer_Paint_YUV2_File_Name);
    }
}

void YUV2_View_Release_Lost(Skin_State& e) {
    YUV2_INPUT_STRUCT_H& in = e.yuv2_input;
    if (e.mcc_Press == 0) return;
    YUV2_View_Mouse_Up(e, in.Mov_Down_Flag[kDownX], in.Mov_Down_Flag[kDownY]);
}

void YUV2_View_Mouse_Up(Skin_State& e, int32_t x, int32_t y) {
    YUV2_INPUT_STRUCT_H& in = e.yuv2_input;
    e.mcc_Press = 0;
    Form_Search_Key(e, 0, x, y, in.Timer_Paint_YUV2_File_Name);
    // Cleared whatever the release found, which stops repeat ticks and drag dispatches until
    // another press arms them.
    in.Mov_Down_Flag[kDownRepeat] = 0;
}

}  // namespace vistrel
