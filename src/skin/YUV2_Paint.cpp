#include "skin/YUV2_Paint.h"

#include <algorithm>
#include <cstring>

#include "skin/UI_Key_C.h"
#include "skin/YUV2.h"
#include "skin/YUV2_Input.h"
#include "skin/YUV2_Key_Painters.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

constexpr const char* kMainSkin = "IE_KeyForm.YUV2";
constexpr const char* kToolBarSkin = "ToolBar_BK.YUV2";
constexpr int kMarks = 256;

int64_t Floor_Div(int64_t a, int64_t b) {
    int64_t q = a / b;
    if (a % b != 0 && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t Ceil_Div(int64_t a, int64_t b) {
    return -Floor_Div(-a, b);
}

// The compositor's running state for one Paint_Key call.
struct Compose_State {
    int32_t dy = 0;  // raise offset, carried from element to element
    bool highlight = false;
    TRect_YUV2_STRUCT_H highlight_src;
    TRect_YUV2_STRUCT_H highlight_dst;
};

struct Cell {
    int64_t col = 0;
    int64_t row = 0;
    bool draw = true;
};

// Visibility by page rules (type 8005) on the main skin.
int16_t Main_Page_Visible(const UI_MAIN_DOING_STRUCT_H& d, int32_t g) {
    if (g == 6) return d.IE_PB_PS == 1;
    if (g == 5 || g == 0) {
        if (d.IE_Page2 != 0) return 0;
        return g == 5 ? d.IE_M_CH == 8 : d.IE_M_CH != 8;
    }
    // The calendar (group 3) replaces the page's time keys (group 4) only
    // on the page that opened it.
    if (g == 4 && !Month_Calendar_Shown(d)) return 1;
    if (g == 3 && Month_Calendar_Shown(d)) return 1;
    if (d.IE_Page2 == 3 || d.IE_Page2 == -1) return 0;
    return g == d.IE_Page2;
}

void Apply_Visibility(Skin_State& e, UI_KEY_C_STRUCT_H& el, const char* list_name) {
    const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    switch (el.type) {
        case 8000:
        case 8003:
            el.visible = el.group == d.MOD;
            break;
        case 8013:
            el.hidden = Var_Value(el.input) < 0 ? 1 : 0;
            break;
        case 8005:
            if (std::strcmp(list_name, kMainSkin) == 0) {
                el.visible = Main_Page_Visible(d, el.group);
            } else if (std::strcmp(list_name, kToolBarSkin) == 0) {
                el.visible = el.group == d.Sys_State;
            } else {
                el.visible = 1;
            }
            break;
        default:
            break;
    }
}

Cell Cell_Of(int64_t n, int64_t K) {
    Cell c;
    c.col = n % K;
    c.row = n / K;
    return c;
}

// Step 0: the cell is the value of an array for the instance, or, for a
// radio group, the instance i + b equal to the output value shows the next cell.
Cell Step_Zero_Cell(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t i,
                    int32_t off) {
    const int64_t K = el.sheet_cols;
    const char in1 = el.letters[kIn1];
    const int64_t index = int64_t{i} + off;
    if (el.letters[kOut1] == 'A') return Cell_Of(Var_Read_Or(el.output, index, -1), K);
    if (in1 == 'A') return Cell_Of(Var_Read_Or(el.input, index, -1), K);
    if (el.type == 8004) {
        Cell c;
        c.col = off != 0 ? 1 : 0;
        return c;
    }
    const int64_t sel = Var_Value(el.output);
    int64_t b = 0;
    if (in1 == 'C') {
        b = Var_To_Int(e, el_index);
    } else if (el.letters[kIn3] == 'C') {
        b = Var_Value(el.input);
    }
    const int64_t at = i + b;
    const int64_t mark = (at >= 0 && at < kMarks && sel >= 0 && sel < kMarks && at == sel);
    Cell c = Cell_Of(i * int64_t{el.step} + mark, K);
    if (b == 255) c.col = 2;
    return c;
}

// An array input: the instance's value advances the cell (down a one-column
// sheet, else across); -1 leaves the instance out.
Cell Array_Input_Cell(const UI_KEY_C_STRUCT_H& el, int32_t i, int32_t off) {
    const int64_t K = el.sheet_cols;
    int32_t v = -1;
    if (!Var_Read(el.input, int64_t{i} + off, v) || v == -1) {
        Cell c;
        c.draw = false;
        return c;
    }
    Cell c = Cell_Of(i * int64_t{el.step}, K);
    if (K < 2 && el.sheet_rows > 1) {
        c.row += v;
    } else if (K >= 2) {
        c.col += v;
    }
    return c;
}

Cell Choose_Cell(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t i,
                 int32_t off, int32_t& sx, int32_t& sy) {
    const int64_t K = el.sheet_cols;
    const int64_t step = el.step;
    const char in1 = el.letters[kIn1];
    Cell c;
    if (el.type == 7999 && in1 == 'S') {
        c = Cell_Of(Var_Value(el.input), K);
    } else if (el.type == 8009) {
        if (in1 == 'A') {
            sx = Var_Read_Or(el.input, 0, 0);
            sy = Var_Read_Or(el.input, 1, 0);
        }
    } else if (step < 1) {
        c = Step_Zero_Cell(e, el, el_index, i, off);
    } else if (in1 == 'A') {
        c = Array_Input_Cell(el, i, off);
        if (!c.draw) return c;
    } else {
        c = Cell_Of(i * step, K);
        if (el.type == 8007 && step > 1) {
            c.col += Var_Value(el.input);
        } else if (el.type != 8007 && el.output.address != nullptr && step > 1 &&
                   i == Var_Value(el.output)) {
            c.col += 1;
        }
    }
    if (c.col > K || c.col < -1) c.col = -1;
    if (c.row > el.sheet_rows || c.row < -1) c.row = -1;
    if (c.col == -1 || c.row == -1) c.draw = false;
    return c;
}

bool Hovered(Skin_State& e, int32_t el_index, int64_t instance) {
    const Mouse_MOV_Image_STRUCT_H& mov = e.yuv2_input.Mov;
    return mov.element == el_index && int64_t{mov.instance} == instance;
}

// The raise offset: a hovered 8010 key (and the step-0 labels after it) is
// drawn 4 pixels higher.
void Update_Raise(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t i,
                  Compose_State& st) {
    const bool raised = el.type == 8010 && Hovered(e, el_index, int64_t{i} + 1);
    if (el.click_level == 1) {
        st.dy = raised ? kRaiseOffset : 0;
        return;
    }
    if (el.step != 0) st.dy = 0;
    if (el.type == 8010) st.dy = raised ? kRaiseOffset : 0;
}

// Hover highlight (1), magnifier (2) or nothing (0) for a hovered sprite.
int Hover_Outcome(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t i, int32_t off) {
    if (el.type == 8000 || el.type == 8003) {
        if (el.input.address == nullptr || (el.group != 0 && el.group != 2)) return 1;
        const int64_t index = el.letters[kIn1] == 'A' ? int64_t{i} + off : i;
        return Var_Read_Or(el.input, index, 0) == 1 ? 1 : 0;
    }
    if (e.yuv2_paint.Dont_Paint_UI_EN == 1) return e.UI_Main_Doing.UI_Key_Mode == 4 ? 2 : 0;
    return 1;
}

void Check_Hover(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t i,
                 int32_t off, const Cell& c, Compose_State& st) {
    int64_t h = e.yuv2_input.Mov.instance;
    if (el.type == 8003) h -= off;
    if (e.yuv2_input.Mov.element != el_index || h != int64_t{i} + 1) return;
    const int outcome = Hover_Outcome(e, el, i, off);
    const int32_t w = el.cell_w;
    const int32_t hh = el.cell_h;
    const int32_t x = int32_t{el.cx} - w / 2;
    const int32_t y = int32_t{el.cy} - hh / 2 + st.dy;
    const bool plain = c.col != 2 && (el.step > 2 || el.step == 0);
    if ((outcome == 1 && (plain || el.type == 8012)) || el.type == 8007) {
        st.highlight = true;
        st.highlight_src = Rect_YUV2(int32_t{el.sheet_x} - w, el.sheet_y, w, hh);
        st.highlight_dst = Rect_YUV2(x, y, w, hh);
    }
    if (outcome == 2) {
        Zoom_KEY_Source_STRUCT_H& z = e.yuv2_paint.Zoom_KEY_Source;
        z.request = 1;
        z.w = el.cell_w;
        z.h = el.cell_h;
        z.source = Rect_YUV2(x, y, w, hh);
    }
}

void Copy_Root(Skin_State& e, const UI_KEY_C_STRUCT_H& root) {
    const YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    const int32_t x = int32_t{root.cx} - (root.cell_w >> 1);
    const int32_t y = int32_t{root.cy} - (root.cell_h >> 1) + root.sheet_y;
    Step_Root(e, Rect_YUV2(x, y, p.canvas_w, p.canvas_h));
}

void Paint_Sprite(Skin_State& e, UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t i, int32_t off,
                  const char* list_name, int32_t& sx, int32_t& sy, Compose_State& st) {
    Apply_Visibility(e, el, list_name);
    if (el.parent_visible == 0 || el.visible == 0) return;
    const Cell c = Choose_Cell(e, el, el_index, i, off, sx, sy);
    if (!c.draw || el.hidden != 0) return;
    Update_Raise(e, el, el_index, i, st);
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    const TRect_YUV2_STRUCT_H src = Rect_YUV2(
        Clamp_I32(el.sheet_x + c.col * w), Clamp_I32(el.sheet_y + c.row * h), el.cell_w, el.cell_h);
    const TRect_YUV2_STRUCT_H dst = Rect_YUV2(
        Clamp_I32(el.cx - w / 2 + sx), Clamp_I32(el.cy - h / 2 + sy + st.dy), el.cell_w, el.cell_h);
    Draw_Cell(e, src, dst);
    Check_Hover(e, el, el_index, i, off, c, st);
}

// Labels: instance numbers (0, 1), input values (2, 3) and calendar days.
bool Is_Number_Type(int16_t type) {
    return (type >= 0 && type <= 3) || type == 8001;
}

// The special painters run only while the element and its parent are visible.
bool Paint_Special(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t el_index, int32_t base,
                   int32_t i, int32_t off, const Compose_State& st) {
    const bool shown = el.parent_visible != 0 && el.visible != 0;
    if (el.layout == 1 && el.type != 8002) {
        if (shown) Paint_Circular(e, i, el_index, base);
        return true;
    }
    if (Is_Number_Type(el.type)) {
        if (shown) Paint_Num(e, i, el_index, base, off, st.dy);
        return true;
    }
    switch (el.type) {
        case 8011:
            if (shown) Paint_Bar(e, i, el_index, base);
            return true;
        case 8006:
            if (shown) Paint_Progress(e, i, el_index, base);
            return true;
        case 8008:
            if (shown) Paint_DATE(e, i, el_index, base);
            return true;
        case 8002:
            return true;
        default:
            return false;
    }
}

// More instances than the largest bound variable has entries: no skin that
// keeps its keys on the panel needs so many, so only such grids are culled.
constexpr int32_t kCrowdedInstances = 256;
// Slack around the canvas for the raise offset and the even rounding of
// rectangles, so a culled cell could not have touched the canvas.
constexpr int64_t kCullMargin = 8;

bool Places_Itself(const UI_KEY_C_STRUCT_H& el) {
    return el.instances >= 2 && el.grid_cols > 0;
}

// Types drawn as their own cell at their own centre (or not at all): the
// number painters draw around the parent centre and the slider at its
// thumb, so those are never culled.
bool Drawn_At_Own_Cell(const UI_KEY_C_STRUCT_H& el) {
    return el.layout == 0 && !Is_Number_Type(el.type) && el.type != 8011;
}

bool Has_Group_Shift(const Skin_State& e, int32_t base, int32_t end) {
    for (int32_t k = std::max(base, 0); k < end; ++k) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[k];
        if (el.type == 8009 && el.letters[kIn1] == 'A') return true;
    }
    return false;
}

// The instances below `count` of a crowded grid whose cells meet the canvas
// (instances past the grid's own count, visited for a parent with more,
// continue its pattern); its parent does not move, so the grid stands where
// Get_Cent puts it on every layer.
Step_Range Grid_On_Canvas(const Skin_State& e, const UI_KEY_C_STRUCT_H& el, int32_t pcx,
                          int32_t pcy, int64_t count) {
    const int64_t C = el.grid_cols;
    const int64_t R = std::max<int64_t>(1, (int64_t{el.instances} + el.grid_offset + C - 1) / C);
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    const int64_t x0 =
        int64_t{pcx} + el.off_x - ((C * w + int64_t{el.gap_x} * (C - 1)) >> 1) + (w >> 1) - w / 2;
    const int64_t y0 =
        int64_t{pcy} + el.off_y - ((R * h + int64_t{el.gap_y} * (R - 1)) >> 1) + (h >> 1) - h / 2;
    const bool columns_first = el.orientation == 1;  // i = column × R + row
    const int64_t col_steps = columns_first ? Ceil_Div(count, R) : C;
    const int64_t row_steps = columns_first ? R : Ceil_Div(count, C);
    const YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    const Step_Range cols =
        Steps_Meeting_Span(x0, w + el.gap_x, w, col_steps, -kCullMargin, p.canvas_w + kCullMargin);
    const Step_Range rows =
        Steps_Meeting_Span(y0, h + el.gap_y, h, row_steps, -kCullMargin, p.canvas_h + kCullMargin);
    if (cols.first >= cols.last || rows.first >= rows.last) return {};
    Step_Range r;
    if (columns_first) {
        r.first = cols.first * R + rows.first;
        r.last = (cols.last - 1) * R + rows.last;
    } else {
        r.first = rows.first * C + cols.first;
        r.last = (rows.last - 1) * C + cols.last;
    }
    r.first = std::clamp<int64_t>(r.first, 0, count);
    r.last = std::clamp<int64_t>(r.last, r.first, count);
    return r;
}

// A crowded circle: its instances all sit at angle 0 (256 / N is 0), so with
// step 0 each draws the same cell at the same place and only the last one
// shows; with a positive step the cells run down the sheet, and those below
// the skin picture draw nothing.
void Plan_Crowded_Circle(Skin_State& e, const UI_KEY_C_STRUCT_H& el, bool parent_moving,
                         int32_t& lo, int32_t& hi) {
    if (el.instances <= kCrowdedInstances || el.type == 8002 || hi <= 0) return;
    if (el.step == 0) {
        if (!parent_moving) lo = hi - 1;
        return;
    }
    if (el.step < 0) return;
    const int64_t picture_h = Skin_Picture(e).height;
    const int64_t h = el.cell_h;
    int64_t limit = 0;  // instances whose sheet row starts inside the picture
    if (h > 0 && el.sheet_y < picture_h) {
        const int64_t rows = Ceil_Div(picture_h - el.sheet_y, h);
        limit = Ceil_Div(rows * el.sheet_cols, el.step);
    }
    hi = static_cast<int32_t>(std::clamp<int64_t>(limit, lo, hi));
}

// The layers each element of the list [base, end) is visited in.
void Plan_Layers(Skin_State& e, int32_t base, int32_t end) {
    Layer_Plan_STRUCT_H& plan = e.yuv2_paint.plan;
    const bool shifts = Has_Group_Shift(e, base, end);
    for (int32_t k = std::max(base, 0); k < end; ++k) {
        const UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[k];
        const int32_t count = std::max<int32_t>({0, el.instances, el.parent_instances});
        plan.lo[k] = 0;
        plan.hi[k] = count;
        plan.moving[k] = Places_Itself(el);
        plan.off_canvas[k] = false;
        if (k == base) {
            // Every copy of the root covers the whole (even-width) canvas.
            if ((e.yuv2_paint.canvas_w & 1) == 0 && count > 1) plan.lo[k] = count - 1;
            continue;
        }
        const int64_t parent = int64_t{base} + el.parent_ref.index;
        const bool root_parent = el.parent_ref.index == -1;
        const bool parent_known = root_parent || (parent >= base && parent < k);
        const bool parent_moving = !parent_known || (!root_parent && plan.moving[parent]);
        if (el.layout == 1 && el.sheet_cols > 0) {
            plan.moving[k] = plan.moving[k] || parent_moving;
            Plan_Crowded_Circle(e, el, parent_moving, plan.lo[k], plan.hi[k]);
            continue;
        }
        if (!Places_Itself(el)) {
            plan.moving[k] = parent_moving;
            if (!root_parent && parent_known && plan.off_canvas[parent]) {
                // It follows its parent's instance: where the parent's cell
                // is off the canvas, it is left out with it.
                plan.off_canvas[k] = true;
                plan.lo[k] = std::max(plan.lo[k], plan.lo[parent]);
                plan.hi[k] = std::max(plan.lo[k], std::min(plan.hi[k], plan.hi[parent]));
            }
            continue;
        }
        if (shifts || parent_moving || el.instances <= kCrowdedInstances ||
            !Drawn_At_Own_Cell(el)) {
            continue;
        }
        int32_t pcx = el.cell_w >> 1;
        int32_t pcy = el.cell_h >> 1;
        if (!root_parent) {
            pcx = e.UI_Key_C.element[parent].cx;
            pcy = e.UI_Key_C.element[parent].cy;
        }
        const Step_Range r = Grid_On_Canvas(e, el, pcx, pcy, count);
        plan.lo[k] = static_cast<int32_t>(r.first);
        plan.hi[k] = static_cast<int32_t>(r.last);
        plan.off_canvas[k] = true;
    }
}

// The elements of the list [base, end) still to be visited on some layer,
// in element order, and the next layer any of them is visited in.
struct Live_Elements {
    int32_t index[kUiKeyElements];
    int32_t count = 0;
    int32_t next_layer = INT32_MAX;

    Live_Elements(const Layer_Plan_STRUCT_H& plan, int32_t base, int32_t end) {
        for (int32_t k = base; k < end; ++k) {
            if (plan.hi[k] <= plan.lo[k]) continue;
            index[count++] = k;
            next_layer = std::min(next_layer, plan.lo[k]);
        }
    }
    // The elements visited on layer i (those whose layers [lo, hi) hold it),
    // dropping those whose last layer is past and finding the next layer.
    template <typename Visit>
    void Visit_Layer(const Layer_Plan_STRUCT_H& plan, int32_t i, Visit visit) {
        int32_t kept = 0;
        next_layer = INT32_MAX;
        for (int32_t j = 0; j < count; ++j) {
            const int32_t k = index[j];
            if (plan.hi[k] <= i) continue;
            index[kept++] = k;
            if (i >= plan.lo[k]) visit(k);
            if (plan.hi[k] > i + 1) next_layer = std::min(next_layer, std::max(plan.lo[k], i + 1));
        }
        count = kept;
    }
};

}  // namespace

