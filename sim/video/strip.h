// The machine-readable strip along the bottom of every picture the simulated
// recorder sends: two rows of 32 black or white cells that carry the view,
// the frame's time stamp and its frame number, guarded by a CRC-8.
//
// Geometry is proportional to the picture (rows at 34/36 and 35/36 of its
// height, cell i spanning width x i / 32 to width x (i + 1) / 32), so the
// cells are 22 x 16 pixels at 704 x 576 and survive H.264 at ordinary
// quality. The reader samples the middle of each cell and thresholds its
// luma, so it reads the picture as the client composes it (RGB).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vistrel::sim {

struct Strip {
    uint8_t split_mode = 0;   // 0 single camera, 1 four-way, 2 nine-way, 3 sixteen-way
    uint8_t split_first = 0;  // first camera of a split page (0..15)
    uint8_t camera = 0;       // camera shown full screen (0..15); for split pages split_first
    uint32_t stamp = 0;       // time stamp of the frame
    uint8_t frame_no = 0;     // frame number within the second
    bool operator==(const Strip&) const = default;
};

constexpr int kStripCells = 64;

// The 64 cell values (true = white) that encode s.
void Strip_Bits(const Strip& s, bool bits[kStripCells]);

// Draws the strip into an 8-bit luma plane (and makes the chroma below it
// neutral) for a picture of width x height.
void Draw_Strip(const Strip& s, uint8_t* y, int y_stride, uint8_t* u, uint8_t* v, int uv_stride,
                int width, int height);

// Reads the strip of a picture of width x height given as 3-byte RGB pixels,
// rgb pointing at the picture's top-left pixel and rows stride_bytes apart
// (so a picture centred in a larger frame is read by pointing into it).
// False when the cells do not form a valid strip (magic or CRC wrong).
bool Read_Strip(const uint8_t* rgb, int stride_bytes, int width, int height, Strip* out);

// The same for a picture at (x, y) of a larger RGB frame.
bool Read_Strip_At(const uint8_t* frame_rgb, int frame_stride_bytes, int x, int y, int width,
                   int height, Strip* out);

// Reads the strip straight from a luma plane (the decoder's output).
bool Read_Strip_Luma(const uint8_t* y, int y_stride, int width, int height, Strip* out);

}  // namespace vistrel::sim
