/*
 * Moves pictures through three image slots by changing indices, without copying pixels.
 * Picture_Ready makes the compose slot the waiting one; Show_Waiting, run by the timer or called
 * directly, makes the waiting slot the front one and calls on_shown.
 */
#include "shell/video_presenter.h"

#include <algorithm>

#include "engine/window_verbs.h"

namespace vistrel {

namespace {
constexpr size_t kImagePixels = size_t{kVideoFrameWidth} * kVideoFrameHeight;
}  // namespace

Video_Presenter::Video_Presenter(QObject* parent) : QObject(parent) {
    // Not zeroed here: the window clears every image before the first paint.
    for (auto& image : images_) image.reset(new uint32_t[kImagePixels]);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        ++shown_on_time;
        Show_Waiting();
    });
}

int Video_Presenter::Free_Image() const {
    for (int i = 0; i < 3; ++i) {
        if (i != front_ && i != waiting_) return i;
    }
    return compose_;
}

void Video_Presenter::Picture_Ready(int64_t due_in_ms) {
    const int composed = compose_;
    if (waiting_ >= 0) {
        ++shown_early;
        Show_Waiting();
    }
    waiting_ = composed;
    // waiting_ has to be set before this, so that Free_Image passes over the image just handed in:
    // with front_ 0 and waiting_ 1 the next compose image is 2.
    compose_ = Free_Image();
    if (due_in_ms <= 0 || due_in_ms > kLongestWaitMs) {
        Show_Waiting();
        return;
    }
    timer_.start(static_cast<int>(due_in_ms));
}

void Video_Presenter::Show_Waiting() {
    timer_.stop();
    if (waiting_ < 0) return;
    // The compose image is neither of the two: it stays.
    front_ = waiting_;
    waiting_ = -1;
    ++shown;
    if (on_shown) on_shown();
}

void Video_Presenter::Clear(uint32_t pixel) {
    timer_.stop();
    waiting_ = -1;
    // The image on screen is overwritten too, so front_ can stay as it is.
    for (auto& image : images_) std::fill_n(image.get(), kImagePixels, pixel);
    if (on_shown) on_shown();
}

}  // namespace vistrel
