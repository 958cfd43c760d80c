// The element table: one element per linked key of a loaded skin, joining
// its sprite sheet, its place in the parent tree and its two bound variables.
#pragma once

#include <cstdint>

#include "skin/UI_A_Variable.h"

namespace vistrel {

struct Skin_State;

constexpr int kUiKeyElements = 144;

// A reference into the linking name list: kind 0 image record, 1 key record.
struct UI_MOV_List_H {
    uint16_t flag = 0;  // always 0
    uint16_t kind = 0;
    int32_t index = 0;  // record index within its kind; -1 for no parent
};
static_assert(sizeof(UI_MOV_List_H) == 8);

// Positions of the suffix letters in UI_KEY_C_STRUCT_H::letters.
enum : int { kIn1 = 0, kOut1 = 1, kIn2 = 2, kOut2 = 3, kIn3 = 4, kOut3 = 5 };

struct UI_KEY_C_STRUCT_H {
    // Variable names keep all 16 bytes of their field ("IE_percentage#SD"
    // fills it), plus a terminator.
    char input_name[17];
    char output_name[17];
    char letters[6];  // input 1, output 1, input 2, output 2, input 3, output 3
    int16_t orientation;
    UI_Var_Ref input;   // bound only for input letter 1 'S' or 'A'
    UI_Var_Ref output;  // bound only when output letters 1 and 2 are present
    // Image record bytes 16 to 35, unchanged.
    int16_t cell_w;
    int16_t cell_h;
    int16_t sheet_x;
    int16_t sheet_y;
    int16_t sheet_cols;
    int16_t sheet_rows;
    int16_t step;
    int16_t type;
    int16_t group;
    int16_t click_level;
    UI_MOV_List_H parent_ref;
    int16_t parent_cx;
    int16_t parent_cy;
    int16_t parent_ox;  // the parent's own offset from its parent
    int16_t parent_oy;
    UI_MOV_List_H image_ref;
    int16_t off_x;  // centre offset from the parent's centre
    int16_t off_y;
    int16_t cx;  // centre; recomputed for each instance while painting
    int16_t cy;
    int16_t instances;
    int16_t parent_instances;
    int16_t layout;  // 0 grid, 1 circle
    int16_t radius;
    int16_t gap_x;
    int16_t gap_y;
    int8_t grid_cols;
    int8_t grid_offset;
    int16_t number_base;
    int16_t hidden;
    uint8_t extra[32];  // key record bytes 132 to 163, carried unchanged
    int16_t visible;
    int16_t parent_visible;
};

// The element table; an element whose fields are all zero is empty.
struct UI_Key_C_Table {
    UI_KEY_C_STRUCT_H element[kUiKeyElements] = {};
};

// Builds element `element_index` from key record `key_index`, linked to
// `image` and `parent` (parent index -1 for a root on the output picture).
void Add_To_UI_Key_C(Skin_State& e, UI_MOV_List_H image, UI_MOV_List_H parent,
                     int32_t element_index, int32_t key_index);

// Takes the parent's current centre, offset and visible flag; a missing
// parent reads as an empty element (position 0, 0, not visible).
void Take_Parent_Place(UI_KEY_C_STRUCT_H& el, const UI_KEY_C_STRUCT_H* parent);

// The three suffix letters of a name ("IE_CH#ADN" gives 'A', 'D', 'N'); '0'
// where the name has no such letter.
void Name_Suffix_Letters(const char* name, char out[3]);

// The decimal constant of element `element_index`'s 'C' input name ("16#CS" is 16).
int32_t Var_To_Int(Skin_State& e, int32_t element_index);

// Bounds-checked access to a bound variable by index. A read outside the
// variable (or of an unbound one) fails and leaves `out` alone; such a write
// is dropped.
bool Var_Read(const UI_Var_Ref& v, int64_t index, int32_t& out);
void Var_Write(const UI_Var_Ref& v, int64_t index, int32_t value);
// Element `index` of a bound variable, or `fallback` outside it.
int32_t Var_Read_Or(const UI_Var_Ref& v, int64_t index, int32_t fallback);
// `v` clamped to the range of an i32 (positions and values worked out wide).
[[nodiscard]] int32_t Clamp_I32(int64_t v);
// The scalar value of a variable: its first integer, 0 when unbound.
[[nodiscard]] int32_t Var_Value(const UI_Var_Ref& v);
// The element at `index`, or null outside the table.
UI_KEY_C_STRUCT_H* UI_Key_At(Skin_State& e, int64_t index);

}  // namespace vistrel
