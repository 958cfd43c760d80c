/*
 * Turns the linked elements into a list of pressable rectangles, picks the next one in a given
 * direction, and presses or releases it through the panel view's own mouse steps. Key_Targets
 * filters the elements, lays out their cells and keeps a cell only when the hit test at its centre
 * returns that same element and instance. The stepping and finding functions return indexes into
 * that list, which hold only until it is rebuilt; Key_Focus_Find carries a choice over by element
 * and instance.
 */
#include "skin/YUV2_Key_Focus.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "skin/UI_Key_C.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Key_Painters.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

// Column count matters only to a grid, so a circle key passes without one. Click level 0 excludes
// a key whatever its other fields say.
bool May_Take_Part(const UI_KEY_C_STRUCT_H& el) {
    return el.parent_visible != 0 && el.visible != 0 && el.instances > 0 && el.click_level != 0 &&
           el.cell_w > 0 && el.cell_h > 0 && (el.grid_cols > 0 || el.layout != 0);
}

// The slider slot of a drag area; groups other than 1 and 2 have none.
int32_t Bar_Pos_Of(const Skin_State& e, int32_t group) {
    return (group == 1 || group == 2) ? e.UI_Main_Doing.Bar_Pos[group] : 0;
}

// A press acts on the key and its direct children: one of them must write a
// variable, or the key only shows something (a digit, a date glyph).
bool Writes_Something(const Skin_State& e, int32_t index) {
    if (e.UI_Key_C.element[index].output.address != nullptr) return true;
    for (const Add_YUV2_list_STRUCT_H& s : e.yuv2.Ctrl_YUV2.list) {
        if (s.active != 1 || index < s.base || index >= s.end) continue;
        // A list's range can reach past the element table, so both ends are clamped before
        // indexing.
        for (int32_t i = std::max(s.base, 0); i < std::min(s.end, kUiKeyElements); ++i) {
            const UI_KEY_C_STRUCT_H& child = e.UI_Key_C.element[i];
            // Parent references count from the list's base: with base 10, the children of element
            // 13 hold index 3. The kind test keeps out empty elements, whose zeroed reference
            // would otherwise point at record 0.
            if (child.parent_ref.kind == 1 && child.parent_ref.index == index - s.base &&
                child.output.address != nullptr)
                return true;
        }
    }
    return false;
}

// Keeps the target when the hit test at its centre finds that very key.
void Add_If_Hit(Skin_State& e, Key_Target_List& out, int32_t element, int32_t instance,
                int64_t left, int64_t top, int32_t w, int32_t h) {
    if (out.count >= kKeyTargets) return;
    Key_Target t;
    t.element = element;
    t.instance = instance;
    t.left = Clamp_I32(left);
    t.top = Clamp_I32(top);
    t.width = w;
    t.height = h;
    // The null name searches over every list, so a cell whose centre belongs to another key is
    // dropped.
    const Mouse_MOV_Image_STRUCT_H hit = Get_Cur(e, t.Centre_X(), t.Centre_Y(), nullptr);
    if (hit.element != element || hit.instance != instance) return;
    out.target[out.count++] = t;
}

// Grid keys: cells numbered from 1, rows first (columns first for
// orientation 1), placed as the hit test places them.
void Add_Grid(Skin_State& e, Key_Target_List& out, int32_t index) {
    const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[index];
    const int64_t C = std::min<int64_t>(el.instances, el.grid_cols);
    // Type 8002 comes here whatever its layout, so May_Take_Part can let it through with no
    // columns; this return keeps the division below from dividing by zero.
    if (C <= 0) return;
    // Rounds up to whole rows, with the offset taking up leading cells: 10 instances, offset 2 and
    // 4 columns give (10 + 2 + 3) / 4 = 3 rows.
    const int64_t R = (int64_t{el.instances} + el.grid_offset + C - 1) / C;
    if (R <= 0) return;
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    // Half the width of the whole grid, gaps included: 4 cells of 30 with gaps of 2 give 126 >> 1
    // = 63, so the grid starts 63 pixels left of its centre.
    const int64_t W2 = (C * w + int64_t{el.gap_x} * (C - 1)) >> 1;
    const int64_t H2 = (R * h + int64_t{el.gap_y} * (R - 1)) >> 1;
    const int64_t left = int64_t{el.parent_cx} + el.off_x - W2;
    const int64_t top = int64_t{el.parent_cy} + el.off_y - H2;
    const bool columns_first = el.orientation == 1;
    const int64_t outer = columns_first ? C : R;
    const int64_t inner = columns_first ? R : C;
    // The shift has to agree with the instance numbers that Get_Cur reports, or Add_If_Hit would
    // drop the cells.
    const int32_t shift = el.type == 8003 ? e.UI_Main_Doing.A_Num : 0;
    int64_t n = 1;
    for (int64_t a = 0; a < outer; ++a) {
        // Walks every cell of the rounded-up grid, 12 in the case of 10 instances above, and
        // leaves it to the hit test which of them count. For orientation 1, number 2 is the second
        // cell down the first column.
        for (int64_t b = 0; b < inner; ++b, ++n) {
            const int64_t c = columns_first ? a : b;
            const int64_t r = columns_first ? b : a;
            int64_t x0 = left + c * (w + el.gap_x);
            int64_t y0 = top + r * (h + el.gap_y);
            if (el.type == 8002) {  // the drag area follows the slider thumb
                // The gaps tell the slider's direction: a positive gap_x moves the area along x,
                // otherwise a positive gap_y moves it along y. With neither, it stays at its grid
                // place.
                if (el.gap_x < 1 && el.gap_y > 0) {
                    y0 = Bar_Pos_Of(e, el.group) - H2;
                } else if (el.gap_x >= 1) {
                    x0 = Bar_Pos_Of(e, el.group) - W2;
                }
            }
            Add_If_Hit(e, out, index, Clamp_I32(n + shift), x0, y0, el.cell_w, el.cell_h);
        }
    }
}

