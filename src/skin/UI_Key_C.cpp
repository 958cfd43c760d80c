#include "skin/UI_Key_C.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/A_Function.h"
#include "core/bytes.h"
#include "skin/YUV2.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

// A first letter of 'C' marks a constant such as "16#CS", which Var_To_Int reads from the name
// itself, so there is no variable to look up.
bool Is_Input_Bound_Letter(char c) {
    return c == 'S' || c == 'A';
}

// Input and output letters alternate in the array, matching the kIn1 to kOut3 positions: input
// letter k lands at 2k and output letter k at 2k + 1.
void Fill_Letters(UI_KEY_C_STRUCT_H& el) {
    char in[3];
    char out[3];
    Name_Suffix_Letters(el.input_name, in);
    Name_Suffix_Letters(el.output_name, out);
    for (int k = 0; k < 3; ++k) {
        el.letters[2 * k] = in[k];
        el.letters[2 * k + 1] = out[k];
    }
}

void Copy_Image_Fields(Skin_State& e, UI_KEY_C_STRUCT_H& el, int image) {
    el.cell_w = Image_Field(e, image, kImgCellW);
    el.cell_h = Image_Field(e, image, kImgCellH);
    el.sheet_x = Image_Field(e, image, kImgSheetX);
    el.sheet_y = Image_Field(e, image, kImgSheetY);
    el.sheet_cols = Image_Field(e, image, kImgSheetCols);
    el.sheet_rows = Image_Field(e, image, kImgSheetRows);
    el.step = Image_Field(e, image, kImgStep);
    el.type = Image_Field(e, image, kImgType);
    el.group = Image_Field(e, image, kImgGroup);
    el.click_level = Image_Field(e, image, kImgClickLevel);
}

void Copy_Key_Fields(Skin_State& e, UI_KEY_C_STRUCT_H& el, int key) {
    const uint8_t* k = Key_Record(e, key);
    el.instances = Key_Field(e, key, kKeyInstances);
    el.layout = Key_Field(e, key, kKeyLayout);
    el.radius = Key_Field(e, key, kKeyRadius);
    el.gap_x = Key_Field(e, key, kKeyGapX);
    el.gap_y = Key_Field(e, key, kKeyGapY);
    el.grid_cols = static_cast<int8_t>(k[kKeyGridCols]);
    el.grid_offset = static_cast<int8_t>(k[kKeyGridOffset]);
    el.number_base = Key_Field(e, key, kKeyNumberBase);
    el.hidden = Key_Field(e, key, kKeyHidden);
    std::memcpy(el.extra, k + kKeyExtra, sizeof el.extra);
}

}  // namespace

// The place of '#' tells two letters from three. "MOD#SD" has it third from the end and gives 'S',
// 'D', '0'; "IE_CH#ADN" has it fourth from the end and fills all three.
void Name_Suffix_Letters(const char* name, char out[3]) {
    out[0] = out[1] = out[2] = '0';
    const size_t n = std::strlen(name);
    if (n >= 3 && name[n - 3] == '#') {
        out[0] = name[n - 2];
        out[1] = name[n - 1];
    } else if (n >= 4 && name[n - 4] == '#') {
        out[0] = name[n - 3];
        out[1] = name[n - 2];
        out[2] = name[n - 1];
    }
}