// Every canvas whose steps are recorded has a row in the likeness tables.
static_assert(kMaxRecordedRows * 4 >= kCanvasSize);

YUV2_PAINT_STRUCT_H::YUV2_PAINT_STRUCT_H()
    : ARM_Mem(Make_Zeroed_Bytes(kCanvasSize)), Zip2_Temp(new uint8_t[kScratchSize]()) {}

YUV2_Plane Skin_Picture(Skin_State& e) {
    YUV2_STRUCT_H& y = e.yuv2;
    return {y.Zip_Temp.get() + kSkinHeaderSize, y.UI_OutPut_Width, y.picture_rows};
}

YUV2_Plane Canvas_Plane(Skin_State& e) {
    YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    return {p.ARM_Mem.get(), p.canvas_w, p.canvas_h};
}

void Draw_Cell(Skin_State& e, TRect_YUV2_STRUCT_H src, TRect_YUV2_STRUCT_H dst) {
    int64_t w = int64_t{dst.x1} - dst.x0;
    int64_t h = int64_t{dst.y1} - dst.y0;
    if (w <= 0 || h <= 0 || src.x1 <= src.x0 || src.y1 <= src.y0) return;
    const YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    if (!p.drawing || dst.x0 >= p.canvas_w || dst.y0 >= p.canvas_h) return;  // covered or off
    // Sheet pixels outside the skin picture count as transparent, so only the
    // part of the cell inside the picture is blitted, straight from it: the
    // same pixels as a copy through the cell scratch, without the copy.
    const YUV2_Plane picture = Skin_Picture(e);
    if (picture.pixels == nullptr || src.x0 >= picture.width || src.y0 >= picture.height) return;
    w = std::min<int64_t>(w, int64_t{picture.width} - src.x0);
    h = std::min<int64_t>(h, int64_t{picture.height} - src.y0);
    TRect_YUV2_STRUCT_H part = dst;
    part.x1 = static_cast<int32_t>(dst.x0 + w);
    part.y1 = static_cast<int32_t>(dst.y0 + h);
    Step_Cell(e, part, picture.pixels + (int64_t{src.y0} * picture.width + src.x0) * 2,
              picture.width);
}

