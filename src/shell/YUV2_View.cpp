#include "shell/YUV2_View.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "engine/engine.h"
#include "skin/Month_Time_Keys.h"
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

bool YUV2_View::Time_Field_Key(QKeyEvent* event) {
    Key_Target key;
    if (key_down_ || !Focused_Key(key)) return false;
    int32_t way = 0;
    const int32_t field = Month_Time_Field_Of(e_, key, &way);
    if (field == 0) return false;
    const QString text = event->text();
    if (text.size() == 1 && text[0].isDigit()) {
        if (!Month_Type_Digit(e_, typing_, field, text[0].toLatin1())) return false;
        update();
        return true;
    }
    // Shift with an arrow leaves the field as the arrows do elsewhere.
    if (event->modifiers() & Qt::ShiftModifier) return false;
    const int k = event->key();
    if (k == Qt::Key_Left || k == Qt::Key_Right) {
        // Along the row: the next field's key of the same way, past the
        // slider above it that lies nearer.
        const int32_t next =
            Month_Step_Key_Of(e_, *targets_, field + (k == Qt::Key_Left ? -1 : +1), way);
        if (next < 0) return false;
        typing_ = Month_Typing{};
        focus_ = targets_->target[next];
        update();
        return true;
    }
    if (k != Qt::Key_Up && k != Qt::Key_Down) return false;
    const int32_t to = Month_Step_Key_Of(e_, *targets_, field, k == Qt::Key_Up ? +1 : -1);
    if (to < 0) return false;
    typing_ = Month_Typing{};
    focus_ = targets_->target[to];
    // One step per press, the keyboard's own repeat giving the next ones.
    Key_Focus_Press(e_, focus_);
    Key_Focus_Release(e_, focus_);
    update();
    return true;
}

bool YUV2_View::On_Time_Field() {
    Key_Target key;
    return Active() && !key_down_ && Focused_Key(key) && Month_Time_Field_Of(e_, key) != 0;
}

bool YUV2_View::event(QEvent* event) {
    // The digits choose cameras elsewhere in the window; typed into a time
    // field they are the field's.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool bare = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (bare && text.size() == 1 && text[0].isDigit() && On_Time_Field()) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void YUV2_View::keyPressEvent(QKeyEvent* event) {
    if (!Active()) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (Time_Field_Key(event)) return;
    typing_ = Month_Typing{};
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
