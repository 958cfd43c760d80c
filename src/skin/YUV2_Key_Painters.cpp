/*
 * Draws numbers, slider thumbs, keys on a circle, progress bars and date text. Each painter looks
 * up its element, stops if there is none, and turns a bound value or an instance number into a
 * sheet cell and a place on the panel. Two results are shared with pointer input: the thumb
 * position in Bar_Pos, which the drag area's hit test follows, and the circle centres.
 */
#include "skin/YUV2_Key_Painters.h"

#include <algorithm>

#include "core/A_Function.h"
#include "core/time_text.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Paint.h"
#include "skin/sin_cos_table.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

// Gives 0 for zero as well as for negatives; Paint_Num decides how a zero is shown.
int Decimal_Digits(int64_t v) {
    int n = 0;
    while (v > 0) {
        ++n;
        v /= 10;
    }
    return n;
}

bool Counts_Own_Digits(int16_t type) {
    return type == 0 || type == 3 || type == 8001;
}

// The block of a number: its first cell's centre for `columns` × `rows` cells.
int64_t Block_First(int64_t centre, int64_t cells, int64_t size, int64_t gap) {
    // Three cells of 20 with gap 2 around centre 100 give 100 - 32 + 10 = 78, so the cells centre
    // on 78, 100 and 122.
    return centre - (cells * size + gap * (cells - 1)) / 2 + size / 2;
}

}  // namespace

void Paint_Num(Skin_State& e, int32_t i, int32_t el_index, int32_t /*base*/, int32_t off,
               int32_t dy) {
    const UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr) return;
    const UI_KEY_C_STRUCT_H& el = *elp;
    const int64_t index = int64_t{i} + off;
    // An array entry that is -1 or unreadable leaves the cell blank.
    if (el.letters[kIn1] == 'A' && Var_Read_Or(el.input, index, -1) == -1) return;

    int64_t value = 0;
    int32_t colour = 0;
    if (el.type == 0 || el.type == 1) {
        // The number comes from the position, so index 0 with base 1 shows 1; the input only picks
        // the colour column.
        value = index + el.number_base;
        if (el.input.address != nullptr) colour = Var_Read_Or(el.input, index, 0);
    } else if (el.type == 2 || el.type == 3) {
        value = Var_Value(el.input);
    } else {  // 8001: the day of month of the cell's time stamp
        const Time_Struct_HEADER t =
            Stamp_To_Time(static_cast<uint32_t>(Var_Read_Or(el.input, i, 0)));
        value = t.day;
        colour = t.month != e.UI_Main_Doing.Mon_M ? 1 : 0;
    }
    if (value < 0) return;

    int digits = el.instances;  // types 1 and 2: fixed width with leading zeros
    if (Counts_Own_Digits(el.type)) {
        // A zero is drawn as one digit when number_base is 0; with another base the count of 0
        // draws nothing.
        digits = value == 0 ? (el.number_base == 0 ? 1 : 0) : Decimal_Digits(value);
    }
    // Keeps the count within the digit array below.
    digits = std::min(digits, kMaxNumberDigits);
    if (digits <= 0) return;

    int64_t columns = Counts_Own_Digits(el.type) ? digits : el.grid_cols;
    int64_t rows = 1;
    if (columns <= 0) {
        columns = 1;
    } else {
        rows = std::max<int64_t>(1, (digits + el.grid_offset + columns - 1) / columns);
    }
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    const int64_t x0 = Block_First(int64_t{el.parent_cx} + el.off_x, columns, w, el.gap_x);
    const int64_t y0 = Block_First(int64_t{el.parent_cy} + el.off_y, rows, h, el.gap_y);

    // Most significant first; a value wider than a fixed digit count keeps
    // its excess in the first digit.
    int64_t digit[kMaxNumberDigits];
    // 7 in three digits becomes 0, 0, 7, and 1234 in two becomes 123 and 4.
    int64_t rest = value;
    for (int k = digits - 1; k > 0; --k) {
        digit[k] = rest % 10;
        rest /= 10;
    }
    digit[0] = rest;

    const int64_t K = el.sheet_cols;
    for (int k = digits - 1; k >= 0; --k) {
        // Digit 7 with step 2 on a sheet of 10 columns is cell 14, found in column 4 of row 1.
        const int64_t n = digit[k] * el.step;
        const int64_t cx = x0 + (k % K) * (w + el.gap_x);
        const int64_t cy = y0 + (k / K) * (h + el.gap_y) + dy;
        Draw_Sheet_Cell(e, el, n % K + colour, n / K, cx, cy);
    }
}

