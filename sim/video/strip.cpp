/*
 * Stores a view, time stamp and frame number as 64 black or white cells in the picture, and
 * recovers them from pixels. Drawing packs the fields into eight bytes and paints one cell per
 * bit; reading averages each cell back to a bit and accepts the bytes only if marker and checksum
 * match. Both directions take cell positions from Cell, so the geometry cannot drift apart. The
 * public readers differ only in how they obtain luma.
 */
#include "sim/video/strip.h"

#include <cstring>

namespace vistrel::sim {
namespace {

constexpr int kCellsPerRow = 32;
constexpr uint32_t kMagic = 0x2D;  // 101101: six bits that open every strip
constexpr uint8_t kCellWhite = 235;
constexpr uint8_t kCellBlack = 16;

// CRC-8 (polynomial x^8 + x^2 + x + 1) over the strip's first seven bytes.
uint8_t Crc8(const uint8_t* p, int n) {
    uint8_t crc = 0;
    for (int i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// From the top bit down: 6 bits of magic, 2 split_mode, 4 split_first, 4 camera, 32 stamp, 8
// frame_no, 8 CRC. Split mode 1 makes the first byte 0xB4 + 1 = 0xB5. Oversized values are masked
// so that they cannot spill into a neighbouring field. Unpack must mirror any change.
void Pack(const Strip& s, uint8_t bytes[8]) {
    const uint64_t head = uint64_t{kMagic} << 58 | uint64_t{s.split_mode & 3u} << 56 |
                          uint64_t{s.split_first & 15u} << 52 | uint64_t{s.camera & 15u} << 48 |
                          uint64_t{s.stamp} << 16 | uint64_t{s.frame_no} << 8;
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(head >> (56 - 8 * i));
    bytes[7] = Crc8(bytes, 7);
}

bool Unpack(const uint8_t bytes[8], Strip* out) {
    // The magic is needed beside the CRC: an all-black area reads as eight zero bytes, whose CRC
    // of 0 would match. On failure *out is left untouched.
    if ((bytes[0] >> 2) != kMagic || Crc8(bytes, 7) != bytes[7]) return false;
    Strip s;
    s.split_mode = bytes[0] & 3u;
    s.split_first = bytes[1] >> 4;
    s.camera = bytes[1] & 15u;
    s.stamp =
        uint32_t{bytes[2]} << 24 | uint32_t{bytes[3]} << 16 | uint32_t{bytes[4]} << 8 | bytes[5];
    s.frame_no = bytes[6];
    *out = s;
    return true;
}

// Cell (row, i) of a width x height picture: [x0, x1) x [y0, y1).
void Cell(int width, int height, int row, int i, int* x0, int* x1, int* y0, int* y1) {
    *x0 = width * i / kCellsPerRow;
    *x1 = width * (i + 1) / kCellsPerRow;
    *y0 = height * (34 + row) / 36;
    *y1 = height * (35 + row) / 36;
}

// Reads the 64 cells through `luma_at` (mean over the middle half of each
// cell, thresholded at mid-grey) and decodes them.
template <typename LumaAt>
bool Read_Cells(int width, int height, LumaAt luma_at, Strip* out) {
    // Below 64 x 72 pixels a cell would be less than two pixels wide or high.
    if (width < kCellsPerRow * 2 || height < 36 * 2) return false;
    uint8_t bytes[8] = {};
    for (int bit = 0; bit < kStripCells; ++bit) {
        int x0, x1, y0, y1;
        Cell(width, height, bit / kCellsPerRow, bit % kCellsPerRow, &x0, &x1, &y0, &y1);
        // Skips a quarter on each side, where compression blurs neighbouring cells together. A 22
        // x 16 cell has margins of 5 and 4, so 12 x 8 pixels are averaged; cells under four pixels
        // are read whole.
        const int qx = (x1 - x0) / 4, qy = (y1 - y0) / 4;
        uint32_t sum = 0, count = 0;
        for (int y = y0 + qy; y < y1 - qy; ++y) {
            for (int x = x0 + qx; x < x1 - qx; ++x) {
                sum += luma_at(x, y);
                ++count;
            }
        }
        if (count > 0 && sum / count >= 128)
            bytes[bit / 8] |= static_cast<uint8_t>(0x80 >> (bit % 8));
    }
    return Unpack(bytes, out);
}

}  // namespace

void Strip_Bits(const Strip& s, bool bits[kStripCells]) {
    uint8_t bytes[8];
    Pack(s, bytes);
    // Cell 0 is the top bit of byte 0, the same order in which Read_Cells sets its bits.
    for (int i = 0; i < kStripCells; ++i) bits[i] = (bytes[i / 8] >> (7 - i % 8)) & 1u;
}

// Overwrites what the planes hold there, so it has to come after all other drawing.
void Draw_Strip(const Strip& s, uint8_t* y, int y_stride, uint8_t* u, uint8_t* v, int uv_stride,
                int width, int height) {
    bool bits[kStripCells];
    Strip_Bits(s, bits);
    for (int bit = 0; bit < kStripCells; ++bit) {
        int x0, x1, y0, y1;
        Cell(width, height, bit / kCellsPerRow, bit % kCellsPerRow, &x0, &x1, &y0, &y1);
        const uint8_t luma = bits[bit] ? kCellWhite : kCellBlack;
        for (int row = y0; row < y1; ++row) {
            std::memset(y + static_cast<ptrdiff_t>(row) * y_stride + x0, luma,
                        static_cast<size_t>(x1 - x0));
        }
    }
    // Neutral chroma under the whole strip, so its cells are pure grey levels.
    for (int row = height * 34 / 36 / 2; row < (height + 1) / 2; ++row) {
        // Chroma rows cover two luma rows each: at height 576 the strip starts at luma row 544, so
        // rows 272 to 287 are cleared.
        std::memset(u + static_cast<ptrdiff_t>(row) * uv_stride, 128,
                    static_cast<size_t>(width / 2));
        std::memset(v + static_cast<ptrdiff_t>(row) * uv_stride, 128,
                    static_cast<size_t>(width / 2));
    }
}

bool Read_Strip(const uint8_t* rgb, int stride_bytes, int width, int height, Strip* out) {
    auto luma_at = [&](int x, int y) -> uint32_t {
        const uint8_t* p = rgb + static_cast<ptrdiff_t>(y) * stride_bytes + 3 * x;
        // The weights add up to 256, so a grey pixel keeps its exact level after the shift.
        return (77u * p[0] + 150u * p[1] + 29u * p[2]) >> 8;
    };
    return Read_Cells(width, height, luma_at, out);
}

bool Read_Strip_At(const uint8_t* frame_rgb, int frame_stride_bytes, int x, int y, int width,
                   int height, Strip* out) {
    // Only negative positions are caught; the caller must ensure that the picture ends inside the
    // frame.
    if (x < 0 || y < 0) return false;
    return Read_Strip(frame_rgb + static_cast<ptrdiff_t>(y) * frame_stride_bytes + 3 * x,
                      frame_stride_bytes, width, height, out);
}

// No range conversion is needed: the drawn levels 16 and 235 lie well to either side of the
// threshold of 128.
bool Read_Strip_Luma(const uint8_t* y, int y_stride, int width, int height, Strip* out) {
    auto luma_at = [&](int x, int row) -> uint32_t {
        return y[static_cast<ptrdiff_t>(row) * y_stride + x];
    };
    return Read_Cells(width, height, luma_at, out);
}

}  // namespace vistrel::sim
