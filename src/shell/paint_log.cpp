/*
 * Hooks the video view's paint callback, reads the strip back out of the painted pixels and writes
 * one line per call. The callback holds the raw file pointer and a reference to the engine, so the
 * engine must outlive the hook, which the destructor removes.
 */
#include "shell/paint_log.h"

#include <QImage>
#include <chrono>

#include "engine/engine.h"
#include "shell/NSImage_Video.h"
#include "sim/stamp.h"
#include "sim/video/strip.h"

namespace vistrel {

Paint_Log::~Paint_Log() {
    if (view_ != nullptr) view_->on_new_picture_painted = nullptr;
    if (file_ != nullptr) std::fclose(file_);
}

bool Paint_Log::Start(const std::string& path, NSImage_Video& view, const Engine& engine) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) return false;
    view_ = &view;
    std::FILE* log = file_;
    view.on_new_picture_painted = [log, &engine](const QImage& painted) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        const DRAW_IMAGE_STRUCT_H& d = engine.draw_image;
        const QImage rgb = painted.convertToFormat(QImage::Format_RGB888);
        sim::Strip s;
        // The picture is taken as centred in the painted image: 800 pixels across with a pic_w of
        // 704 gives x = 48. A picture two or more pixels larger gives a negative offset, and a
        // default Strip is logged.
        const int x = (rgb.width() - static_cast<int>(d.pic_w)) / 2;
        const int y = (rgb.height() - static_cast<int>(d.pic_h)) / 2;
        if (x < 0 || y < 0 ||
            !sim::Read_Strip_At(rgb.constBits(), static_cast<int>(rgb.bytesPerLine()), x, y,
                                static_cast<int>(d.pic_w), static_cast<int>(d.pic_h), &s)) {
            s = sim::Strip{};
        }
        std::fprintf(log, "%lld %lld %u %u %u %u\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                     static_cast<long long>(sim::Local_Clock_Ms()), s.stamp, s.frame_no, s.camera,
                     s.split_mode);
    };
    return true;
}

}  // namespace vistrel
