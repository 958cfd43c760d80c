#include "shell/video_presenter.h"

#include <algorithm>

#include "engine/window_verbs.h"

namespace vistrel {

namespace {
constexpr size_t kImagePixels = size_t{kVideoFrameWidth} * kVideoFrameHeight;
}  // namespace

Video_Presenter::Video_Presenter(QObject* parent) : QObject(parent) {
    // Not zeroed here: the window clears every image before the first paint.
    shared_ =
        Shm_Images::Make(static_cast<int>(kVideoFrameWidth), static_cast<int>(kVideoFrameHeight));
    for (int i = 0; i < 3; ++i) {
        if (shared_) {
            images_[i] = shared_->Pixels(i);
        } else {
            heap_[i].reset(new uint32_t[kImagePixels]);
            images_[i] = heap_[i].get();
        }
    }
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
    compose_ = Free_Image();
    Before_Compose();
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

// The X server may still be reading the image from an earlier put.
void Video_Presenter::Before_Compose() {
    if (shared_) shared_->Wait_Read(compose_);
}

void Video_Presenter::Clear(uint32_t pixel) {
    timer_.stop();
    waiting_ = -1;
    for (int i = 0; i < 3; ++i) {
        if (shared_) shared_->Wait_Read(i);
        std::fill_n(images_[i], kImagePixels, pixel);
    }
    if (on_shown) on_shown();
}

}  // namespace vistrel
