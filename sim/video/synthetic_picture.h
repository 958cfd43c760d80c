// The synthetic pictures of the simulated recorder's cameras. Every picture
// is a pure function of (camera, time stamp, frame number), so a test can
// render the very picture the recorder encoded.
#pragma once

#include <cstdint>

#include "sim/video/strip.h"
#include "sim/video/title_overlay.h"

namespace vistrel::sim {

struct I420_Picture;

// Planes of a picture and the rectangle to draw in (x, y, w and h even).
struct Picture_Rect {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int y_stride, uv_stride;
    int x, y0, w, h;
};

// One camera's scene in the rectangle, in two layers. The still layer: a
// gradient in the camera's own colour with a fine grain and a striped panel
// (black for a camera beyond the recorder's count, present = false). The
// moving layer: a box that moves with the frame counter, the camera's
// number ("CAM 1" .. "CAM 16") and the date-time clock (for an absent camera
// its number and "NO VIDEO").
void Render_Camera_Still(const Picture_Rect& r, int camera, bool present);
void Render_Camera_Motion(const Picture_Rect& r, int camera, bool present, uint32_t stamp,
                          uint32_t frame_no, int fps);

// The two layers of a whole view (Render_View draws both): the still layer
// changes only with the view, so a stream renders it once per view. The
// motion layer carries each present camera's title (when `titles` gives
// one) over the scene and under the strip.
void Render_View_Still(I420_Picture& pic, int channels, int split_mode, int split_first,
                       int channel);
void Render_View_Motion(I420_Picture& pic, int channels, int split_mode, int split_first,
                        int channel, uint32_t stamp, uint32_t frame_no, int fps,
                        const Title_Images* titles = nullptr);

// Where tile `index` of an n x n split page lies in a width x height picture
// (edges on even pixels, so 4:2:0 chroma never straddles two tiles).
void Split_Tile(int width, int height, int n, int index, int* x, int* y, int* w, int* h);

// Tiles per side of a split mode: 1 (single), 2, 3 or 4.
int Split_Side(int split_mode);

// The strip a view's picture carries (split_mode 0..3; out-of-range values
// are brought into range the same way Render_View does).
Strip View_Strip(int split_mode, int split_first, int channel, uint32_t stamp, uint32_t frame_no);

}  // namespace vistrel::sim
