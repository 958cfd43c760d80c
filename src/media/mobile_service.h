// Picture composition: the frame buffer of the video view and where the
// decoded picture is centred in it.
#pragma once

#include <cstdint>

namespace vistrel {

constexpr uint32_t kVideoFrameWidth = 960;
constexpr uint32_t kVideoFrameHeight = 576;
constexpr uint32_t kVideoFrameStride = kVideoFrameWidth * 3;  // R, G, B bytes

struct DRAW_IMAGE_STRUCT_H {
    uint32_t pic_h = 0;  // size of the last picture announced by the player
    uint32_t pic_w = 0;
    uint32_t frame_h = kVideoFrameHeight;  // frame the picture is centred in
    uint32_t frame_w = kVideoFrameWidth;
    uint32_t spare = 0;
    uint32_t video_std = 0;
    uint32_t native = 0;      // 0 fit into a standard frame, 1 frame = picture
    uint8_t* rgb = nullptr;   // 960 x 576 x 3 frame buffer owned by the window
};

}  // namespace vistrel
