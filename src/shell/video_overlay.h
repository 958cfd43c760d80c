// What the overlays over the video view (the notice, the badge, the day's
// timeline) share: they follow the view's size, and those that show the
// engine's state are stepped after the service tick at a cadence of their
// own instead of polling on timers.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

class QWidget;

namespace vistrel {

// Calls `place` whenever `view` is resized, for as long as `overlay` lives.
void Follow_View_Size(QWidget& overlay, QWidget& view, std::function<void()> place);

// Lets a step through once every `interval_ms` of the steps it is asked
// about (the first at once): an overlay refreshed after each tick keeps the
// cadence it had on a timer of its own.
class Overlay_Cadence {
public:
    explicit Overlay_Cadence(int interval_ms) : interval_ms_(interval_ms) {}
    bool Due();

private:
    int interval_ms_;
    QElapsedTimer since_;
};

}  // namespace vistrel