void Draw_Sheet_Cell(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int64_t column, int64_t row,
                     int64_t cx, int64_t cy) {
    const int64_t w = el.cell_w;
    const int64_t h = el.cell_h;
    Draw_Cell(e,
              Rect_YUV2(Clamp_I32(el.sheet_x + column * w), Clamp_I32(el.sheet_y + row * h),
                        el.cell_w, el.cell_h),
              Rect_YUV2(Clamp_I32(cx - w / 2), Clamp_I32(cy - h / 2), el.cell_w, el.cell_h));
}

Step_Range Steps_Meeting_Span(int64_t start, int64_t pitch, int64_t size, int64_t count, int64_t lo,
                              int64_t hi) {
    if (count <= 0 || size <= 0) return {};
    int64_t first = 0;
    int64_t last = count;
    if (pitch == 0) {
        if (!(start + size > lo && start < hi)) last = 0;
    } else if (pitch > 0) {
        // start + k pitch + size > lo and start + k pitch < hi
        first = Floor_Div(lo - size - start, pitch) + 1;
        last = Ceil_Div(hi - start, pitch);
    } else {
        first = Floor_Div(hi - start, pitch) + 1;
        last = Ceil_Div(lo - size - start, pitch);
    }
    first = std::clamp<int64_t>(first, 0, count);
    last = std::clamp<int64_t>(last, first, count);
    return {first, last};
}