void Paint_Bar(Skin_State& e, int32_t /*i*/, int32_t el_index, int32_t /*base*/) {
    const UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr) return;
    const UI_KEY_C_STRUCT_H& el = *elp;
    UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const int32_t g = el.group;
    if (g != 1 && g != 2) return;  // two slider slots
    const bool horizontal = el.gap_x >= 1;
    if (!horizontal && el.gap_y <= 0) return;
    const int64_t gap = horizontal ? el.gap_x : el.gap_y;
    const int64_t centre = horizontal ? el.cx : el.cy;
    const int64_t range = el.number_base;
    auto place = [&] {
        // Value 75 in a range of 100 with gap 2 and centre 300 gives 300 + (75 - 50) * 2 = 350.
        d.Bar_Pos[g] = Clamp_I32(centre + (int64_t{d.Bar_Value[g]} - range / 2) * gap);
    };
    if (g == d.SD_Bar || d.UI_Repaint_Req == 99) {
        place();
        // Request 1 is used up once the slider named by SD_Bar is placed; 99 stays set here and so
        // also reaches the other slider.
        if (d.UI_Repaint_Req == 1) {
            d.SD_Bar = 0;
            d.UI_Repaint_Req = 0;
        }
    }
    if (d.Bar_Pos[g] == 0) place();
    if (horizontal) {
        Draw_Sheet_Cell(e, el, 0, 0, d.Bar_Pos[g], el.cy);
    } else {
        Draw_Sheet_Cell(e, el, 0, 0, el.cx, d.Bar_Pos[g]);
    }
}

void Circle_Instance_Centre(int32_t cx, int32_t cy, int32_t radius, int32_t n, int32_t i,
                            int32_t& x, int32_t& y) {
    // The mask keeps the index inside the table, which relies on kAngleSteps being a power of two.
    const int32_t a = n > 0 ? ((kAngleSteps / n) * i) & (kAngleSteps - 1) : 0;
    x = Clamp_I32(int64_t{cx} + ((int64_t{radius} * cos_table[a]) >> 16));
    y = Clamp_I32(int64_t{cy} - ((int64_t{radius} * sin_table[a]) >> 16));
}

void Paint_Circular(Skin_State& e, int32_t i, int32_t el_index, int32_t /*base*/) {
    const UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr || elp->instances <= 0) return;
    const UI_KEY_C_STRUCT_H& el = *elp;
    int32_t x = 0;
    int32_t y = 0;
    Circle_Instance_Centre(int32_t{el.parent_cx} + el.off_x, int32_t{el.parent_cy} + el.off_y,
                           el.radius, el.instances, i, x, y);
    const int64_t n = int64_t{i} * el.step;
    const int64_t col = n % el.sheet_cols;
    const int64_t row = n / el.sheet_cols;
    Draw_Sheet_Cell(e, el, col, row, x, y);
    const Mouse_MOV_Image_STRUCT_H& mov = e.yuv2_input.Mov;
    // Circle hits number instances from 0, so the hover record compares directly with i. The
    // highlight is held back while Dont_Paint_UI_EN is set.
    if (mov.element == el_index && mov.instance == i && e.yuv2_paint.Dont_Paint_UI_EN == 0) {
        Draw_Sheet_Cell(e, el, col - 1, row, x, y);  // the highlight cell sits to the left
    }
}

void Paint_Progress(Skin_State& e, int32_t /*i*/, int32_t el_index, int32_t /*base*/) {
    const UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr) return;
    const UI_KEY_C_STRUCT_H& el = *elp;
    const int64_t percent = el.letters[kIn1] == 'S' ? Var_Value(el.input) : 0;
    int64_t dx = 0;
    int64_t dy = 0;
    if (el.gap_x >= 1) {
        // The gap only selects the direction. With a cell 200 wide, 25 percent moves the window 50
        // pixels left on the sheet.
        dx = el.cell_w * percent / 100;
    } else if (el.gap_y > 0) {
        dy = el.cell_h * percent / 100;
    }
    // The window slides over a sheet that holds the full bar before the empty one.
    Draw_Cell(
        e, Rect_YUV2(Clamp_I32(el.sheet_x - dx), Clamp_I32(el.sheet_y - dy), el.cell_w, el.cell_h),
        Rect_YUV2(el.cx - el.cell_w / 2, el.cy - el.cell_h / 2, el.cell_w, el.cell_h));
}

void Paint_DATE(Skin_State& e, int32_t i, int32_t el_index, int32_t /*base*/) {
    const UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr) return;
    const UI_KEY_C_STRUCT_H& el = *elp;
    const int32_t stamp = el.letters[kIn1] == 'S' ? Var_Value(el.input) : 0;
    char text[64] = {};
    // The whole text is formatted on each call, although the call draws just character i of it.
    get_Time_String(static_cast<uint32_t>(stamp), text, sizeof text, 0);
    const char ch = (i >= 0 && i < int32_t{sizeof text}) ? text[i] : '\0';
    // Sheet columns 0 to 9 hold the digits, followed by colon, slash and space.
    int32_t glyph = 0;
    if (ch >= '0' && ch <= '9') {
        glyph = ch - '0';
    } else if (ch == ':') {
        glyph = 10;
    } else if (ch == '/') {
        glyph = 11;
    } else if (ch == ' ') {
        glyph = 12;
    }
    Draw_Sheet_Cell(e, el, glyph, 0, el.cx, el.cy);
}

}  // namespace vistrel
