// The point sizes of the four title fonts (size classes 0..3, image heights
// 56, 44, 36 and 28). Three rules make them: from the title data's font size
// ratio when a font is first needed, from a font the user picked, and from
// the ratio of title data that arrived. Every step is an integer division, and
// a ratio is first clamped to 10..100 so no size can be out of all proportion.
#pragma once

#include <array>
#include <cstdint>

namespace vistrel {

using Title_Font_Sizes = std::array<int32_t, 4>;

// A font first needed: ((ratio x 36) / 100) x height / 44.
[[nodiscard]] int32_t Title_Font_Size_For_Ratio(int32_t ratio, int size_class);

// A font picked by the user at `point_size`: the size clamped to 10..36 (P),
// the ratio P x 100 / 36 and the sizes P x 56 / 44, P, P x 36 / 44, P x 28 / 44.
struct Picked_Title_Font {
    int32_t ratio = 0;
    Title_Font_Sizes sizes{};
};
Picked_Title_Font Title_Fonts_For_Pick(int32_t point_size);

// Title data arrived with `ratio`: B = ratio x 36 / 100, and the sizes B,
// B x 44 / 56, B x 36 / 56, B x 28 / 56.
Title_Font_Sizes Title_Fonts_Received(int32_t ratio);

}  // namespace vistrel