void Get_Cent(Skin_State& e, int32_t el_index, int32_t base, int32_t i) {
    UI_KEY_C_STRUCT_H* elp = UI_Key_At(e, el_index);
    if (elp == nullptr) return;
    UI_KEY_C_STRUCT_H& el = *elp;
    if (el.parent_ref.index == -1) {
        el.parent_cx = static_cast<int16_t>(el.cell_w >> 1);
        el.parent_cy = static_cast<int16_t>(el.cell_h >> 1);
        el.parent_ox = el.parent_oy = 0;
        el.off_x = el.off_y = 0;
    } else {
        Take_Parent_Place(el, UI_Key_At(e, int64_t{base} + el.parent_ref.index));
    }
    const int32_t pcx = int32_t{el.parent_cx} + el.off_x;
    const int32_t pcy = int32_t{el.parent_cy} + el.off_y;
    if (el.instances < 2) {
        el.cx = static_cast<int16_t>(pcx);
        el.cy = static_cast<int16_t>(pcy);
        return;
    }
    const int32_t C = el.grid_cols;
    if (C <= 0) return;
    const int32_t R = std::max(1, (el.instances + el.grid_offset + C - 1) / C);
    const int32_t col = el.orientation == 1 ? i / R : i % C;
    const int32_t row = el.orientation == 1 ? i % R : i / C;
    const int32_t w = el.cell_w;
    const int32_t h = el.cell_h;
    const int64_t x = int64_t{pcx} - ((int64_t{C} * w + int64_t{el.gap_x} * (C - 1)) >> 1) +
                      (w >> 1) + int64_t{col} * (w + el.gap_x);
    const int64_t y = int64_t{pcy} - ((int64_t{R} * h + int64_t{el.gap_y} * (R - 1)) >> 1) +
                      (h >> 1) + int64_t{row} * (h + el.gap_y);
    el.cx = static_cast<int16_t>(x);
    el.cy = static_cast<int16_t>(y);
}

