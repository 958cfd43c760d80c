/*
 * Draws one day of recordings as a bar over the video and turns a left click on it into playback
 * from that time. Step runs after each tick and lets the cadence decide when Update is due; Update
 * shows or hides the widget and requests the repaint. Status is read afresh from the engine for
 * each use, and only the picture's stamp is kept between calls. Painting and clicking both measure
 * from Bar, so a click means the time drawn under it.
 */
#include "shell/day_timeline.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "engine/engine_face.h"
#include "shell/MainView.h"
#include "shell/NSImage_Video.h"

namespace vistrel {

namespace {

constexpr int kMargin = 8;
constexpr uint32_t kDay_s = 86400;

Picture_Status Shown(const Engine& e) {
    Picture_Status shown;
    Read_Picture_Status(e, shown);
    return shown;
}

}  // namespace

Day_Timeline::Day_Timeline(Engine& e, MainView& window, QWidget* video_view)
    : QWidget(video_view), e_(e), window_(window) {
    setObjectName("day_timeline");
    setCursor(Qt::PointingHandCursor);
    setToolTip(
        "Recordings of the day: click to play from there (Page Down, Page Up: next and "
        "previous recording)");
    hide();
    Follow_View_Size(*this, *video_view, [this] { Place(); });
}

void Day_Timeline::Step() {
    if (cadence_.Due()) Update();
}

void Day_Timeline::Place() {
    auto* view = parentWidget();
    if (view == nullptr) return;
    setGeometry(kMargin, view->height() - kHeight - kMargin, view->width() - 2 * kMargin, kHeight);
}

QRect Day_Timeline::Bar() const {
    // The 12 pixels left free at the top hold the hour ticks and their numbers.
    return rect().adjusted(6, 12, -6, -4);
}

uint32_t Day_Timeline::Time_At(int x) const {
    const QRect bar = Bar();
    // Clamping to the last pixel keeps the result inside the day, even for a click in the margins.
    // In a bar 960 wide, 480 pixels in gives 480 * 86400 / 960 = 43200, which is noon.
    const int within = std::clamp(x - bar.left(), 0, std::max(bar.width() - 1, 0));
    const uint64_t seconds = uint64_t(within) * kDay_s / uint64_t(std::max(bar.width(), 1));
    return Shown(e_).day_midnight + static_cast<uint32_t>(seconds);
}

void Day_Timeline::Update() {
    const Picture_Status shown = Shown(e_);
    const bool playback = shown.mode == Use_Mode::Playback && window_.Live() &&
                          window_.video_refreshes > 0 && shown.page == Use_Mode::Playback;
    if (!playback) {
        hide();
        return;
    }
    // Placed and raised only when it goes from hidden to shown; later updates just repaint.
    if (isHidden()) {
        Place();
        show();
        raise();
    }
    // The picture's time moves and the day's flags arrive later: redrawn
    // at every update, a small widget four times a second.
    shown_stamp_ = shown.stamp;
    update();
}

void Day_Timeline::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), QColor(10, 14, 20, 190));
    const QRect bar = Bar();
    const Picture_Status shown = Shown(e_);
    const int32_t* flags = shown.day_half_hours.data();
    for (int slot = 0; slot < kDayHalfHours; ++slot) {
        // Both edges are computed from the slot number, so rounding does not add up: in a bar 100
        // wide, slot 0 spans 0 to 2 and slot 47 ends exactly at 100.
        const int x0 = bar.left() + slot * bar.width() / kDayHalfHours;
        const int x1 = bar.left() + (slot + 1) * bar.width() / kDayHalfHours;
        p.fillRect(QRect(x0, bar.top(), std::max(x1 - x0 - 1, 1), bar.height()),
                   flags[slot] != 0 ? QColor(52, 199, 89) : QColor(60, 66, 76));
    }
    p.setPen(QColor(200, 208, 220));
    QFont small = font();
    small.setPixelSize(9);
    p.setFont(small);
    for (int hour = 0; hour <= 24; hour += 3) {
        const int x = bar.left() + hour * bar.width() / 24;
        p.drawLine(x, bar.top() - 3, x, bar.top() - 1);
        if (hour < 24) p.drawText(x + 2, bar.top() - 2, QString::number(hour));
    }
    const uint32_t midnight = shown.day_midnight;
    // Tested before the subtraction below, which is unsigned and would wrap for a stamp before
    // midnight. A picture from another day gets no line.
    if (shown_stamp_ >= midnight && shown_stamp_ < midnight + kDay_s) {
        const int x = bar.left() + static_cast<int>(uint64_t(shown_stamp_ - midnight) *
                                                    uint64_t(bar.width()) / kDay_s);
        p.setPen(QPen(QColor(255, 190, 0), 2));
        p.drawLine(x, 2, x, height() - 2);
    }
}

void Day_Timeline::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Play_From(e_, Time_At(static_cast<int>(event->position().x())));
    event->accept();
}

}  // namespace vistrel
