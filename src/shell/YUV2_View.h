// The skin view: shows the control panel the skin engine paints (324 x 640
// RGBA pixels, unscaled, at the view's top-left corner) and feeds the pointer
// to the engine. Pointer positions are truncated toward zero to canvas pixels;
// hover arrives through mouse tracking. The view never repaints by itself: the
// tick paints the panel and asks the view to redraw.
//
// The keyboard reaches the panel's keys too: while the view has the focus a
// ring marks one key, the arrow keys (and Home, End) move it by place, and
// Enter or Space press that key for as long as they are held, as the
// pointer would. On a time field's step key of the calendar, Up and Down
// step the field, Left and Right go to the next field, digits type it, and
// Shift with an arrow moves the ring as elsewhere.
#pragma once

#include <QWidget>
#include <cstdint>

#include "engine/panel_verbs.h"

namespace vistrel {

struct Engine;

constexpr int kPanelWidth = 324;
constexpr int kPanelHeight = 640;
constexpr int kPanelStride = kPanelWidth * 4;  // R, G, B, A

struct Canvas_Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Canvas_Point&) const = default;
};
// A view position (top-left origin, y down, the panel unscaled) as canvas
// pixels: both coordinates truncated toward zero.
Canvas_Point To_Canvas_Point(QPointF point);

// Views made so far; only the last one made handles the pointer.
struct YUV2_View_Count {
    int yuv2_total = 0;
};

class YUV2_View final : public QWidget {
public:
    YUV2_View(Engine& e, YUV2_View_Count& count, const uint8_t* rgba, QWidget* parent = nullptr);

    void setPluginNum(int number) { yuv2_num = number; }
    bool Active() const { return yuv2_num == count_.yuv2_total; }

    // The last pointer position in view coordinates.
    QPointF local_point;

    // The key the focus ring is on (after the panel changed, the nearest
    // one), or false with none to reach.
    bool Focused_Key(Key_Target& out);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Move_Focus(Focus_Step step);
    // An arrow or a digit on a calendar time field; false for any other key.
    bool Time_Field_Key(QKeyEvent* event);

    Engine& e_;
    YUV2_View_Count& count_;
    const uint8_t* rgba_;
    int yuv2_num = 0;
    Panel_Focus focus_;  // the ring, the key Enter or Space holds, the digits typed
};

}  // namespace vistrel
