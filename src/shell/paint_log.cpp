#include "shell/paint_log.h"

#include <sys/time.h>

#include <QImage>
#include <chrono>
#include <ctime>

#include "core/A_Function.h"
#include "engine/picture_status.h"
#include "shell/NSImage_Video.h"

namespace vistrel {

namespace {

// This machine's local wall clock in ms since 2000-01-01 00:00:00, counted
// as a recorder counts its stamps: on the same machine, the clock the
// simulated recorder stamps its pictures with.
int64_t Recorder_Clock_Ms() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm lt{};
    const time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    const Time_Struct_HEADER t{
        static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
        static_cast<uint16_t>(lt.tm_mday),        static_cast<uint16_t>(lt.tm_hour),
        static_cast<uint16_t>(lt.tm_min),         static_cast<uint16_t>(lt.tm_sec)};
    return int64_t{Time_To_Stamp(t)} * 1000 + tv.tv_usec / 1000;
}

}  // namespace

Paint_Log::~Paint_Log() {
    if (view_ != nullptr) view_->on_new_picture_painted = nullptr;
    if (file_ != nullptr) std::fclose(file_);
}

bool Paint_Log::Start(const std::string& path, NSImage_Video& view, const Engine& engine,
                      Strip_Reader reader) {
    file_ = std::fopen(path.c_str(), "w");
    if (file_ == nullptr) return false;
    view_ = &view;
    std::FILE* log = file_;
    view.on_new_picture_painted = [log, &engine,
                                   reader = std::move(reader)](const QImage& painted) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        Painted_Strip s;
        if (reader) {
            Picture_Status d;
            Read_Picture_Status(engine, d);
            const int w = static_cast<int>(d.announced_w), h = static_cast<int>(d.announced_h);
            const QImage rgb = painted.convertToFormat(QImage::Format_RGB888);
            const int x = (rgb.width() - w) / 2;
            const int y = (rgb.height() - h) / 2;
            if (x >= 0 && y >= 0) s = reader(rgb, x, y, w, h);
        }
        std::fprintf(log, "%lld %lld %u %u %u %u\n",
                     static_cast<long long>(
                         std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                     static_cast<long long>(Recorder_Clock_Ms()), s.stamp, s.frame_no, s.camera,
                     s.split_mode);
    };
    return true;
}

}  // namespace vistrel
