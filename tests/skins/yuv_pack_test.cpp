#include "yuv_pack.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vistrel::skinart {
namespace {

int Worst_Channel_Error(Rgba want, Rgba got) {
    return std::max({std::abs(want.r - got.r), std::abs(want.g - got.g), std::abs(want.b - got.b)});
}

// The painter's conversion, written out from its formulas, to check that the
// builder inverts exactly that conversion and not an approximation of it.
Rgba Reference_Rgb(int y, int u, int v) {
    auto c = [](int x) { return uint8_t(std::clamp(x, 0, 255)); };
    return Rgba{c(y - 146 + ((v * 292) >> 8)), c(y + 125 - ((v * 149 + u * 101) >> 8)),
                c(y - 258 + ((u * 516) >> 8)), 255};
}

TEST(YuvPack, PainterConversionMatchesItsFormulas) {
    const uint8_t pairs[][4] = {
        {0x80, 0x81, 0x80, 0x80}, {0, 0, 0, 0}, {255, 252, 10, 254}, {16, 128, 235, 128}};
    for (const auto& p : pairs) {
        EXPECT_EQ(Painter_Rgb(p, false), Reference_Rgb(p[0], p[1], p[3]));
        EXPECT_EQ(Painter_Rgb(p, true), Reference_Rgb(p[2], p[1], p[3]));
    }
}

TEST(YuvPack, ColoursComeBackThroughThePainter) {
    // The panel's palette and the corners of the colour cube.
    const uint32_t colours[] = {0x000000, 0xffffff, 0x808080, 0x12161c, 0x1a1f27, 0x28303b,
                                0x2f7cf6, 0x8bbcff, 0x35c27a, 0xd9484d, 0xd5dce5, 0x7a8594};
    for (uint32_t rgb : colours) {
        uint8_t mp[4];
        Pack_Pair(Opaque(rgb), Opaque(rgb), 0, mp);
        EXPECT_LE(Worst_Channel_Error(Opaque(rgb), Painter_Rgb(mp, false)), 4) << std::hex << rgb;
        EXPECT_LE(Worst_Channel_Error(Opaque(rgb), Painter_Rgb(mp, true)), 4) << std::hex << rgb;
        EXPECT_EQ(mp[1] & 3, 0) << "no fade unless asked";
    }
}

TEST(YuvPack, TwoLumasShareOneChroma) {
    // A dark and a light grey in one pair keep their own brightness.
    uint8_t mp[4];
    Pack_Pair(Opaque(0x202020), Opaque(0xe0e0e0), 0, mp);
    EXPECT_LE(Worst_Channel_Error(Opaque(0x202020), Painter_Rgb(mp, false)), 4);
    EXPECT_LE(Worst_Channel_Error(Opaque(0xe0e0e0), Painter_Rgb(mp, true)), 4);
}

TEST(YuvPack, FadeGoesIntoTheLowBitsOfU) {
    for (int fade = 0; fade < 4; ++fade) {
        uint8_t mp[4];
        Pack_Pair(Opaque(0x2f7cf6), Opaque(0x2f7cf6), fade, mp);
        EXPECT_EQ(mp[1] & 3, fade);
    }
}

TEST(YuvPack, OpaquePixelsNeverReadAsTransparent) {
    // White needs the largest luma; neither half may become 0xFFFF.
    for (int fade = 0; fade < 4; ++fade) {
        uint8_t mp[4];
        Pack_Pair(Opaque(0xffffff), Opaque(0xffffff), fade, mp);
        EXPECT_FALSE(mp[0] == 0xFF && mp[1] == 0xFF);
        EXPECT_FALSE(mp[2] == 0xFF && mp[3] == 0xFF);
    }
}

TEST(YuvPack, TransparencyIsDecidedPerPair) {
    const Rgba clear{}, half{200, 0, 0, 128}, red = Opaque(0xff0000), matte = Opaque(0x000000);
    uint8_t mp[4];
    Pack_Pair_Over(clear, clear, matte, 0, 96, mp);
    EXPECT_EQ(mp[0] | mp[1] << 8, kTransparent);
    EXPECT_EQ(mp[2] | mp[3] << 8, kTransparent);

    // One covered pixel makes the whole pair opaque; the bare one shows the matte.
    Pack_Pair_Over(red, clear, matte, 0, 96, mp);
    EXPECT_NE(mp[0] | mp[1] << 8, kTransparent);
    EXPECT_NE(mp[2] | mp[3] << 8, kTransparent);
    EXPECT_GT(Painter_Rgb(mp, false).r, Painter_Rgb(mp, true).r + 50);

    // Partial coverage is laid over the matte.
    Pack_Pair_Over(half, half, matte, 0, 96, mp);
    EXPECT_NEAR(Painter_Rgb(mp, false).r, 100, 8);
}

}  // namespace
}  // namespace vistrel::skinart