void Paint_Key(Skin_State& e, int slot_index, int32_t off) {
    if (slot_index < 0 || slot_index >= kCtrlListSlots) return;
    const Add_YUV2_list_STRUCT_H& slot = e.yuv2.Ctrl_YUV2.list[slot_index];
    YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    if (slot.width <= 0 || slot.height <= 0 ||
        int64_t{slot.width} * slot.height * 2 + 4 > int64_t{kCanvasSize}) {
        return;
    }
    p.canvas_w = slot.width;
    p.canvas_h = slot.height;
    p.visits = 0;
    const YUV2_Plane picture = Skin_Picture(e);
    Steps_Begin(e, {slot_index, p.canvas_w, p.canvas_h, picture.pixels, picture.width,
                    picture.height, e.yuv2.pixels_generation});
    Compose_State st;
    const int32_t base = std::max(slot.base, 0);
    const int32_t end = std::min(slot.end, kUiKeyElements);
    Plan_Layers(e, slot.base, end);
    const Layer_Plan_STRUCT_H& plan = p.plan;
    // An element's layers lie below its own or its parent's instance count,
    // so every element in a layer's range is visited.
    Live_Elements live(plan, base, end);
    for (int32_t i = live.next_layer; i < slot.layers; i = live.next_layer) {
        int32_t sx = 0;
        int32_t sy = 0;
        // The root's last copy covers whatever earlier layers draw; their
        // keys still update their places, hover and slider state.
        p.drawing = base != slot.base || i >= plan.lo[base];
        live.Visit_Layer(plan, i, [&](int32_t el_index) {
            UI_KEY_C_STRUCT_H& el = e.UI_Key_C.element[el_index];
            ++p.visits;
            if (el_index == slot.base) {
                Copy_Root(e, el);
                return;
            }
            if (el.sheet_cols < 1) return;  // 0: never painted
            Get_Cent(e, el_index, slot.base, i);
            if (Paint_Special(e, el, el_index, slot.base, i, off, st)) return;
            Paint_Sprite(e, el, el_index, i, off, slot.name, sx, sy, st);
        });
    }
    p.drawing = true;
    if (st.highlight) Draw_Cell(e, st.highlight_src, st.highlight_dst);
    Steps_Finish(e);
    if (p.Zoom_KEY_Source.request == 1) {
        Draw_Magnifier(e);
        Steps_Forget(p.steps);
    }
    if (e.UI_Main_Doing.UI_Repaint_Req == 99) e.UI_Main_Doing.UI_Repaint_Req = 0;
}

