/*
 * Records a composition as a list of steps, compares it with the previous list and touches only
 * the canvas rows where the two may differ. Steps_Begin opens the list, Step_Root and Step_Cell
 * add to it, and Steps_Finish draws it and adds the rows drawn to `unconverted`.
 * Convert_Changed_Rows later turns those rows into output pixels and empties the span. While not
 * recording, steps reach the canvas as they arrive, and the next comparison and conversion cover
 * everything.
 */
#include "skin/YUV2_Steps.h"

#include <algorithm>

#include "skin/YUV2_Paint.h"
#include "skin/skin_state.h"

namespace vistrel {

namespace {

bool Same_Rect(const TRect_YUV2_STRUCT_H& a, const TRect_YUV2_STRUCT_H& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool Empty(Row_Span s) {
    return s.first >= s.end;
}

// One span covering both, gaps included: [10, 20) and [50, 60) give [10, 60). An empty span is
// dropped first, since a default {0, 0} would pull the result up to row 0.
Row_Span Join(Row_Span a, Row_Span b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {std::min(a.first, b.first), std::max(a.end, b.end)};
}

Row_Span Clip(Row_Span s, int32_t rows) {
    return {std::max(s.first, 0), std::min(s.end, rows)};
}

// Draws `step` in canvas rows `rows` only.
void Draw_Rows(Skin_State& e, const Draw_Step& step, Row_Span rows) {
    const YUV2_Plane canvas = Canvas_Plane(e);
    if (step.src == nullptr) {
        // An even-width canvas: the root block's rows are the canvas's rows.
        TRect_YUV2_STRUCT_H dst = step.rect;
        TRect_YUV2_STRUCT_H src = step.root_src;
        dst.y0 = rows.first;
        dst.y1 = rows.end;
        // CopyRect_YUV2 takes only the top-left corner of `src`, so moving y0 is enough: for rows
        // [20, 30), source row y0 + 20 lands on canvas row 20.
        src.y0 += rows.first;
        CopyRect_YUV2(canvas, dst, Skin_Picture(e), src, 1);
        return;
    }
    Blit_Transparent_Rows(canvas, step.rect, step.src, step.src_stride, rows.first, rows.end);
}

void Draw_All(Skin_State& e, const std::vector<Draw_Step>& steps) {
    const Row_Span all{0, e.yuv2_paint.canvas_h};
    for (const Draw_Step& step : steps) Draw_Rows(e, step, all);
}

// The rows where `now` may draw differently from `last`. Past the steps the
// two begin with and end with alike, each remaining step of either may have
// drawn differently; everywhere else the same steps drew in the same order.
Row_Span Changed_Rows(const YUV2_STEPS_STRUCT_H& s, int32_t canvas_h) {
    if (!s.canvas_holds_last || !(s.last_source == s.now_source)) return {0, canvas_h};
    const std::vector<Draw_Step>& a = s.last;
    const std::vector<Draw_Step>& b = s.now;
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    // Subtracting `head` keeps a step from being counted at both ends: with last = A A and now =
    // A, head is 1 and tail stays 0, leaving the second A as the difference.
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) {
        ++tail;
    }
    Row_Span changed;
    // Both lists count: rows a step has left need redrawing as much as rows it now covers.
    for (const std::vector<Draw_Step>* steps : {&a, &b}) {
        for (size_t i = head; i + tail < steps->size(); ++i) {
            const TRect_YUV2_STRUCT_H& r = (*steps)[i].rect;
            changed = Join(changed, {r.y0, r.y1});
        }
    }
    return Clip(changed, canvas_h);
}

// Drawing at once: the canvas no longer holds any recorded steps.
void Draw_Now(Skin_State& e, const Draw_Step& step) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    Steps_Forget(s);
    Draw_Rows(e, step, {0, e.yuv2_paint.canvas_h});
}

void Add_Step(Skin_State& e, const Draw_Step& step) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    if (s.recording && s.now.size() == kMaxDrawSteps) {
        // Too many to keep: what is recorded is drawn, the rest at once.
        Draw_All(e, s.now);
        // Steps_Finish returns at once after this, so the steps just drawn are not drawn again.
        s.recording = false;
    }
    if (!s.recording) {
        Draw_Now(e, step);
        return;
    }
    s.now.push_back(step);
}

}  // namespace

