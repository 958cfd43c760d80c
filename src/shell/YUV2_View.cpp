/*
 * Turns Qt's mouse and keyboard events into panel calls on the engine, and paints the caller's
 * pixel buffer with the focus ring on top. Mouse handlers store the position in local_point and
 * pass on its truncated form, while keyboard handlers share focus_ with the panel functions and
 * repaint after a change. Presses, moves and entering count only while the view is Active: each
 * construction raises the shared total, so a view takes this input once setPluginNum has given it
 * the current total.
 */
#include "shell/YUV2_View.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "engine/panel_verbs.h"

namespace vistrel {

// Truncation differs from rounding down just left of or above the panel: (-0.6, 10.9) becomes (0,
// 10), not (-1, 10).
Canvas_Point To_Canvas_Point(QPointF point) {
    return Canvas_Point{static_cast<int32_t>(std::trunc(point.x())),
                        static_cast<int32_t>(std::trunc(point.y()))};
}

YUV2_View::YUV2_View(Engine& e, YUV2_View_Count& count, const uint8_t* rgba, QWidget* parent)
    : QWidget(parent), e_(e), count_(count), rgba_(rgba) {
    // Raising the total makes earlier views inactive; this one, still numbered 0, stays inactive
    // too until it is numbered.
    ++count_.yuv2_total;
    setFixedSize(kPanelWidth, kPanelHeight);
    setMouseTracking(true);
    // Qt then skips clearing the background, which holds because the panel image covers the whole
    // fixed size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void YUV2_View::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The image wraps rgba_ without copying, so the buffer must stay alive as long as the view can
    // paint.
    const QImage panel(rgba_, kPanelWidth, kPanelHeight, kPanelStride, QImage::Format_RGBA8888);
    painter.drawImage(QPoint(0, 0), panel);
    Key_Target key;
    if (!hasFocus() || !Focused_Key(key)) return;
    // A light ring inside a dark one: seen on the panel's dark and light keys.
    const QRect ring(key.left - 2, key.top - 2, key.width + 4, key.height + 4);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(20, 20, 20), 4));
    painter.drawRect(ring);
    // Both pens follow the same outline, two pixels outside the key: one 20 wide at left 10 gets a
    // ring from 8 to 32. The narrower light line covers the middle of the dark one and leaves a
    // dark edge on either side.
    painter.setPen(QPen(QColor(255, 190, 0), 2));
    painter.drawRect(ring);
}

bool YUV2_View::Focused_Key(Key_Target& out) {
    return Panel_Focused_Key(e_, focus_, out);
}

void YUV2_View::Move_Focus(Focus_Step step) {
    if (Panel_Move_Focus(e_, focus_, step)) update();
}

// True means the key was used up. False hands it back to keyPressEvent, where an arrow then moves
// the ring instead.
bool YUV2_View::Time_Field_Key(QKeyEvent* event) {
    const QString text = event->text();
    if (text.size() == 1 && text[0].isDigit()) {
        if (!Panel_Time_Field_Digit(e_, focus_, text[0].toLatin1())) return false;
        update();
        return true;
    }
    // Shift with an arrow leaves the field as the arrows do elsewhere.
    if (event->modifiers() & Qt::ShiftModifier) return false;
    Focus_Step step;
    switch (event->key()) {
        case Qt::Key_Left:
            step = Focus_Step::Left;
            break;
        case Qt::Key_Right:
            step = Focus_Step::Right;
            break;
        case Qt::Key_Up:
            step = Focus_Step::Up;
            break;
        case Qt::Key_Down:
            step = Focus_Step::Down;
            break;
        default:
            return false;
    }
    if (!Panel_Time_Field_Arrow(e_, focus_, step)) return false;
    update();
    return true;
}

bool YUV2_View::event(QEvent* event) {
    // The digits choose cameras elsewhere in the window; typed into a time
    // field they are the field's.
    if (event->type() == QEvent::ShortcutOverride) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary press instead of
        // firing a matching shortcut, so the digit reaches Time_Field_Key.
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // The keypad flag is masked out so that digits from the numeric keypad count as bare too.
        const bool bare = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (bare && text.size() == 1 && text[0].isDigit() && Active() &&
            Panel_On_Time_Field(e_, focus_)) {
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
    // Any key the time field did not take ends the number being typed. This has to come after the
    // call above, or each digit would wipe the ones before it.
    focus_.typing = Month_Typing{};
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
            if (event->isAutoRepeat()) return;
            if (Panel_Press_Focused(e_, focus_)) update();
            return;
        }
        default:
            QWidget::keyPressEvent(event);
    }
}

void YUV2_View::keyReleaseEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool press_key = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // A held key produces auto-repeat releases as well; only the real one may let go of the panel
    // key, and only if a press is recorded in key_down. Active is not asked, so a key held while a
    // newer view is made still gets released.
    if (!press_key || event->isAutoRepeat() || !focus_.key_down) {
        QWidget::keyReleaseEvent(event);
        return;
    }
    Panel_Release_Focused(e_, focus_);
    update();
}

void YUV2_View::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // paintEvent draws the ring only with the focus, so gaining or losing it needs a repaint.
    update();
}

void YUV2_View::focusOutEvent(QFocusEvent* event) {
    // A key held while the focus goes is released where it was pressed.
    Panel_Release_Focused(e_, focus_);
    QWidget::focusOutEvent(event);
    update();
}

void YUV2_View::mousePressEvent(QMouseEvent* event) {
    if (!Active() || event->button() != Qt::LeftButton) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    Panel_Pointer_Down(e_, p.x, p.y);
}

void YUV2_View::mouseMoveEvent(QMouseEvent* event) {
    if (!Active()) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    Panel_Pointer_Moved(e_, p.x, p.y);
}

void YUV2_View::mouseReleaseEvent(QMouseEvent* event) {
    if (!Active() || event->button() != Qt::LeftButton) return;
    local_point = event->position();
    const Canvas_Point p = To_Canvas_Point(local_point);
    Panel_Pointer_Up(e_, p.x, p.y);
}

void YUV2_View::enterEvent(QEnterEvent* /*event*/) {
    if (!Active()) return;
    setMouseTracking(true);
    // Hovering is enough to take the keyboard focus, so the panel's keys work without a click
    // first.
    setFocus(Qt::MouseFocusReason);
}

void YUV2_View::leaveEvent(QEvent* /*event*/) {
    // Hover stops with the pointer outside; a held button still gets its
    // release, which Qt delivers to the view that took the press.
}

}  // namespace vistrel
