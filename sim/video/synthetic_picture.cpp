#include "sim/video/synthetic_picture.h"

#include <cstdio>
#include <cstring>

#include "sim/video/glyphs.h"
#include "sim/video/live_video.h"
#include "sim/video/stamp_date.h"

namespace vistrel::sim {
namespace {

constexpr uint8_t kBlack = 16;
constexpr uint8_t kWhite = 235;
constexpr uint8_t kNeutral = 128;
// Pictures are at most 255 macroblocks wide.
constexpr int kMaxSceneWidth = 255 * 16;

// Chroma (U, V) of each camera's colour: sixteen hues around the colour
// circle at moderate saturation.
// clang-format off
constexpr uint8_t kCameraHue[16][2] = {
    {128, 168}, {113, 165}, {100, 156}, { 92, 143}, { 88, 128}, { 91, 113}, {100, 100}, {113,  91},
    {128,  88}, {143,  91}, {156, 100}, {165, 113}, {168, 128}, {165, 143}, {156, 156}, {143, 165},
};
// clang-format on

void Fill(const Picture_Rect& r, int x, int y, int w, int h, uint8_t luma, uint8_t u, uint8_t v) {
    // Clip to the rectangle, keeping chroma on whole 2 x 2 blocks.
    int x0 = x < r.x ? r.x : x, y0 = y < r.y0 ? r.y0 : y;
    int x1 = x + w > r.x + r.w ? r.x + r.w : x + w;
    int y1 = y + h > r.y0 + r.h ? r.y0 + r.h : y + h;
    x0 &= ~1;
    y0 &= ~1;
    x1 &= ~1;
    y1 &= ~1;
    if (x1 <= x0 || y1 <= y0) return;
    for (int row = y0; row < y1; ++row) {
        std::memset(r.y + static_cast<ptrdiff_t>(row) * r.y_stride + x0, luma,
                    static_cast<size_t>(x1 - x0));
    }
    for (int row = y0 / 2; row < y1 / 2; ++row) {
        const ptrdiff_t off = static_cast<ptrdiff_t>(row) * r.uv_stride + x0 / 2;
        std::memset(r.u + off, u, static_cast<size_t>((x1 - x0) / 2));
        std::memset(r.v + off, v, static_cast<size_t>((x1 - x0) / 2));
    }
}

// A position that runs from 0 to range and back, `step` pixels per frame.
int Bounce(uint64_t t, int step, int range) {
    if (range <= 0) return 0;
    const uint64_t period = 2 * static_cast<uint64_t>(range);
    const int p = static_cast<int>((t * static_cast<uint64_t>(step)) % period);
    return (p > range ? 2 * range - p : p) & ~1;
}

// A small deterministic hash of a pixel position, for the scene's texture.
uint32_t Grain(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// The still part of a camera's scene: a gradient in the camera's own colour
// with a fine grain (as a real camera's picture has), and a striped panel of
// fine detail in its lower right.
void Draw_Background(const Picture_Rect& r, int camera) {
    const uint8_t u = kCameraHue[camera & 15][0], v = kCameraHue[camera & 15][1];
    const int half = r.w / 2 > 0 ? r.w / 2 : 1;
    const int px0 = r.w * 3 / 5, px1 = r.w * 9 / 10, py0 = r.h * 3 / 5, py1 = r.h * 4 / 5;
    // The part of the level that depends on the column only: a triangle
    // wave across the picture, and the panel's stripes.
    int16_t wave[kMaxSceneWidth], stripes[kMaxSceneWidth];
    const int w = r.w < kMaxSceneWidth ? r.w : kMaxSceneWidth;
    for (int col = 0; col < w; ++col) {
        const int t = col % half < half / 2 ? col % half : half - col % half;
        wave[col] = static_cast<int16_t>(60 * t / half - 4);
        stripes[col] = static_cast<int16_t>(col < px0 || col >= px1 ? 0
                                            : (col / 2) % 2 == 0    ? 24
                                                                    : -24);
    }
    for (int row = 0; row < r.h; ++row) {
        uint8_t* line = r.y + static_cast<ptrdiff_t>(r.y0 + row) * r.y_stride + r.x;
        const int base = 40 + 90 * row / r.h;
        const bool panel = row >= py0 && row < py1;
        for (int col = 0; col < w; ++col) {
            const uint32_t g = Grain(static_cast<uint32_t>(col), static_cast<uint32_t>(row),
                                     static_cast<uint32_t>(camera));
            int luma = base + wave[col] + static_cast<int>(((g >> 24) * 9) >> 8);
            if (panel) luma += stripes[col];
            line[col] = static_cast<uint8_t>(luma < 16 ? 16 : luma > 235 ? 235 : luma);
        }
    }
    for (int row = r.y0 / 2; row < (r.y0 + r.h) / 2; ++row) {
        const ptrdiff_t off = static_cast<ptrdiff_t>(row) * r.uv_stride + r.x / 2;
        std::memset(r.u + off, u, static_cast<size_t>(r.w / 2));
        std::memset(r.v + off, v, static_cast<size_t>(r.w / 2));
    }
}

// A checkered box that moves across the scene with the frame counter.
void Draw_Mover(const Picture_Rect& r, int camera, uint64_t t) {
    const int bw = (r.w / 6) & ~1, bh = (r.h / 5) & ~1;
    const int step = r.w / 88 > 2 ? r.w / 88 : 2;
    // Kept 2 pixels off the left edge, where a split page draws its frame line.
    const int bx = r.x + 2 + Bounce(t + static_cast<uint64_t>(camera) * 37, step, r.w - bw - 2);
    const int by = r.y0 + r.h / 3 + Bounce(t, step / 2 > 1 ? step / 2 : 1, r.h / 3 - bh / 2);
    const int cell = bw / 6 > 2 ? (bw / 6) & ~1 : 2;
    const uint8_t u = static_cast<uint8_t>(256 - kCameraHue[camera & 15][0]);
    const uint8_t v = static_cast<uint8_t>(256 - kCameraHue[camera & 15][1]);
    for (int cy = 0; cy < bh; cy += cell) {
        for (int cx = 0; cx < bw; cx += cell) {
            const bool light = ((cx / cell) + (cy / cell)) % 2 == 0;
            const int w = cx + cell > bw ? bw - cx : cell, h = cy + cell > bh ? bh - cy : cell;
            Fill(r, bx + cx, by + cy, w, h, light ? 220 : 150, u, v);
        }
    }
}

// Text in white on a black plate, so it stays legible on any background.
void Draw_Label(const Picture_Rect& r, int x, int y, int scale, const char* text) {
    const int pad = scale;
    Fill(r, x - pad, y - pad, Text_Width(text, scale) + 2 * pad + 2,
         kGlyphHeight * scale + 2 * pad + 2, kBlack, kNeutral, kNeutral);
    const Luma_Target t{r.y, r.y_stride, r.x, r.y0, r.w, r.h};
    Draw_Text(t, x, y, scale, text, kWhite);
}

}  // namespace

int Split_Side(int split_mode) {
    switch (split_mode) {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
            return 4;
        default:
            return 1;
    }
}

void Split_Tile(int width, int height, int n, int index, int* x, int* y, int* w, int* h) {
    const int col = index % n, row = index / n;
    const int x0 = (width * col / n) & ~1, x1 = (width * (col + 1) / n) & ~1;
    const int y0 = (height * row / n) & ~1, y1 = (height * (row + 1) / n) & ~1;
    *x = x0;
    *y = y0;
    *w = x1 - x0;
    *h = y1 - y0;
}

void Render_Camera_Still(const Picture_Rect& r, int camera, bool present) {
    if (present) {
        Draw_Background(r, camera);
    } else {
        Fill(r, r.x, r.y0, r.w, r.h, kBlack, kNeutral, kNeutral);
    }
}

void Render_Camera_Motion(const Picture_Rect& r, int camera, bool present, uint32_t stamp,
                          uint32_t frame_no, int fps) {
    const int big = r.h / 72 > 2 ? r.h / 72 : 2;
    const int small = r.h / 144 > 1 ? r.h / 144 : 1;
    const int text_x = r.x + 2 * big, line2_y = r.y0 + 4 * big + kGlyphHeight * big;
    char text[32];
    std::snprintf(text, sizeof text, "CAM %d", camera + 1);
    if (!present) {
        Draw_Label(r, text_x, r.y0 + 2 * big, big, text);
        Draw_Label(r, text_x, line2_y, small, "NO VIDEO");
        return;
    }
    Draw_Mover(r, camera, uint64_t{stamp} * static_cast<uint64_t>(fps) + frame_no);
    Draw_Label(r, text_x, r.y0 + 2 * big, big, text);
    const Stamp_Date d = Stamp_To_Date(stamp);
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  d.hour, d.minute, d.second);
    Draw_Label(r, text_x, line2_y, small, text);
}

Strip View_Strip(int split_mode, int split_first, int channel, uint32_t stamp, uint32_t frame_no) {
    Strip s;
    s.split_mode = static_cast<uint8_t>(split_mode >= 0 && split_mode <= 3 ? split_mode : 0);
    s.split_first = static_cast<uint8_t>(s.split_mode == 0 ? 0 : split_first & 15);
    s.camera = static_cast<uint8_t>(s.split_mode == 0 ? channel & 15 : s.split_first);
    s.stamp = stamp;
    s.frame_no = static_cast<uint8_t>(frame_no);
    return s;
}

namespace {

// Calls f(rect, camera, present) for each camera picture of the view; false
// for the blank tiles of a split page that runs past camera 16.
template <typename F>
void For_Each_Camera(I420_Picture& pic, int channels, const Strip& s, F f) {
    const Picture_Rect whole{
        pic.y.data(), pic.u.data(), pic.v.data(), pic.width, pic.width / 2, 0, 0,
        pic.width,    pic.height};
    const int n = Split_Side(s.split_mode);
    if (n == 1) {
        f(whole, s.camera, s.camera < channels, false);
        return;
    }
    for (int i = 0; i < n * n; ++i) {
        Picture_Rect tile = whole;
        Split_Tile(pic.width, pic.height, n, i, &tile.x, &tile.y0, &tile.w, &tile.h);
        const int cam = s.split_first + i;
        f(tile, cam, cam < channels, true);
    }
}

}  // namespace

void Render_View_Still(I420_Picture& pic, int channels, int split_mode, int split_first,
                       int channel) {
    const Strip s = View_Strip(split_mode, split_first, channel, 0, 0);
    For_Each_Camera(pic, channels, s, [&](const Picture_Rect& r, int cam, bool present, bool tile) {
        if (cam < 16) {
            Render_Camera_Still(r, cam, present);
        } else {
            Fill(r, r.x, r.y0, r.w, r.h, kBlack, kNeutral, kNeutral);
        }
        if (tile) {  // a dark frame line on the tile's left and top edges
            Fill(r, r.x, r.y0, 2, r.h, kBlack, kNeutral, kNeutral);
            Fill(r, r.x, r.y0, r.w, 2, kBlack, kNeutral, kNeutral);
        }
    });
}

void Render_View_Motion(I420_Picture& pic, int channels, int split_mode, int split_first,
                        int channel, uint32_t stamp, uint32_t frame_no, int fps,
                        const Title_Images* titles) {
    const Strip s = View_Strip(split_mode, split_first, channel, stamp, frame_no);
    For_Each_Camera(pic, channels, s, [&](const Picture_Rect& r, int cam, bool present, bool) {
        if (cam >= 16) return;
        Render_Camera_Motion(r, cam, present, stamp, frame_no, fps);
        // The size class of a layout is its split mode.
        if (present && titles != nullptr && *titles)
            Draw_Title(r, pic.height, s.split_mode, (*titles)(s.split_mode, cam));
    });
    Draw_Strip(s, pic.y.data(), pic.width, pic.u.data(), pic.v.data(), pic.width / 2, pic.width,
               pic.height);
}

void Render_View(I420_Picture& pic, int channels, int split_mode, int split_first, int channel,
                 uint32_t stamp, uint32_t frame_no, int fps, const Title_Images* titles) {
    Render_View_Still(pic, channels, split_mode, split_first, channel);
    Render_View_Motion(pic, channels, split_mode, split_first, channel, stamp, frame_no, fps,
                       titles);
}

}  // namespace vistrel::sim