// `src` is compared by address. Pixels changed in place show only through the picture_generation
// of Draw_Source.
bool operator==(const Draw_Step& a, const Draw_Step& b) {
    return Same_Rect(a.rect, b.rect) && Same_Rect(a.root_src, b.root_src) && a.src == b.src &&
           a.src_stride == b.src_stride;
}

bool operator==(const Draw_Source& a, const Draw_Source& b) {
    return a.slot == b.slot && a.canvas_w == b.canvas_w && a.canvas_h == b.canvas_h &&
           a.picture == b.picture && a.picture_w == b.picture_w && a.picture_h == b.picture_h &&
           a.picture_generation == b.picture_generation;
}

YUV2_STEPS_STRUCT_H::YUV2_STEPS_STRUCT_H() {
    last.reserve(kMaxDrawSteps);
    now.reserve(kMaxDrawSteps);
}

void Steps_Begin(Skin_State& e, const Draw_Source& source) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    s.now.clear();
    s.now_source = source;
    // Rect_YUV2 rounds an odd width down, so a 101-pixel canvas gets a root block packed 100 to a
    // row, which drifts off the canvas's rows.
    s.recording = source.canvas_w > 0 && (source.canvas_w & 1) == 0;
    if (!s.recording) Steps_Forget(s);
}

void Step_Root(Skin_State& e, TRect_YUV2_STRUCT_H src) {
    Draw_Step step;
    step.rect = Rect_YUV2(0, 0, e.yuv2_paint.canvas_w, e.yuv2_paint.canvas_h);
    step.root_src = src;
    Add_Step(e, step);
}

void Step_Cell(Skin_State& e, TRect_YUV2_STRUCT_H rect, const uint8_t* src, int64_t src_stride) {
    Draw_Step step;
    step.rect = rect;
    // Read only when the step is drawn, so the pixels must stay valid until Steps_Finish.
    step.src = src;
    step.src_stride = src_stride;
    Add_Step(e, step);
}

void Steps_Finish(Skin_State& e) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    if (!s.recording) return;
    s.recording = false;
    const Row_Span changed = Changed_Rows(s, e.yuv2_paint.canvas_h);
    if (!Empty(changed)) {
        for (const Draw_Step& step : s.now) Draw_Rows(e, step, changed);
    }
    s.last.swap(s.now);
    s.last_source = s.now_source;
    s.canvas_holds_last = true;
    // Joined rather than assigned, because several compositions may finish before one conversion.
    s.unconverted = Join(s.unconverted, changed);
}

void Steps_Forget(YUV2_STEPS_STRUCT_H& s) {
    s.canvas_holds_last = false;
    s.convert_all = true;
}

void Convert_Changed_Rows(Skin_State& e, int32_t height, int32_t width) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    uint8_t* out = e.YUV_ptr;
    const size_t capacity = out != nullptr ? e.window.Panel_Pixels_Size() : 0;
    if (out == nullptr || capacity == 0) {
        s.convert_all = true;
        return;
    }
    const bool same_output = !s.convert_all && s.out == out && s.out_capacity == capacity &&
                             s.out_w == width && s.out_h == height;
    Row_Span rows{0, height};
    if (same_output) {
        rows = Clip({s.unconverted.first - 1, s.unconverted.end + 1}, height);
        // Without this, the widened empty span {-1, 1} would clip to {0, 1} and convert row 0 for
        // nothing.
        if (Empty(s.unconverted)) rows = {};
    }
    if (!Empty(rows)) {
        CPU_W_YUV_Rows(e.yuv2_paint.ARM_Mem.get(), height, width, out, capacity, rows.first,
                       rows.end);
    }
    s.out = out;
    s.out_capacity = capacity;
    s.out_w = width;
    s.out_h = height;
    s.unconverted = {};
    s.convert_all = false;
}

}  // namespace vistrel
