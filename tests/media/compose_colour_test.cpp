/*
 * Checks the YUV-to-RGB conversion in layers, each resting on the one before. Hand-worked values
 * pin down the per-pixel formula, a spot check ties the 24-bit reference converter to it, and the
 * converters chosen by path number must then equal that reference, in 24-bit or 32-bit form. One
 * synthetic picture supplies every YUV triple, while small blocks at odd positions test the choice
 * of chroma and the row ends. The number of paths is asked at run time, so a run covers the
 * converters this processor offers.
 */
#include "media/yuv_to_rgb.h"

#include <gtest/gtest.h>

#include "media/yuv_to_rgb32.h"

#include <vector>

namespace vistrel {
namespace {

TEST(ColourConversion, KnownValuesFollowTheIntegerFormula) {
    struct Case {
        int y, u, v;
        uint8_t r, g, b;
    };
    // The red row in full: R = 81 + 273 - 146 = 208, G = 81 - 175 + 125 = 31, B = 81 + 181 - 258 =
    // 4. The last row shows that the shift rounds down: (292*127)>>8 is 144, not 145, so R = 100 +
    // 144 - 146 = 98.
    const Case cases[] = {
        {16, 128, 128, 16, 16, 16},      // black: the offsets cancel at U = V = 128
        {235, 128, 128, 235, 235, 235},  // white
        {81, 90, 240, 208, 31, 4},       // red: (292*240)>>8 = 273, (149*240+101*90)>>8 = 175
        {145, 54, 34, 37, 229, 0},       // green: B = 145 + 108 - 258 clamps low
        {41, 240, 110, 20, 8, 255},      // blue: B = 41 + 483 - 258 clamps high
        {0, 0, 0, 0, 125, 0},            // R and B clamp low; G = 0 - 0 + 125
        {255, 255, 255, 255, 131, 255},  // G = 255 - 249 + 125 = 131
        {100, 129, 127, 98, 101, 102},   // one off the centre in both chroma bytes
    };
    for (const Case& c : cases) {
        uint8_t rgb[3];
        YUV_To_RGB_Pixel(c.y, c.u, c.v, rgb);
        EXPECT_EQ(rgb[0], c.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(rgb[1], c.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(rgb[2], c.b) << c.y << "," << c.u << "," << c.v;
    }
}

// A 512 x 512 picture whose 256 x 256 chroma planes hold every (U, V) pair;
// with `y_base` from 0 to 252 in steps of 4 the four luma bytes of each 2 x 2
// block run through all 256 values.
struct All_Values_Picture {
    // Half of 512 is 256, so each U value gets one chroma column and each V value one chroma row.
    // The odd-block test below writes 512 and 256 out as numbers and depends on this size.
    static constexpr int kSize = 512;
    std::vector<uint8_t> y = std::vector<uint8_t>(kSize * kSize);
    std::vector<uint8_t> u = std::vector<uint8_t>(kSize * kSize / 4);
    std::vector<uint8_t> v = std::vector<uint8_t>(kSize * kSize / 4);
    explicit All_Values_Picture(int y_base) {
        // The largest luma is 252 + 1 + 2 = 255, so with the bases used here the cast never wraps.
        for (int row = 0; row < kSize; ++row)
            for (int x = 0; x < kSize; ++x)
                y[row * kSize + x] = uint8_t(y_base + (x & 1) + 2 * (row & 1));
        for (int row = 0; row < kSize / 2; ++row)
            for (int x = 0; x < kSize / 2; ++x) {
                // Evaluated from the left: row * 512 / 2 is row * 256, the start of the chroma
                // row.
                u[row * kSize / 2 + x] = uint8_t(x);
                v[row * kSize / 2 + x] = uint8_t(row);
            }
    }
    // The planes point into this object's vectors, so the picture must outlive their use.
    YUV420_Planes planes() const { return {y.data(), u.data(), v.data(), kSize, kSize / 2}; }
};

// Every converter this processor runs, the one YUV420_To_RGB24 picks first.
TEST(ColourConversion, EveryPathMatchesTheFormulaForEveryYUVTriple) {
    constexpr int n = All_Values_Picture::kSize;
    std::vector<uint8_t> fast(size_t(n) * n * 3), reference(fast.size());
    ASSERT_GE(YUV420_Converter_Count(), 1);
    // 64 bases times 512 * 512 pixels make 16,777,216 = 256^3, so each triple occurs exactly once.
    for (int y_base = 0; y_base < 256; y_base += 4) {
        const All_Values_Picture picture(y_base);
        YUV420_To_RGB24_Reference(picture.planes(), 0, 0, n, n, reference.data(), n * 3);
        YUV420_To_RGB24(picture.planes(), 0, 0, n, n, fast.data(), n * 3);
        ASSERT_EQ(fast, reference) << "luma from " << y_base;
        // Starts at 1 because the plain call above has already covered path 0.
        for (int path = 1; path < YUV420_Converter_Count(); ++path) {
            YUV420_To_RGB24_With(path, picture.planes(), 0, 0, n, n, fast.data(), n * 3);
            ASSERT_EQ(fast, reference) << "converter " << path << ", luma from " << y_base;
        }
    }
    // Spot check that the reference is the per-pixel formula.
    const All_Values_Picture picture(100);
    YUV420_To_RGB24_Reference(picture.planes(), 0, 0, n, n, reference.data(), n * 3);
    uint8_t want[3];
    // Column 401 and row 155 are both odd, which adds 1 and 2 to the base luma of 100; halved,
    // they give chroma column 200 and row 77.
    YUV_To_RGB_Pixel(100 + 1 + 2, 200, 77, want);  // pixel (401, 155): U = 200, V = 77
    EXPECT_EQ(std::vector<uint8_t>(want, want + 3),
              std::vector<uint8_t>(reference.begin() + (155 * n + 401) * 3,
                                   reference.begin() + (155 * n + 401) * 3 + 3));
}

TEST(ColourConversion, OddStartsAndWidthsUseTheChromaOfEachPixelsBlock) {
    const All_Values_Picture picture(40);
    struct Case {
        int x0, y0, columns, rows;
    };
    // Blocks with x0 = 495 or 64 end exactly at column 512, the picture's right edge.
    const Case cases[] = {{1, 1, 17, 3},   {3, 0, 1, 1},   {0, 5, 15, 2},   {7, 9, 33, 4},
                          {495, 2, 17, 5}, {1, 3, 131, 5}, {64, 0, 448, 2}, {2, 4, 200, 1}};
    for (int path = 0; path < YUV420_Converter_Count(); ++path) {
        for (const Case& c : cases) {
            const int stride = c.columns * 3 + 5;  // rows apart by more than their width
            // Both buffers start as 0xEE, so comparing them whole also covers the 5 bytes between
            // rows and the 16 after the last: a stray write by the fast path alone shows as a
            // difference.
            std::vector<uint8_t> fast(size_t(stride) * c.rows + 16, 0xEE);
            std::vector<uint8_t> reference(fast);
            YUV420_To_RGB24_With(path, picture.planes(), c.x0, c.y0, c.columns, c.rows, fast.data(),
                                 stride);
            YUV420_To_RGB24_Reference(picture.planes(), c.x0, c.y0, c.columns, c.rows,
                                      reference.data(), stride);
            EXPECT_EQ(fast, reference) << "converter " << path << ": " << c.x0 << "," << c.y0 << " "
                                       << c.columns << "x" << c.rows;
            for (int r = 0; r < c.rows; ++r)
                for (int x = 0; x < c.columns; ++x) {
                    const int px = c.x0 + x, py = c.y0 + r;
                    uint8_t want[3];
                    // Chroma follows the picture's coordinates, not the block's. In the block at
                    // (1, 1) the first pixel uses chroma column 0 and the second, at x = 2,
                    // already uses column 1.
                    YUV_To_RGB_Pixel(picture.y[py * 512 + px], picture.u[(py / 2) * 256 + px / 2],
                                     picture.v[(py / 2) * 256 + px / 2], want);
                    // Green depends on both U and V, so this one byte reacts to either chroma
                    // plane.
                    ASSERT_EQ(fast[size_t(r) * stride + x * 3 + 1], want[1]);
                }
            // Nothing past each row's last pixel is written.
            EXPECT_EQ(fast[size_t(c.columns) * 3], 0xEE);
        }
    }
}

// The 32-bit image the window paints holds exactly the colours of the RGB
// frame: every 32-bit path against the 24-bit reference, for every triple.
TEST(ColourConversion, Every32BitPathMatchesTheFormulaForEveryYUVTriple) {
    constexpr int n = All_Values_Picture::kSize;
    std::vector<uint8_t> reference(size_t(n) * n * 3);
    std::vector<uint32_t> fast(size_t(n) * n);
    ASSERT_GE(YUV420_RGB32_Converter_Count(), 1);
    for (int y_base = 0; y_base < 256; y_base += 4) {
        const All_Values_Picture picture(y_base);
        YUV420_To_RGB24_Reference(picture.planes(), 0, 0, n, n, reference.data(), n * 3);
        for (int path = 0; path < YUV420_RGB32_Converter_Count(); ++path) {
            // The last argument counts pixels here, n rather than the n * 3 bytes of the 24-bit
            // calls.
            YUV420_To_RGB32_With(path, picture.planes(), 0, 0, n, n, fast.data(), n);
            for (size_t i = 0; i < fast.size(); ++i) {
                const uint8_t* want = &reference[i * 3];
                // The whole word is compared, so the bits outside the three colours must match
                // Rgb32_Pixel too.
                ASSERT_EQ(fast[i], Rgb32_Pixel(want[0], want[1], want[2]))
                    << "converter " << path << ", luma from " << y_base << ", pixel " << i;
            }
        }
    }
}

TEST(ColourConversion, Odd32BitBlocksUseEachPixelsChromaAndStayInTheirRows) {
    const All_Values_Picture picture(40);
    struct Case {
        int x0, y0, columns, rows;
    };
    const Case cases[] = {{1, 1, 17, 3}, {3, 0, 1, 1},    {0, 5, 15, 2},   {7, 9, 33, 4},
                          {1, 3, 63, 3}, {495, 2, 17, 5}, {64, 0, 448, 2}, {2, 4, 200, 1}};
    for (int path = 0; path < YUV420_RGB32_Converter_Count(); ++path) {
        for (const Case& c : cases) {
            const int stride = c.columns + 3;  // rows apart by more than their width
            std::vector<uint32_t> fast(size_t(stride) * c.rows, 0xEEEEEEEEu);
            // The reference is packed without gaps, unlike the 32-bit output, so the two are
            // indexed with different row lengths below.
            std::vector<uint8_t> reference(size_t(c.columns) * c.rows * 3);
            YUV420_To_RGB32_With(path, picture.planes(), c.x0, c.y0, c.columns, c.rows, fast.data(),
                                 size_t(stride));
            YUV420_To_RGB24_Reference(picture.planes(), c.x0, c.y0, c.columns, c.rows,
                                      reference.data(), c.columns * 3);
            for (int r = 0; r < c.rows; ++r) {
                for (int x = 0; x < c.columns; ++x) {
                    const uint8_t* want = &reference[(size_t(r) * c.columns + x) * 3];
                    ASSERT_EQ(fast[size_t(r) * stride + x], Rgb32_Pixel(want[0], want[1], want[2]))
                        << "converter " << path << ": " << c.x0 << "," << c.y0 << " " << c.columns
                        << "x" << c.rows << " at " << x << "," << r;
                }
                // Nothing past the row's last pixel is written.
                for (int x = c.columns; x < stride; ++x)
                    ASSERT_EQ(fast[size_t(r) * stride + x], 0xEEEEEEEEu);
            }
        }
    }
}

}  // namespace
}  // namespace vistrel
