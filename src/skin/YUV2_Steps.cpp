#include "skin/YUV2_Steps.h"

#include <algorithm>
#include <cstring>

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

// Copies root block rows `rows` from the skin picture. An even-width
// canvas: the root block's rows are the canvas's rows.
void Copy_Root_Rows(Skin_State& e, const Draw_Step& root, Row_Span rows) {
    TRect_YUV2_STRUCT_H dst = root.rect;
    TRect_YUV2_STRUCT_H src = root.root_src;
    dst.y0 = rows.first;
    dst.y1 = rows.end;
    src.y0 += rows.first;
    CopyRect_YUV2(Canvas_Plane(e), dst, Skin_Picture(e), src, 1);
}

// The same where `likeness` tells the root block's rows equal to the one
// above: such a row is copied from the canvas row just written, at hand in
// the cache, instead of from the picture (most of which is sprite sheets,
// so its root rows are far apart and seldom cached).
void Copy_Root_Rows_Alike(Skin_State& e, const Draw_Step& root, Row_Span rows,
                          const Row_Likeness* likeness) {
    uint8_t* canvas = e.yuv2_paint.ARM_Mem.get();
    const size_t row_bytes = size_t(e.yuv2_paint.canvas_w) * 2;
    int32_t r = rows.first;
    while (r < rows.end) {
        int32_t from_picture = r + 1;
        while (from_picture < rows.end && likeness[from_picture] != Row_Likeness::same) {
            ++from_picture;
        }
        Copy_Root_Rows(e, root, {r, from_picture});
        for (r = from_picture; r < rows.end && likeness[r] == Row_Likeness::same;) ++r;
        Repeat_Row(canvas + size_t(from_picture - 1) * row_bytes, row_bytes,
                   size_t(r - from_picture));
    }
}

// Draws `step` in canvas rows `rows` only; `root_likeness`, when not null,
// is the likeness of the root block's rows.
void Draw_Rows(Skin_State& e, const Draw_Step& step, Row_Span rows,
               const Row_Likeness* root_likeness = nullptr) {
    if (step.src == nullptr) {
        if (root_likeness != nullptr) {
            Copy_Root_Rows_Alike(e, step, rows, root_likeness);
        } else {
            Copy_Root_Rows(e, step, rows);
        }
        return;
    }
    Blit_Transparent_Rows(Canvas_Plane(e), step.rect, step.src, step.src_stride, rows.first,
                          rows.end);
}

void Draw_All(Skin_State& e, const std::vector<Draw_Step>& steps) {
    const Row_Span all{0, e.yuv2_paint.canvas_h};
    for (const Draw_Step& step : steps) Draw_Rows(e, step, all);
}

// The distinct rows a root row is looked for among: the latest of each, as
// many as keeps the search short however tall the block.
constexpr int kTwinCandidates = 128;

// Each root row's latest earlier twin (-1: none known) among the rows
// wholly inside the picture (none unless `columns_inside`). A row like the
// one above has it for its twin; another is compared with the latest rows
// of the last kTwinCandidates distinct contents, so working the table out
// reads the block at most that many times over, once for each picture.
void Find_Root_Twins(const YUV2_Plane& picture, int64_t x, int64_t y0, int64_t w, int64_t rows,
                     const Row_Likeness* likeness, bool columns_inside, int32_t* earlier) {
    int32_t candidate[kTwinCandidates];
    int filled = 0;
    int oldest = 0;  // the next to give way once all are filled
    int at = -1;     // the candidate holding the row above, if inside
    const size_t bytes = size_t(w) * 2;
    for (int64_t r = 0; r < rows; ++r) {
        earlier[r] = -1;
        const int64_t y = y0 + r;
        if (!columns_inside || y < 0 || y >= picture.height) {
            at = -1;
            continue;
        }
        const uint8_t* row = picture.pixels + (y * picture.width + x) * 2;
        if (at >= 0 && likeness[r] == Row_Likeness::same) {
            earlier[r] = static_cast<int32_t>(r - 1);
            candidate[at] = static_cast<int32_t>(r);
            continue;
        }
        at = -1;
        for (int j = 0; j < filled && at < 0; ++j) {
            const uint8_t* other = picture.pixels + ((y0 + candidate[j]) * picture.width + x) * 2;
            if (std::memcmp(row, other, bytes) == 0) at = j;
        }
        if (at >= 0) {
            earlier[r] = candidate[at];
        } else if (filled < kTwinCandidates) {
            at = filled++;
        } else {
            at = oldest;
            oldest = (oldest + 1) % kTwinCandidates;
        }
        candidate[at] = static_cast<int32_t>(r);
    }
}