// Instances count from 0 here, not from 1 as in a grid, to match the numbers in the hit record.
void Add_Circle(Skin_State& e, Key_Target_List& out, int32_t index) {
    const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[index];
    for (int32_t i = 0; i < el.instances; ++i) {
        int32_t cx = 0;
        int32_t cy = 0;
        Circle_Instance_Centre(int32_t{el.parent_cx} + el.off_x, int32_t{el.parent_cy} + el.off_y,
                               el.radius, el.instances, i, cx, cy);
        Add_If_Hit(e, out, index, i, int64_t{cx} - el.cell_w / 2, int64_t{cy} - el.cell_h / 2,
                   el.cell_w, el.cell_h);
    }
}

// Orders by height first and by x within the same height, as long as x stays within 0 to 4095:
// (300, 19) scores 78124 and comes before (10, 20) with 81930.
int64_t Top_Left_Score(const Key_Target& t) {
    return int64_t{t.Centre_Y()} * 4096 + t.Centre_X();
}

}  // namespace

void Key_Targets(Skin_State& e, Key_Target_List& out) {
    out.count = 0;
    const int32_t end = std::min(e.yuv2.Ctrl_YUV2.total, kUiKeyElements);
    for (int32_t i = 0; i < end; ++i) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[i];
        if (!May_Take_Part(el) || !Writes_Something(e, i)) continue;
        if (el.layout == 0 || el.type == 8002) {
            Add_Grid(e, out, i);
        } else {
            Add_Circle(e, out, i);
        }
    }
}

int32_t Key_Focus_Step(const Key_Target_List& list, int32_t from, Focus_Step step) {
    if (list.count <= 0) return -1;
    const bool first_way = step != Focus_Step::Last;
    // Without a valid start, a directional step lands on the top left target, just as First does.
    // Equal scores keep the earlier entry.
    if (from < 0 || from >= list.count || step == Focus_Step::First || step == Focus_Step::Last) {
        int32_t best = 0;
        for (int32_t i = 1; i < list.count; ++i) {
            const int64_t a = Top_Left_Score(list.target[i]);
            const int64_t b = Top_Left_Score(list.target[best]);
            if (first_way ? a < b : a > b) best = i;
        }
        return best;
    }
    int32_t dx = 0;
    int32_t dy = 0;
    switch (step) {
        case Focus_Step::Left:
            dx = -1;
            break;
        case Focus_Step::Right:
            dx = 1;
            break;
        case Focus_Step::Up:
            dy = -1;
            break;
        default:
            dy = 1;
            break;
    }
    const Key_Target& at = list.target[from];
    // Starting from the current target means that the focus stays put when nothing lies in the
    // wanted direction.
    int32_t best = from;
    int64_t best_score = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < list.count; ++i) {
        if (i == from) continue;
        const Key_Target& t = list.target[i];
        const int64_t ox = int64_t{t.Centre_X()} - at.Centre_X();
        const int64_t oy = int64_t{t.Centre_Y()} - at.Centre_Y();
        // Distance in the wanted direction, with y growing downwards. Targets level with the
        // current centre or behind it are skipped.
        const int64_t along = ox * dx + oy * dy;
        if (along <= 0) continue;
        // Across the way, a wide key (a time field) counts from its nearest
        // edge: a key straight below part of it is not passed over.
        const int64_t lo = dx != 0 ? t.top : t.left;
        const int64_t hi = lo + (dx != 0 ? t.height : t.width);
        const int64_t c = dx != 0 ? at.Centre_Y() : at.Centre_X();
        const int64_t across = c < lo ? lo - c : (c > hi ? c - hi : 0);
        // Sideways distance counts double: a key 40 ahead and 30 aside scores 100 and loses to one
        // 90 straight ahead.
        const int64_t score = along + 2 * across;
        if (score < best_score) {
            best_score = score;
            best = i;
        }
    }
    return best;
}

// An exact element and instance match wins even after nearer targets were seen. Without one, the
// target whose centre is nearest to (x, y) is taken, and -1 comes back only for an empty list.
int32_t Key_Focus_Find(const Key_Target_List& list, int32_t element, int32_t instance, int32_t x,
                       int32_t y) {
    int32_t nearest = -1;
    int64_t nearest_d = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < list.count; ++i) {
        const Key_Target& t = list.target[i];
        if (t.element == element && t.instance == instance) return i;
        const int64_t ox = int64_t{t.Centre_X()} - x;
        const int64_t oy = int64_t{t.Centre_Y()} - y;
        const int64_t d = ox * ox + oy * oy;
        if (d < nearest_d) {
            nearest_d = d;
            nearest = i;
        }
    }
    return nearest;
}

// The move comes before the press, as with a real pointer, so the view has been told of the
// position before the button goes down.
void Key_Focus_Press(Skin_State& e, const Key_Target& target) {
    YUV2_View_Mouse_Moved(e, target.Centre_X(), target.Centre_Y());
    YUV2_View_Mouse_Down(e, target.Centre_X(), target.Centre_Y());
}

// Pass the target that was pressed, so that the button goes up where it went down. Each press
// needs its release, since a held key can repeat until then.
void Key_Focus_Release(Skin_State& e, const Key_Target& target) {
    YUV2_View_Mouse_Up(e, target.Centre_X(), target.Centre_Y());
}

}  // namespace vistrel
