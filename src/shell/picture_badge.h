// The badge over the top-right corner of the picture: what is shown and
// when it was taken. "LIVE 2027/01/05 01:29:49"; in playback the control
// ("▶ ×1", "▶▶ ×4", "❚❚ paused", "◀ reverse", "■ stopped") and the picture's
// own time. The speed of fast forward is measured: picture seconds per wall
// second over the last few seconds, since the recorder does not say it.
#pragma once

#include <QLabel>
#include <QString>
#include <cstdint>
#include <deque>

#include "engine/view_verbs.h"
#include "shell/video_overlay.h"

namespace vistrel {

struct Engine;
class MainView;

class Picture_Badge final : public QLabel {
public:
    Picture_Badge(Engine& e, MainView& window, QWidget* video_view);

    // Reads the engine and the window and shows (or hides) the badge.
    void Update();
    // After each service tick: updates the badge every kUpdateMs.
    void Step();
    // The measured speed of the picture's clock, 0 while unknown.
    double Measured_Speed() const { return speed_; }

    static constexpr int kUpdateMs = 250;

private:
    void Measure(uint32_t picture_stamp, Play_Speed control, uint64_t now_ms);
    QString Control_Text(Play_Speed control) const;
    void Place();

    struct Sample {
        uint64_t wall_ms;
        uint32_t stamp;
    };
    Engine& e_;
    MainView& window_;
    std::deque<Sample> samples_;
    int64_t last_mode_ = -1;
    int32_t last_control_ = -1;
    double speed_ = 0.0;
    Overlay_Cadence cadence_{kUpdateMs};
};

}  // namespace vistrel
