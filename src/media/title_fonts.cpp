#include "media/title_fonts.h"

#include <algorithm>

#include "services/vdtt_layout.h"

namespace vistrel {

namespace {
constexpr int32_t kPickMin = 10;
constexpr int32_t kPickMax = 36;
}  // namespace

int32_t Title_Font_Size_For_Ratio(int32_t ratio, int size_class) {
    ratio = std::clamp(ratio, kFontRatioMin, kFontRatioMax);
    const auto h = static_cast<int32_t>(kTitleSizeClass[size_class].height);
    return ((ratio * 36) / 100) * h / 44;
}

Picked_Title_Font Title_Fonts_For_Pick(int32_t point_size) {
    const int32_t p = std::clamp(point_size, kPickMin, kPickMax);
    return {p * 100 / 36, {p * 56 / 44, p, p * 36 / 44, p * 28 / 44}};
}

Title_Font_Sizes Title_Fonts_Received(int32_t ratio) {
    ratio = std::clamp(ratio, kFontRatioMin, kFontRatioMax);
    const int32_t b = ratio * 36 / 100;
    return {b, b * 44 / 56, b * 36 / 56, b * 28 / 56};
}

}  // namespace vistrel
