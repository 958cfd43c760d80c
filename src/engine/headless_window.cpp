#include "engine/headless_window.h"

#include <algorithm>

#include "media/mobile_service.h"

namespace vistrel {

namespace {
// The skin canvas holds at most 2 MiB of 2-byte pixels; the panel image has 4 a pixel.
constexpr size_t kPanelBytes = 2 * 1024 * 1024 / 2 * 4;
}  // namespace

HeadlessWindow::HeadlessWindow()
    : panel_(kPanelBytes), video_(kVideoFrameStride * kVideoFrameHeight, 0) {}

void HeadlessWindow::Setup_Page_Step(int32_t setup_successful, int32_t /*setup_write_flag*/) {
    setup_visible = true;
    if (setup_successful == 1) ++setup_alerts;
}

void HeadlessWindow::Refresh_Video_View(uint32_t frame_w, uint32_t frame_h) {
    view_w = frame_w;
    view_h = frame_h;
    ++video_refreshes;
}

void HeadlessWindow::ImageView_Clear() {
    std::fill(video_.begin(), video_.end(), uint8_t{0x80});
    view_w = kVideoFrameWidth;
    view_h = kVideoFrameHeight;
    ++video_clears;
}

}  // namespace vistrel
