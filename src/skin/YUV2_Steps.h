// The drawing steps of a composition, kept from one repaint to the next: a
// repaint whose steps equal the last ones in some rows redraws and
// reconverts only the other rows. A panel repaint mostly changes one key (a
// hover, a pressed button, a clock digit), so most of the canvas and of its
// RGBA output is already what the repaint would write.
//
// The canvas is the painter's: whatever else writes it (the magnifier) says
// so with Steps_Forget, and the next composition draws everything again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "skin/YUV2_Rect.h"

namespace vistrel {

struct Skin_State;

// One step: the root copied whole onto the canvas from the picture
// rectangle `root_src`, or a sheet cell blitted into `rect` from `src`.
struct Draw_Step {
    TRect_YUV2_STRUCT_H rect;      // the canvas rectangle written
    TRect_YUV2_STRUCT_H root_src;  // root: the picture rectangle copied from
    const uint8_t* src = nullptr;  // cell: its first source pixel; root: null
    int64_t src_stride = 0;        // cell: source pixels a row
};

bool operator==(const Draw_Step& a, const Draw_Step& b);

// What a composition's steps draw from and onto: a change here redraws all.
struct Draw_Source {
    int32_t slot = -1;
    int32_t canvas_w = 0;
    int32_t canvas_h = 0;
    const uint8_t* picture = nullptr;
    int32_t picture_w = 0;
    int32_t picture_h = 0;
    uint64_t picture_generation = 0;
};

bool operator==(const Draw_Source& a, const Draw_Source& b);

// Canvas rows [first, end).
struct Row_Span {
    int32_t first = 0;
    int32_t end = 0;
};

constexpr size_t kMaxDrawSteps = 4096;
// Rows of the tallest canvas steps are recorded for: an even width of at
// least 2 pixels, 2 bytes each, in the painter's 2 MiB canvas.
constexpr size_t kMaxRecordedRows = 2097152 / 4;

// The root block a likeness table was worked out for.
struct Root_Key {
    Draw_Source source;
    TRect_YUV2_STRUCT_H root_src;
};

bool operator==(const Root_Key& a, const Root_Key& b);

struct YUV2_STEPS_STRUCT_H {
    YUV2_STEPS_STRUCT_H();

    std::vector<Draw_Step> last;  // the steps the canvas holds, when `canvas_holds_last`
    std::vector<Draw_Step> now;   // the composition being recorded
    Draw_Source last_source;
    Draw_Source now_source;
    bool canvas_holds_last = false;
    bool recording = false;  // steps are recorded, and drawn at Steps_Finish
    // Canvas rows changed since the last conversion, and whether the output
    // may differ anywhere else (nothing converted yet, a different output).
    Row_Span unconverted;
    bool convert_all = true;
    const uint8_t* out = nullptr;  // the output of the last conversion and its shape
    size_t out_capacity = 0;
    int32_t out_w = 0;
    int32_t out_h = 0;
    Rows_Written written;  // by the last conversion, for tools
    // Each row of the root block against the one above in the skin picture
    // (kept while the picture and the block stay), and each canvas row as
    // the last steps drew it: what the root says where no cell touches the
    // row or the one above, else unknown.
    std::unique_ptr<Row_Likeness[]> root_likeness;
    std::unique_ptr<Row_Likeness[]> canvas_likeness;
    // Each row of the root block's latest earlier twin (a row of the same
    // pixels), or -1; kept with root_likeness.
    std::unique_ptr<int32_t[]> root_earlier;
    Root_Key root_key;
    bool root_known = false;      // root_likeness holds root_key's block
    bool likeness_known = false;  // canvas_likeness holds the last steps' canvas
};

// Starts recording a composition drawn from `source`. Steps are drawn at
// once instead while not recording, when the canvas has an odd width (its
// root block does not keep to canvas rows) or after kMaxDrawSteps steps.
void Steps_Begin(Skin_State& e, const Draw_Source& source);
// The root copy: the canvas-sized block at `src` of the skin picture.
void Step_Root(Skin_State& e, TRect_YUV2_STRUCT_H src);
// A cell blit of `rect` from `src` (rows `src_stride` pixels apart).
void Step_Cell(Skin_State& e, TRect_YUV2_STRUCT_H rect, const uint8_t* src, int64_t src_stride);
// Draws the recorded steps in the rows where they differ from the last
// composition's, or in all rows when the canvas holds something else.
void Steps_Finish(Skin_State& e);
// Something other than the steps wrote the canvas.
void Steps_Forget(YUV2_STEPS_STRUCT_H& s);

// Converts the canvas into the output (CPU_W_YUV): only the rows changed
// since the last conversion into the same output, and their neighbours
// (an odd-width row's first and last pixel share a macropixel with them).
void Convert_Changed_Rows(Skin_State& e, int32_t height, int32_t width);

}  // namespace vistrel
