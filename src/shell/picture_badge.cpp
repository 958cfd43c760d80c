#include "shell/picture_badge.h"

#include <cmath>

#include "core/time_text.h"
#include "engine/engine_face.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"

namespace vistrel {

namespace {

constexpr int kMargin = 8;
// The speed is the picture clock's advance over at least this much wall
// time, from samples no older than the window.
constexpr uint64_t kMeasureMinMs = 1500;
constexpr uint64_t kMeasureWindowMs = 4000;

QString Speed_Text(double speed) {
    const double whole = std::round(speed);
    if (std::fabs(speed - whole) < 0.15) return QString::fromUtf8("×%1").arg(whole, 0, 'f', 0);
    return QString::fromUtf8("×%1").arg(speed, 0, 'f', 1);
}

}  // namespace

Picture_Badge::Picture_Badge(Engine& e, MainView& window, QWidget* video_view)
    : QLabel(video_view), e_(e), window_(window) {
    setObjectName("picture_badge");
    setTextFormat(Qt::PlainText);
    setStyleSheet(
        "QLabel#picture_badge { background: rgba(10, 14, 20, 190); color: #f0f4f8;"
        " border-radius: 4px; padding: 3px 7px; font-weight: bold; }");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    Follow_View_Size(*this, *video_view, [this] { Place(); });
}

void Picture_Badge::Step() {
    if (cadence_.Due()) Update();
}

void Picture_Badge::Place() {
    auto* view = parentWidget();
    if (view == nullptr) return;
    adjustSize();
    move(view->width() - width() - kMargin, kMargin);
}

void Picture_Badge::Measure(uint32_t stamp, Play_Speed control, uint64_t now_ms) {
    if (static_cast<int32_t>(control) != last_control_) {
        samples_.clear();
        speed_ = 0.0;
        last_control_ = static_cast<int32_t>(control);
    }
    if (samples_.empty() || samples_.back().stamp != stamp || samples_.size() == 1)
        samples_.push_back({now_ms, stamp});
    while (samples_.size() > 1 && now_ms - samples_.front().wall_ms > kMeasureWindowMs)
        samples_.pop_front();
    const Sample& first = samples_.front();
    if (now_ms - first.wall_ms < kMeasureMinMs) return;
    speed_ = (static_cast<double>(stamp) - static_cast<double>(first.stamp)) * 1000.0 /
             static_cast<double>(now_ms - first.wall_ms);
}

QString Picture_Badge::Control_Text(Play_Speed control) const {
    switch (control) {
        case Play_Speed::Reverse:
            return QString::fromUtf8("◀ reverse");
        case Play_Speed::Stop:
            return QString::fromUtf8("■ stopped");
        case Play_Speed::Pause:
            return QString::fromUtf8("❚❚ paused");
        case Play_Speed::Play:
            return QString::fromUtf8("▶ ×1");
        case Play_Speed::Fast_Forward:
            return QString::fromUtf8("▶▶ ") + (speed_ > 1.2 ? Speed_Text(speed_) : "fast");
    }
    return {};
}

void Picture_Badge::Update() {
    Picture_Status shown;
    Read_Picture_Status(e_, shown);
    const Use_Mode mode = shown.mode;
    if (!window_.Live() || window_.video_refreshes == 0 || !shown.has_time ||
        (mode != Use_Mode::Live && mode != Use_Mode::Playback && mode != Use_Mode::Backup)) {
        samples_.clear();
        last_control_ = -1;
        hide();
        return;
    }
    if (static_cast<int64_t>(mode) != last_mode_) {
        samples_.clear();
        last_control_ = -1;
        last_mode_ = static_cast<int64_t>(mode);
    }
    const uint32_t stamp = shown.stamp;
    char when[32] = {};
    get_Time_String(stamp, when, sizeof when, 0);
    QString text;
    if (mode == Use_Mode::Live) {
        text = QString("LIVE  %1").arg(when);
    } else if (mode == Use_Mode::Backup) {
        text = QString("BACKUP  %1").arg(when);
    } else {
        Measure(stamp, shown.speed, Wall_Ms(e_));
        text = QString("PLAYBACK %1  %2").arg(Control_Text(shown.speed), when);
    }
    if (text != QLabel::text()) {
        setText(text);
        Place();
    }
    if (isHidden()) {
        show();
        raise();
    }
}

}  // namespace vistrel