// The likeness of the root block's rows, worked out once for each picture
// and block: a row wholly inside the picture, as is the one above, is
// compared with it; rows reaching outside stay unknown.
const Row_Likeness* Root_Likeness(Skin_State& e, const Draw_Step& root) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    const Root_Key key{s.now_source, root.root_src};
    if (s.root_known && s.root_key == key) return s.root_likeness.get();
    const YUV2_Plane picture = Skin_Picture(e);
    const int64_t w = e.yuv2_paint.canvas_w;
    const int64_t x = root.root_src.x0;
    const bool columns_inside = picture.pixels != nullptr && x >= 0 && x + w <= picture.width;
    for (int64_t r = 0; r < e.yuv2_paint.canvas_h; ++r) {
        const int64_t y = int64_t{root.root_src.y0} + r;
        Row_Likeness known = Row_Likeness::unknown;
        if (r > 0 && columns_inside && y > 0 && y < picture.height) {
            const uint8_t* row = picture.pixels + (y * picture.width + x) * 2;
            const bool same =
                std::memcmp(row, row - int64_t{picture.width} * 2, size_t(w) * 2) == 0;
            known = same ? Row_Likeness::same : Row_Likeness::different;
        }
        s.root_likeness[r] = known;
    }
    Find_Root_Twins(picture, x, root.root_src.y0, w, e.yuv2_paint.canvas_h, s.root_likeness.get(),
                    columns_inside, s.root_earlier.get());
    s.root_key = key;
    s.root_known = true;
    return s.root_likeness.get();
}

// The likeness of the canvas rows as `steps` draw them: the root block's
// where it is drawn first and no other step touches the row or the one
// above, else unknown. Null when the steps do not start with the root.
const Row_Likeness* Canvas_Likeness(Skin_State& e, const std::vector<Draw_Step>& steps) {
    YUV2_STEPS_STRUCT_H& s = e.yuv2_paint.steps;
    const int32_t rows = e.yuv2_paint.canvas_h;
    if (steps.empty() || steps.front().src != nullptr) return nullptr;
    Row_Likeness* canvas = s.canvas_likeness.get();
    std::memcpy(canvas, Root_Likeness(e, steps.front()), size_t(rows));
    for (size_t i = 1; i < steps.size(); ++i) {
        const TRect_YUV2_STRUCT_H& r = steps[i].rect;
        const Row_Span touched = Clip({r.y0, r.y1 + 1}, rows);
        if (!Empty(touched)) {
            std::fill(canvas + touched.first, canvas + touched.end, Row_Likeness::unknown);
        }
    }
    return canvas;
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

bool operator==(const Root_Key& a, const Root_Key& b) {
    return a.source == b.source && Same_Rect(a.root_src, b.root_src);
}

YUV2_STEPS_STRUCT_H::YUV2_STEPS_STRUCT_H()
    : root_likeness(new Row_Likeness[kMaxRecordedRows]),
      canvas_likeness(new Row_Likeness[kMaxRecordedRows]),
      root_earlier(new int32_t[kMaxRecordedRows]) {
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
        // Steps equal in every row leave the canvas's likeness as it was.
        const Row_Likeness* likeness = Canvas_Likeness(e, s.now);
        s.likeness_known = likeness != nullptr;
        // The root likeness is the first step's, which it was worked out for.
        for (size_t i = 0; i < s.now.size(); ++i) {
            const bool root_first = i == 0 && likeness != nullptr;
            Draw_Rows(e, s.now[i], changed, root_first ? s.root_likeness.get() : nullptr);
        }
    }
    s.last.swap(s.now);
    s.last_source = s.now_source;
    s.canvas_holds_last = true;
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
        if (Empty(s.unconverted)) rows = {};
    }
    // The likeness holds for the canvas the last steps drew.
    const bool drawn_by_steps = s.canvas_holds_last && s.likeness_known &&
                                s.last_source.canvas_w == width && s.last_source.canvas_h == height;
    s.written = {};
    if (!Empty(rows)) {
        s.written =
            CPU_W_YUV_Rows(e.yuv2_paint.ARM_Mem.get(), height, width, out, capacity, rows.first,
                           rows.end, drawn_by_steps ? s.canvas_likeness.get() : nullptr,
                           drawn_by_steps ? s.root_earlier.get() : nullptr);
    }
    s.out = out;
    s.out_capacity = capacity;
    s.out_w = width;
    s.out_h = height;
    s.unconverted = {};
    s.convert_all = false;
}

}  // namespace vistrel
