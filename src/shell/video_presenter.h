// The presenter of the video view: the tick decodes a picture a little ahead
// of its due time and composes it, as 32-bit pixels, into an image of the
// presenter's; the presenter shows that image when the picture is due (a
// precise timer), not when the tick happens to end, so a 25-frame stream on
// the 30 ms tick is shown every 40 ms instead of in a 30/30/60 ms pattern.
//
// Three images of 960 x 576 pixels (rows of 960, 0xFFRRGGBB), allocated once:
// the one shown, one waiting for its due time and one the tick composes into.
// On X11 they are shared with the X server (Shm_Images), so the view can put
// them on screen without a copy; elsewhere they are on the heap.
// A new picture that arrives while another still waits shows the waiting one
// at once, so no picture is ever drawn over before it was shown.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

#include "shell/shm_images.h"

namespace vistrel {

class Video_Presenter final : public QObject {
public:
    // A picture due further ahead than this is a clock jump: shown at once.
    static constexpr int64_t kLongestWaitMs = 100;

    explicit Video_Presenter(QObject* parent = nullptr);

    // The image the next pictures are composed into; never the one shown or
    // the one waiting.
    uint32_t* Compose_Pixels() { return images_[compose_]; }
    // The image on screen.
    const uint32_t* Shown_Pixels() const { return images_[front_]; }

    // The compose image holds a new picture, due in `due_in_ms`: shown then,
    // or at once when it is due already (or absurdly far ahead).
    void Picture_Ready(int64_t due_in_ms);
    // Every image becomes `pixel`, shown at once; a waiting picture is dropped.
    void Clear(uint32_t pixel);
    bool Waiting() const { return waiting_ >= 0; }
    // The images shared with the X server; null when they are on the heap.
    Shm_Images* Shared_Images() const { return shared_.get(); }

    // Called each time another image goes on screen.
    std::function<void()> on_shown;

    int shown = 0;          // pictures put on screen
    int shown_on_time = 0;  // of those, by the timer at their due time
    int shown_early = 0;    // shown before their time because a newer one came

private:
    void Show_Waiting();
    int Free_Image() const;

    void Before_Compose();

    std::unique_ptr<Shm_Images> shared_;
    std::unique_ptr<uint32_t[]> heap_[3];
    uint32_t* images_[3] = {};
    int front_ = 0;
    int waiting_ = -1;
    int compose_ = 1;
    QTimer timer_;
};

}  // namespace vistrel
