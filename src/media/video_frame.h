// The size of the video view's frame buffer, which every picture is centred
// in: a plain value for the layers above.
#pragma once

#include <cstdint>

namespace vistrel {

constexpr uint32_t kVideoFrameWidth = 960;
constexpr uint32_t kVideoFrameHeight = 576;
constexpr uint32_t kVideoFrameStride = kVideoFrameWidth * 3;  // R, G, B bytes

}  // namespace vistrel