void Add_To_UI_Key_C(Skin_State& e, UI_MOV_List_H image, UI_MOV_List_H parent,
                     int32_t element_index, int32_t key_index) {
    UI_KEY_C_STRUCT_H* slot = UI_Key_At(e, element_index);
    // A bad element, key or image index leaves the table as it was; the record readers used below
    // do no range check of their own.
    if (slot == nullptr || key_index < 0 || key_index >= kMaxKeys || image.index < 0 ||
        image.index >= kMaxImages) {
        return;
    }
    UI_KEY_C_STRUCT_H& el = *slot;
    // Clearing first removes what an earlier key left here, and gives a root the zero offsets that
    // its branch below does not set.
    el = UI_KEY_C_STRUCT_H{};
    const uint8_t* k = Key_Record(e, key_index);
    copy_text_field(el.input_name, sizeof el.input_name, k + kKeyInput, 16);
    copy_text_field(el.output_name, sizeof el.output_name, k + kKeyOutput, 16);
    Fill_Letters(el);
    el.orientation = Key_Field(e, key_index, kKeyOrientation);
    if (Is_Input_Bound_Letter(el.letters[kIn1])) el.input = Get_Var_Binding(e, el.input_name);
    if (el.letters[kOut1] != '0' && el.letters[kOut2] != '0') {
        el.output = Get_Var_Binding(e, el.output_name);
    }
    Copy_Image_Fields(e, el, image.index);
    el.image_ref = image;
    el.parent_ref = parent;
    // A root is centred on its own cell: 720 by 576 gives the centre (360, 288). A child with
    // offset -100 across then lies at 260.
    if (parent.index == -1) {
        el.parent_cx = static_cast<int16_t>(el.cell_w >> 1);
        el.parent_cy = static_cast<int16_t>(el.cell_h >> 1);
        el.parent_instances = 1;
        el.parent_visible = 1;
    } else {
        // Parents precede their children; a parent not built yet is an empty
        // element, so the child takes position (0, 0).
        const UI_KEY_C_STRUCT_H* p = UI_Key_At(e, int64_t{e.yuv2.Ctrl_YUV2.total} + parent.index);
        Take_Parent_Place(el, p);
        el.off_x = Key_Field(e, key_index, kKeyOffX);
        el.off_y = Key_Field(e, key_index, kKeyOffY);
        el.parent_instances = p != nullptr ? p->instances : 0;
    }
    el.cx = static_cast<int16_t>(el.parent_cx + el.off_x);
    el.cy = static_cast<int16_t>(el.parent_cy + el.off_y);
    Copy_Key_Fields(e, el, key_index);
    el.visible = 1;
}

void Take_Parent_Place(UI_KEY_C_STRUCT_H& el, const UI_KEY_C_STRUCT_H* parent) {
    // One shared empty element: the painter calls this for every visit, and
    // zeroing a fresh one each time cost more than the rest of the visit.
    static const UI_KEY_C_STRUCT_H empty{};
    const UI_KEY_C_STRUCT_H& p = parent != nullptr ? *parent : empty;
    el.parent_cx = p.cx;
    el.parent_cy = p.cy;
    el.parent_ox = p.off_x;
    el.parent_oy = p.off_y;
    el.parent_visible = p.visible;
}

// Dropping the last three characters removes '#' and two letters, so a constant needs a two-letter
// suffix.
int32_t Var_To_Int(Skin_State& e, int32_t element_index) {
    const UI_KEY_C_STRUCT_H* el = UI_Key_At(e, element_index);
    if (el == nullptr) return 0;
    const size_t n = std::strlen(el->input_name);
    char digits[sizeof el->input_name] = {};
    if (n >= 3) std::memcpy(digits, el->input_name, n - 3);  // up to the fourth-last character
    return static_cast<int32_t>(Str2Int(digits));
}

// The index is 64 bits wide, so a position worked out wide is compared before anything could cut
// it down to a valid-looking one.
bool Var_Read(const UI_Var_Ref& v, int64_t index, int32_t& out) {
    if (v.address == nullptr || index < 0 || index >= v.count) return false;
    out = v.address[index];
    return true;
}

void Var_Write(const UI_Var_Ref& v, int64_t index, int32_t value) {
    if (v.address == nullptr || index < 0 || index >= v.count) return;
    v.address[index] = value;
}

// The result starts as the fallback, which a failed Var_Read leaves in place.
int32_t Var_Read_Or(const UI_Var_Ref& v, int64_t index, int32_t fallback) {
    int32_t out = fallback;
    Var_Read(v, index, out);
    return out;
}

// A wide result of 3000000000 becomes 2147483647 instead of wrapping to a negative number.
int32_t Clamp_I32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t Var_Value(const UI_Var_Ref& v) {
    return v.address != nullptr ? v.address[0] : 0;
}

// The pointer refers into the table itself, so writing through it changes the element; valid
// indexes run from 0 to 143.
UI_KEY_C_STRUCT_H* UI_Key_At(Skin_State& e, int64_t index) {
    if (index < 0 || index >= kUiKeyElements) return nullptr;
    return &e.UI_Key_C.element[index];
}

}  // namespace vistrel
