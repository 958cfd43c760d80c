#include "shell/video_surface.h"

#include "shell/shm_images.h"

namespace vistrel {

Video_Surface::Video_Surface(Shm_Images& images, QWidget* parent)
    : QWidget(parent), images_(images) {
    setAttribute(Qt::WA_NativeWindow);
    // Only its own native window, not one for every widget above it.
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

bool Video_Surface::Show(const uint32_t* pixels, int row, int w, int h) {
    pixels_ = pixels;
    row_ = row;
    w_ = w;
    h_ = h;
    if (!isVisible()) return false;
    if (!images_.Put(static_cast<uint32_t>(winId()), images_.Index_Of(pixels), row, w, h))
        return false;
    ++puts;
    return true;
}

void Video_Surface::paintEvent(QPaintEvent* /*event*/) {
    // An exposure: the last picture again.
    if (pixels_ != nullptr) {
        images_.Put(static_cast<uint32_t>(winId()), images_.Index_Of(pixels_), row_, w_, h_);
    }
}

}  // namespace vistrel
