// Widening the composed RGB picture into 32-bit pixels: every width the row
// loop splits differently (under, at and past one 16-pixel step), strides
// wider than the rows, and pixels outside the block left alone.
#include "media/rgb32_picture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vistrel {
namespace {

uint8_t Byte_At(int x, int y, int c) {
    return static_cast<uint8_t>(x * 7 + y * 31 + c * 85 + (x >> 3));
}

TEST(Rgb32Picture, EveryPixelBecomesOpaqueRgbInOneWord) {
    const int widths[] = {1, 5, 15, 16, 17, 31, 32, 47, 704};
    for (int width : widths) {
        SCOPED_TRACE(width);
        const int height = 3;
        const size_t stride = static_cast<size_t>(width) * 3 + 7;  // rows padded
        const size_t out_stride = static_cast<size_t>(width) + 5;
        std::vector<uint8_t> rgb(stride * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c) rgb[stride * y + 3 * x + c] = Byte_At(x, y, c);
        std::vector<uint32_t> out(out_stride * height, 0x12345678u);
        Rgb24_To_Rgb32(rgb.data(), stride, out.data(), out_stride, width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const uint32_t want = 0xFF000000u | uint32_t{Byte_At(x, y, 0)} << 16 |
                                      uint32_t{Byte_At(x, y, 1)} << 8 | Byte_At(x, y, 2);
                ASSERT_EQ(out[out_stride * y + x], want) << x << "," << y;
            }
            for (size_t x = static_cast<size_t>(width); x < out_stride; ++x)
                ASSERT_EQ(out[out_stride * y + x], 0x12345678u) << "past the row, " << x;
        }
    }
}

TEST(Rgb32Picture, AnEmptyBlockWritesNothing) {
    uint8_t rgb[3] = {1, 2, 3};
    uint32_t out = 7;
    Rgb24_To_Rgb32(rgb, 3, &out, 1, 0, 1);
    Rgb24_To_Rgb32(rgb, 3, &out, 1, 1, 0);
    EXPECT_EQ(out, 7u);
}

}  // namespace
}  // namespace vistrel
