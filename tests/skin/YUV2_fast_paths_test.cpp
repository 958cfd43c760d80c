// The painter's vector paths against the pixel-by-pixel definitions: the
// canvas-to-RGBA conversion and the transparent blit, over every width and
// edge where a vector step can start, stop or be cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/bytes.h"
#include "skin/YUV2_RGBA.h"
#include "skin/YUV2_Rect.h"
#include "skin_fixture.h"

namespace vistrel {
namespace {

using testing::Defined_Pixel;

constexpr uint16_t kTransparent = 0xFFFF;

// Units that reach every branch: transparent halves, every fade level (the
// two low bits of U), the clamps at both ends, and plain values.
std::vector<uint8_t> Random_Units(size_t units, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(units * 2);
    for (size_t i = 0; i < units; ++i) {
        uint16_t unit = static_cast<uint16_t>(rng());
        switch (rng() % 6) {
            case 0:
                unit = kTransparent;
                break;
            case 1:
                unit = static_cast<uint16_t>(unit | 0xFC00);
                break;  // chroma near 255
            case 2:
                unit = static_cast<uint16_t>(unit & 0x03FF);
                break;  // chroma near 0
            case 3:
                unit = static_cast<uint16_t>(0x8000 | (unit & 0xFF));
                break;  // no fade
            default:
                break;
        }
        put_u16le(bytes.data() + i * 2, unit);
    }
    return bytes;
}

// Random macropixels, or, with a period, stretches of them repeating every
// `period` macropixels, as flat panels give: vector steps equal to the one
// before (whose output is copied) then come at every offset.
std::vector<uint8_t> Macropixels(size_t pairs, size_t period) {
    std::vector<uint8_t> m = Random_Units(pairs * 2, static_cast<uint32_t>(pairs * 7 + period));
    if (period == 0) return m;
    for (size_t i = period; i < pairs; ++i) {
        if ((i / 13) % 3 != 1) std::memcpy(m.data() + i * 4, m.data() + (i - period) * 4, 4);
    }
    return m;
}

TEST(SkinConversion, VectorAndScalarMacropixelPathsGiveTheDefinedPixels) {
    for (size_t pairs = 0; pairs <= 41; ++pairs) {
        for (const size_t period : {0, 1, 4, 8}) {
            const std::vector<uint8_t> m = Macropixels(pairs, period);
            for (const bool swapped : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << pairs << " pairs, period " << period << ", swapped " << swapped);
                // One guard pixel past the end shows nothing is written there.
                std::vector<uint8_t> fast(pairs * 8 + 4, 0xEE);
                std::vector<uint8_t> scalar(pairs * 8 + 4, 0xEE);
                Macropixels_To_RGBA(m.data(), pairs, fast.data(), swapped);
                Macropixels_To_RGBA_Scalar(m.data(), pairs, scalar.data(), swapped);
                ASSERT_EQ(fast, scalar);
                EXPECT_EQ(get_u32le(fast.data() + pairs * 8), 0xEEEEEEEEu);
                for (size_t i = 0; i < pairs * 2; ++i) {
                    const bool odd = (i & 1) != swapped;
                    ASSERT_EQ(get_u32le(fast.data() + i * 4),
                              Defined_Pixel(m.data() + (i / 2) * 4, odd))
                        << "pixel " << i;
                }
            }
        }
    }
}

// A canvas with flat rows, rows equal to the one above and random rows, so
// that both the copies and the conversions are taken.
std::vector<uint8_t> Random_Canvas(int w, int h, uint32_t seed) {
    std::vector<uint8_t> canvas = Random_Units(size_t(w) * h + 1, seed);
    for (int r = 1; r < h; r += 3) {
        std::memcpy(canvas.data() + size_t(r) * w * 2, canvas.data() + size_t(r - 1) * w * 2,
                    size_t(w) * 2);
    }
    return canvas;
}

TEST(SkinConversion, EveryWidthConvertsPixelByPixelAsDefined) {
    for (int w = 1; w <= 37; ++w) {
        for (int h = 1; h <= 5; ++h) {
            SCOPED_TRACE(::testing::Message() << w << " x " << h);
            const std::vector<uint8_t> canvas = Random_Canvas(w, h, uint32_t(w * 8 + h));
            std::vector<uint8_t> out(size_t(w) * h * 4);
            CPU_W_YUV_Into(canvas.data(), h, w, out.data(), out.size());
            for (int r = 0; r < h; ++r) {
                for (int c = 0; c < w; ++c) {
                    const size_t pixel = size_t(r) * w + c;
                    // The macropixel of pixel index r × width + c; its half by c.
                    ASSERT_EQ(get_u32le(out.data() + pixel * 4),
                              Defined_Pixel(canvas.data() + (pixel / 2) * 4, (c & 1) != 0))
                        << "row " << r << " column " << c;
                }
            }
        }
    }
}

TEST(SkinConversion, ARowRangeWritesThoseRowsOnly) {
    constexpr int w = 21, h = 6;
    const std::vector<uint8_t> canvas = Random_Canvas(w, h, 7);
    std::vector<uint8_t> whole(size_t(w) * h * 4);
    CPU_W_YUV_Into(canvas.data(), h, w, whole.data(), whole.size());
    std::vector<uint8_t> part(whole.size(), 0xEE);
    CPU_W_YUV_Rows(canvas.data(), h, w, part.data(), part.size(), 2, 5);
    for (int r = 0; r < h; ++r) {
        const size_t at = size_t(r) * w * 4;
        if (r >= 2 && r < 5) {
            EXPECT_EQ(std::memcmp(part.data() + at, whole.data() + at, size_t(w) * 4), 0) << r;
        } else {
            EXPECT_EQ(part[at], 0xEE) << r;
        }
    }
}

// Rows 1 and 4 equal the row above: on an even width their output is repeated,
// on an odd width every row starts elsewhere in its macropixels and is converted.
TEST(SkinConversion, ItSaysHowEachRowWasWritten) {
    struct Case {
        int w, first, end;
        int converted, repeated;
    } const cases[] = {{20, 0, 6, 4, 2}, {20, 2, 5, 2, 1}, {20, 1, 2, 0, 1}, {21, 0, 6, 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " wide, rows " << c.first << " to " << c.end);
        const std::vector<uint8_t> canvas = Random_Canvas(c.w, 6, 3);
        std::vector<uint8_t> out(size_t(c.w) * 6 * 4);
        const Rows_Written written =
            CPU_W_YUV_Rows(canvas.data(), 6, c.w, out.data(), out.size(), c.first, c.end);
        EXPECT_EQ(written.converted, c.converted);
        EXPECT_EQ(written.repeated, c.repeated);
        EXPECT_EQ(written.copied, 0);
    }
}

// Short runs, a run of rows far past the largest block copied at once, and
// rows of odd and of large sizes: every copy is the row, and nothing after
// the last is written.
TEST(SkinRect, RepeatedRowsCopyTheRowAndStopAfterTheLastCopy) {
    struct Case {
        size_t row_bytes, copies;
    } const cases[] = {{4, 0}, {4, 1}, {6, 7}, {1296, 3}, {1296, 639}, {648, 300}, {40000, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.row_bytes << " bytes x " << c.copies);
        const std::vector<uint8_t> row = Random_Units(c.row_bytes / 2 + 1, 11);
        std::vector<uint8_t> buffer((c.copies + 2) * c.row_bytes, 0xEE);
        std::memcpy(buffer.data(), row.data(), c.row_bytes);
        Repeat_Row(buffer.data(), c.row_bytes, c.copies);
        for (size_t k = 0; k <= c.copies; ++k) {
            ASSERT_EQ(std::memcmp(buffer.data() + k * c.row_bytes, row.data(), c.row_bytes), 0)
                << "copy " << k;
        }
        const size_t end = (c.copies + 1) * c.row_bytes;
        EXPECT_EQ(std::count(buffer.begin() + end, buffer.end(), 0xEE), ptrdiff_t(c.row_bytes));
    }
}

// The transparent blit by its definition: every opaque source pixel that
// lands on the canvas (and in the rows given) replaces the canvas's.
void Defined_Blit(std::vector<uint8_t>& canvas, int cw, int ch, TRect_YUV2_STRUCT_H rect,
                  const uint8_t* src, int64_t stride, int64_t row_first, int64_t row_end) {
    for (int64_t r = 0; r < int64_t{rect.y1} - rect.y0; ++r) {
        for (int64_t c = 0; c < int64_t{rect.x1} - rect.x0; ++c) {
            const int64_t x = rect.x0 + c;
            const int64_t y = rect.y0 + r;
            if (x < 0 || y < 0 || x >= cw || y >= ch || y < row_first || y >= row_end) continue;
            const uint16_t unit = get_u16le(src + (r * stride + c) * 2);
            if (unit != kTransparent) put_u16le(canvas.data() + (y * cw + x) * 2, unit);
        }
    }
}

TEST(SkinRect, TransparentBlitsMatchTheDefinitionAtEveryWidthAndEdge) {
    constexpr int cw = 40, ch = 12;
    constexpr int64_t stride = 48;
    // Runs of opaque and transparent pixels of every length up to past a
    // vector step, so steps come out all opaque, all transparent and mixed.
    std::vector<uint8_t> src = Random_Units(size_t(stride) * 16, 3);
    std::mt19937 rng(11);
    for (int64_t i = 0; i < stride * 16;) {
        const int64_t run = 1 + rng() % 19;
        const bool clear = (rng() & 1) != 0;
        for (int64_t k = 0; k < run && i < stride * 16; ++k, ++i) {
            if (clear) put_u16le(src.data() + i * 2, kTransparent);
        }
    }
    const std::vector<uint8_t> background = Random_Units(size_t(cw) * ch, 5);
    struct Rows {
        int64_t first, end;
    } const row_limits[] = {{0, ch}, {3, 7}, {-5, 2}, {10, 40}};
    for (int w = 1; w <= 41; w += 2) {
        for (const int x : {-9, -1, 0, 3, 17, cw - 8, cw - 1}) {
            for (const int y : {-3, 0, 5, ch - 2}) {
                for (const Rows& rows : row_limits) {
                    SCOPED_TRACE(::testing::Message()
                                 << "w " << w << " at (" << x << ", " << y << ") rows "
                                 << rows.first << "-" << rows.end);
                    const TRect_YUV2_STRUCT_H rect{x, y, x + w, y + 9};
                    std::vector<uint8_t> expected = background;
                    std::vector<uint8_t> got = background;
                    Defined_Blit(expected, cw, ch, rect, src.data() + 6, stride, rows.first,
                                 rows.end);
                    Blit_Transparent_Rows({got.data(), cw, ch}, rect, src.data() + 6, stride,
                                          rows.first, rows.end);
                    ASSERT_EQ(got, expected);
                }
            }
        }
    }
}

}  // namespace
}  // namespace vistrel
