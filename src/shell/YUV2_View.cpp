/*
 * Paints a panel buffer it does not own and passes left-button and hover positions to the engine
 * as canvas pixels. The pointer handlers first ask Active, which compares the view's own number
 * with a total shared by all views.
 */
#include "shell/YUV2_View.h"

#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "engine/engine.h"
#include "skin/YUV2_Input.h"

namespace vistrel {

Canvas_Point To_Canvas_Point(QPointF point) {
    // Truncation maps 12.9 to 12 and -0.5 to 0, where rounding down would give -1.
    return Canvas_Point{static_cast<int32_t>(std::trunc(point.x())),
                        static_cast<int32_t>(std::trunc(point.y()))};
}

YUV2_View::YUV2_View(Engine& e, YUV2_View_Count& count, const uint8_t* rgba, QWidget* parent)
    : QWidget(parent), e_(e), count_(count), rgba_(rgba) {
    // Raising the total deactivates the views numbered before it. This one still has number 0, so
    // it ignores the pointer until setPluginNum gives it the new total, such as 2 for the second
    // view.
    ++count_.yuv2_total;
    setFixedSize(kPanelWidth, kPanelHeight);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void YUV2_View::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // The QImage wraps rgba_ without copying, so the buffer must stay alive as long as the view
    // can paint.
    const QImage panel(rgba_, kPanelWidth, kPanelHeight, kPanelStride, QImage::Format_RGBA8888);
    painter.drawImage(QPoint(0, 0), panel);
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