void Paint_YUV2(Skin_State& e, int32_t force) {
    const UI_MAIN_DOING_STRUCT_H& d = e.UI_Main_Doing;
    const Mouse_MOV_Image_STRUCT_H& mov = e.yuv2_input.Mov;
    Bef_Mov_STRUCT_H& bef = e.yuv2_paint.Bef_Mov;
    const bool requested = bef.element == -2 && bef.instance == -2;
    const bool left_key = bef.element >= 0 && mov.element < 0;
    const bool moved = mov.element >= 0 && e.yuv2.Ctrl_YUV2.total > 0 &&
                       (bef.element != mov.element || bef.instance != mov.instance ||
                        bef.element == -1 || bef.instance == -1);
    if (!(d.UI_Repaint_Req == 1 || force == 1 || requested || left_key || moved)) return;
    bef.element = mov.element;
    bef.instance = mov.instance;
    for (int s = 0; s < kCtrlListSlots; ++s) {
        const Add_YUV2_list_STRUCT_H& slot = e.yuv2.Ctrl_YUV2.list[s];
        if (slot.active != 1) continue;
        if (!YUV2_Refresh_From_Disk(e)) return;  // keep the last picture
        Paint_Key(e, s, slot.kind_code == 770 ? d.A_Num : 0);
        if (std::strcmp(slot.name, kMainSkin) == 0)
            e.yuv2_paint.Zoom_KEY_Source.stride = slot.width;
        CPU_W_YUV(e, slot.height, slot.width);
        ++e.yuv2_paint.paints;
    }
}

void Refresh_YUV2(Skin_State& e, int32_t force) {
    e.yuv2_paint.Bef_Mov = {-2, -2};
    Paint_YUV2(e, force);
}

}  // namespace vistrel
