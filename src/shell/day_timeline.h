// The day's timeline over the bottom of the picture in playback: the 48
// half hours of the day, those with recordings lit (the calendar's flags
// from the recorder), the hours marked and the picture's time as a line. A
// click plays from that time; the keys Page Down and Page Up jump to the
// next and the previous recording.
#pragma once

#include <QWidget>
#include <cstdint>

#include "shell/video_overlay.h"

namespace vistrel {

struct Engine;
class MainView;

class Day_Timeline final : public QWidget {
public:
    Day_Timeline(Engine& e, MainView& window, QWidget* video_view);

    // Shown while the picture is live in playback; repainted with its time.
    void Update();
    // After each service tick: updates the timeline every kUpdateMs.
    void Step();
    // The time of a point `x` pixels from the timeline's left edge.
    uint32_t Time_At(int x) const;

    static constexpr int kHeight = 30;
    static constexpr int kUpdateMs = 250;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void Place();
    QRect Bar() const;

    Engine& e_;
    MainView& window_;
    uint32_t shown_stamp_ = 0;
    Overlay_Cadence cadence_{kUpdateMs};
};

}  // namespace vistrel
