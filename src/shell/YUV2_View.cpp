#include "shell/YUV2_View.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "engine/engine.h"
#include "skin/YUV2_Input.h"

namespace vistrel {

Canvas_Point To_Canvas_Point(QPointF point) {
    return Canvas_Point{static_cast<int32_t>(std::trunc(point.x())),
                        static_cast<int32_t>(std::trunc(point.y()))};
}

YUV2_View::YUV2_View(Engine& e, YUV2_View_Count& count, const uint8_t* rgba, QWidget* parent)
    : QWidget(parent),
      e_(e),
      count_(count),
      rgba_(rgba),
      targets_(std::make_unique<Key_Target_List>()) {
    ++count_.yuv2_total;
    setFixedSize(kPanelWidth, kPanelHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void YUV2_View::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QImage panel(rgba_, kPanelWidth, kPanelHeight, kPanelStride, QImage::Format_RGBA8888);
    painter.drawImage(QPoint(0, 0), panel);
    Key_Target key;
    if (!hasFocus() || !Focused_Key(key)) return;
    // A light ring inside a dark one: seen on the panel's dark and light keys.
    const QRect ring(key.left - 2, key.top - 2, key.width + 4, key.height + 4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(20, 20, 20), 4));
    painter.drawRect(ring);
    painter.setPen(QPen(QColor(255, 190, 0), 2));
    painter.drawRect(ring);
}

int32_t YUV2_View::Refresh_Focus() {
    Key_Targets(e_, *targets_);
    if (focus_.element < 0) return -1;
    const int32_t i = Key_Focus_Find(*targets_, focus_.element, focus_.instance, focus_.Centre_X(),
                                     focus_.Centre_Y());
    if (i >= 0) focus_ = targets_->target[i];
    return i;
}

bool YUV2_View::Focused_Key(Key_Target& out) {
    int32_t i = Refresh_Focus();
    if (i < 0) {
        i = Key_Focus_Step(*targets_, -1, Focus_Step::First);
        if (i < 0) return false;
        focus_ = targets_->target[i];
    }
    out = focus_;
    return true;
}

void YUV2_View::Move_Focus(Focus_Step step) {
    const int32_t from = Refresh_Focus();
    const int32_t to = Key_Focus_Step(*targets_, from, step);
    if (to < 0) return;
    focus_ = targets_->target[to];
    // The panel's own hover look follows the focus.
    if (!key_down_) YUV2_View_Mouse_Moved(e_, focus_.Centre_X(), focus_.Centre_Y());
    update();
}

void YUV2_View::keyPressEvent(QKeyEvent* event) {
    if (!Active()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Left:
            Move_Focus(Focus_Step::Left);
            return;
        case Qt::Key_Right:
            Move_Focus(Focus_Step::Right);
            return;
        case Qt::Key_Up:
            Move_Focus(Focus_Step::Up);
            return;
        case Qt::Key_Down:
            Move_Focus(Focus_Step::Down);
            return;
        case Qt::Key_Home:
            Move_Focus(Focus_Step::First);
            return;
        case Qt::Key_End:
            Move_Focus(Focus_Step::Last);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            // A held key repeats through the panel's own repeat, as a held
            // button does; the keyboard's auto-repeat is not a new press.
            if (event->isAutoRepeat() || key_down_) return;
            Key_Target key;
            if (!Focused_Key(key)) return;
            pressed_ = key;
            key_down_ = true;
            Key_Focus_Press(e_, key);
            update();
            return;
        }
        default:
            QWidget::keyPressEvent(event);
    }
}

void YUV2_View::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool press_key = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (!press_key || event->isAutoRepeat() || !key_down_) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    key_down_ = false;
    Key_Focus_Release(e_, pressed_);
    update();
}

void YUV2_View::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void YUV2_View::focusOutEvent(QFocusEvent* event) {
    // A key held while the focus goes is released where it was pressed.
    if (key_down_) {
        key_down_ = false;
        Key_Focus_Release(e_, pressed_);
    }
    QWidget::focusOutEvent(event);
    update();
}

void YUV2_View::mousePressEvent(QMouseEvent* event) {
    if (!Active() || event->button() != Qt::LeftButton) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    YUV2_View_Mouse_Down(e_, p.x, p.y);
}

void YUV2_View::mouseMoveEvent(QMouseEvent* event) {
    if (!Active()) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    YUV2_View_Mouse_Moved(e_, p.x, p.y);
}

void YUV2_View::mouseReleaseEvent(QMouseEvent* event) {
    if (!Active() || event->button() != Qt::LeftButton) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    YUV2_View_Mouse_Up(e_, p.x, p.y);
}

void YUV2_View::enterEvent(QEnterEvent* /*event*/) {
    if (!Active()) return;
    setMouseTracking(true);
    setFocus(Qt::MouseFocusReason);
}

void YUV2_View::leaveEvent(QEvent* /*event*/) {
    // Hover stops with the pointer outside; a held button still gets its
    // release, which Qt delivers to the view that took the press.
}

}  // namespace vistrel
