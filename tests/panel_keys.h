// Where a key of the loaded skin lies on the panel canvas, taken from the
// element table: the place a test presses to drive the panel as a user does.
#pragma once

#include <algorithm>
#include <cstring>

#include "skin/YUV2_Input.h"
#include "skin/skin_state.h"

namespace vistrel::testing {

struct Key_Point {
    int32_t x = -1;
    int32_t y = -1;
    bool found = false;  // the hit test answers there with this key
};

// Instance n (1-based) of the key with these binding names: the grid cell's
// centre, checked against the hit test.
inline Key_Point Panel_Key_At(Skin_State& e, const char* input, const char* output, int n) {
    Key_Point fallback;
    for (int32_t i = 0; i < kUiKeyElements; ++i) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[i];
        if (std::strcmp(el.input_name, input) != 0 || std::strcmp(el.output_name, output) != 0)
            continue;
        if (el.grid_cols <= 0 || el.layout != 0 || el.grid_offset != 0) continue;
        const int c_count = std::min<int>(el.instances, el.grid_cols);
        const int r_count = (el.instances + c_count - 1) / c_count;
        const int w2 = (c_count * el.cell_w + el.gap_x * (c_count - 1)) >> 1;
        const int h2 = (r_count * el.cell_h + el.gap_y * (r_count - 1)) >> 1;
        const int left = el.parent_cx + el.off_x - w2;
        const int top = el.parent_cy + el.off_y - h2;
        const int row = (n - 1) / c_count;
        const int col = (n - 1) % c_count;
        Key_Point p;
        p.x = left + col * (el.cell_w + el.gap_x) + el.cell_w / 2;
        p.y = top + row * (el.cell_h + el.gap_y) + el.cell_h / 2;
        const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, p.x, p.y, nullptr);
        p.found = hit.element == i && hit.instance == n;
        if (p.found) return p;
        if (fallback.x < 0) fallback = p;  // a pressable twin may follow
    }
    return fallback;
}

}  // namespace vistrel::testing
