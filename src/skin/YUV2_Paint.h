// The panel painter: composes the element table on the canvas from the skin
// picture, as the bound variables say, and converts the canvas to RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/zeroed_buffer.h"
#include "skin/UI_Key_C.h"
#include "skin/YUV2_Rect.h"
#include "skin/YUV2_Steps.h"

namespace vistrel {

struct Skin_State;
struct UI_KEY_C_STRUCT_H;

constexpr size_t kCanvasSize = 2097152;  // ARM_Mem
constexpr size_t kScratchSize = 196608;  // Zip2_Temp: one sprite cell
constexpr int32_t kRaiseOffset = -4;     // a hovered 8010 key is drawn 4 pixels higher

// Element and instance under the pointer at the last repaint; (-2, -2) asks
// for a repaint, (-1, -1) means no element.
struct Bef_Mov_STRUCT_H {
    int32_t element = -1;
    int32_t instance = -1;
};

struct Zoom_KEY_Source_STRUCT_H {
    int32_t request = 0;  // 1 = draw the magnifier after this composition
    int32_t stride = 0;   // canvas width in pixels, recorded after each paint
    int16_t w = 0;        // size of the magnified key
    int16_t h = 0;
    TRect_YUV2_STRUCT_H source;  // on the canvas
};

// The layers [lo, hi) in which each element of the list being composed is
// visited. An element is visited for every instance below its own or its
// parent's instance count, except that a grid of more instances than any
// variable has entries skips the instances whose cells lie wholly outside the
// canvas (and its labels skip them with it), and a root repeated on several
// layers is copied only on the last, which covers everything before it. A
// crowded circle skips the instances whose sheet cells lie below the skin
// picture, or, when every instance draws the same cell at the same place,
// draws only the last.
struct Layer_Plan_STRUCT_H {
    int32_t lo[kUiKeyElements] = {};
    int32_t hi[kUiKeyElements] = {};
    bool moving[kUiKeyElements] = {};      // its centre changes from layer to layer
    bool off_canvas[kUiKeyElements] = {};  // skips instances placed off the canvas
};

// The painter's buffers, allocated once with the engine, and its lasting state.
struct YUV2_PAINT_STRUCT_H {
    YUV2_PAINT_STRUCT_H();

    // The canvas, root width × 2 bytes a row; untouched beyond what is painted.
    Zeroed_Bytes ARM_Mem;
    std::unique_ptr<uint8_t[]> Zip2_Temp;  // the cell scratch
    Bef_Mov_STRUCT_H Bef_Mov;
    Zoom_KEY_Source_STRUCT_H Zoom_KEY_Source;
    int32_t Dont_Paint_UI_EN = 0;  // magnifier mode: hover highlights give way
    int32_t canvas_w = 0;          // root size of the list being composed
    int32_t canvas_h = 0;
    int32_t paints = 0;   // compositions run, for tests and tools
    int64_t visits = 0;   // element visits of the last composition
    bool drawing = true;  // false on layers that a later root copy covers
    Layer_Plan_STRUCT_H plan;
    YUV2_STEPS_STRUCT_H steps;  // the last composition's drawing steps
};

// Repaints the active control lists when something visible may have changed;
// force = 1 repaints unconditionally.
void Paint_YUV2(Skin_State& e, int32_t force);
// Requests a repaint and paints.
void Refresh_YUV2(Skin_State& e, int32_t force);
// Composes control list `slot` on the canvas; `offset` is added to array indices.
void Paint_Key(Skin_State& e, int slot, int32_t offset);
// Places element `el` for instance `i` from its parent's current centre.
void Get_Cent(Skin_State& e, int32_t el, int32_t base, int32_t i);

// The steps k in [0, count) at which the span [start + k × pitch, + size)
// meets the open interval (lo, hi), as the half-open range [first, last).
struct Step_Range {
    int64_t first = 0;
    int64_t last = 0;
};
Step_Range Steps_Meeting_Span(int64_t start, int64_t pitch, int64_t size, int64_t count, int64_t lo,
                              int64_t hi);

// What the special painters share with the compositor.
YUV2_Plane Skin_Picture(Skin_State& e);
YUV2_Plane Canvas_Plane(Skin_State& e);
// Blits sheet cell source `src` at `dst`: a drawing step (skin/YUV2_Steps.h).
void Draw_Cell(Skin_State& e, TRect_YUV2_STRUCT_H src, TRect_YUV2_STRUCT_H dst);
// Draws cell (column, row) of `el`'s sheet centred at (cx, cy).
void Draw_Sheet_Cell(Skin_State& e, const UI_KEY_C_STRUCT_H& el, int64_t column, int64_t row,
                     int64_t cx, int64_t cy);

}  // namespace vistrel
