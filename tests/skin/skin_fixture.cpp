/*
 * Readies an engine for skin tests and reads back what it paints. The constructor collects
 * diagnostics in the fixture and gives the engine the window's pixels to paint into, so both are
 * in place before Load writes a skin to a fresh path and loads it. After a paint, Canvas and
 * Output read the two buffers, and Defined_Pixel works out the colour a macropixel should give.
 */
#include "skin_fixture.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace vistrel::testing {

uint32_t Defined_Pixel(const uint8_t* m, bool odd) {
    constexpr uint16_t kTransparent = 0xFFFF;
    uint16_t even = get_u16le(m);
    uint16_t second = get_u16le(m + 2);
    // Worked out before the 0x8080 replacement below, which would turn a transparent pixel's 100
    // into 0. An even unit of 0x8280 has 2 in U's low bits, giving 50.
    const int32_t a = even == kTransparent ? 100 : 25 * ((even >> 8) & 3);
    if (even == kTransparent) even = 0x8080;
    if (second == kTransparent) second = 0x8080;
    return YUV2RGB(uint32_t{even} | (uint32_t{second} << 16), odd ? 1 : 0, 255, a);
}

SkinFixture::SkinFixture() {
    e.diagnostic_context = this;
    e.diagnostic_sink = [](void* self, const char* line) {
        static_cast<SkinFixture*>(self)->diagnostics.emplace_back(line);
    };
    e.YUV_ptr = f.window.Panel_Pixels();
    Init_UI_Main_Doing(e);
    // The main page starts its channel and split keys hidden (-1), which
    // makes keys bound to them unpressable; open them as a connected panel would.
    std::fill(std::begin(e.UI_Main_Doing.IE_CH_A), std::end(e.UI_Main_Doing.IE_CH_A), 0);
    std::fill(std::begin(e.UI_Main_Doing.IE_CH2_A), std::end(e.UI_Main_Doing.IE_CH2_A), 0);
}

std::string SkinFixture::Temp_Path(const char* suffix) {
    const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = t != nullptr ? std::string(t->test_suite_name()) + "_" + t->name() : "skin";
    for (char& c : name) {
        // Parameterised tests have slashes in their names, which would be taken as folders in the
        // path.
        if (c == '/') c = '_';
    }
    return folder / (name + "_" + std::to_string(files++) + suffix);
}

std::string SkinFixture::Load(const Skin_Writer& skin) {
    const std::string path = skin.Write(Temp_Path());
    std::snprintf(e.YUV2_FileName, sizeof e.YUV2_FileName, "%s", path.c_str());
    Load_YUV2(e, path.c_str());
    return path;
}

uint16_t SkinFixture::Canvas(int x, int y) const {
    const YUV2_PAINT_STRUCT_H& p = e.yuv2_paint;
    return get_u16le(p.ARM_Mem.get() + (size_t(y) * p.canvas_w + x) * 2);
}

uint32_t SkinFixture::Output(int x, int y) const {
    return get_u32le(e.YUV_ptr + (size_t(y) * e.yuv2_paint.canvas_w + x) * 4);
}

}  // namespace vistrel::testing
