/*
 * Runs a callback when a watched view is resized, so that an overlay can be placed anew, and
 * limits how often an overlay is refreshed.
 */
#include "shell/video_overlay.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace vistrel {

namespace {

// A child of the overlay, so the filter goes when the overlay does.
class View_Size_Follower final : public QObject {
public:
    View_Size_Follower(QWidget& overlay, QWidget& view, std::function<void()> place)
        : QObject(&overlay), view_(&view), place_(std::move(place)) {
        view.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && event->type() == QEvent::Resize) place_();
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* view_;  // compared only
    std::function<void()> place_;
};

}  // namespace

void Follow_View_Size(QWidget& overlay, QWidget& view, std::function<void()> place) {
    // The overlay owns the new object as its QObject parent and deletes it, so no pointer is kept.
    new View_Size_Follower(overlay, view, std::move(place));
}

bool Overlay_Cadence::Due() {
    // The first call is due at once, as the timer has not started. With an interval of 100, a call
    // after 99 ms is refused without restarting the timer.
    if (since_.isValid() && since_.elapsed() < interval_ms_) return false;
    since_.start();
    return true;
}

}  // namespace vistrel
