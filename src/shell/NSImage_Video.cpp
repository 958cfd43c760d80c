#include "shell/NSImage_Video.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "engine/window_verbs.h"

namespace vistrel {

NSImage_Video::NSImage_Video(const uint32_t* pixels, QWidget* parent)
    : QWidget(parent),
      pixels_(pixels),
      bitmap_w_(static_cast<int>(kVideoFrameWidth)),
      bitmap_h_(static_cast<int>(kVideoFrameHeight)),
      image_w_(704),
      image_h_(576) {
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(352, 288);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NSImage_Video::Set_Bitmap_Size(int width, int height) {
    // The buffer holds 960 x 576 pixels; a larger frame is shown clipped to it.
    bitmap_w_ = std::clamp(width, 1, static_cast<int>(kVideoFrameWidth));
    bitmap_h_ = std::clamp(height, 1, static_cast<int>(kVideoFrameHeight));
}

void NSImage_Video::Set_Image_Size(int width, int height) {
    image_w_ = std::max(width, 1);
    image_h_ = std::max(height, 1);
}

void NSImage_Video::Set_Native(bool native) {
    native_ = native;
    update();
}

QRect NSImage_Video::Picture_Rect() const {
    const QSize fitted = native_ ? QSize(bitmap_w_, bitmap_h_)
                                 : QSize(image_w_, image_h_).scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize NSImage_Video::sizeHint() const {
    return QSize(704, 576);
}

void NSImage_Video::Show_Picture(const uint32_t* pixels) {
    pixels_ = pixels;
    picture_new_ = true;
    update();
}

QImage NSImage_Video::Picture() const {
    return QImage(reinterpret_cast<const uchar*>(pixels_), static_cast<int>(kVideoFrameWidth),
                  static_cast<int>(kVideoFrameHeight), kVideoFrameWidth * 4, QImage::Format_RGB32);
}

void NSImage_Video::paintEvent(QPaintEvent* /*event*/) {
    ++paints;
    QPainter painter(this);
    const QRect target = Picture_Rect();
    // Only the margins around the picture are filled: the picture is opaque.
    const QRegion margins = QRegion(rect()).subtracted(QRegion(target));
    for (const QRect& r : margins) painter.fillRect(r, Qt::black);
    // A view onto the shown image, no copy: its top-left bitmap_w x bitmap_h.
    const QImage frame(reinterpret_cast<const uchar*>(pixels_), bitmap_w_, bitmap_h_,
                       kVideoFrameWidth * 4, QImage::Format_RGB32);
    if (target.size() != frame.size()) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame);
    if (picture_new_ && on_new_picture_painted) on_new_picture_painted(frame);
    picture_new_ = false;
}

void NSImage_Video::keyPressEvent(QKeyEvent* event) {
    if (full_screen_window_ && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F11)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The view never leaves the main window for full screen: a widget moved out
// of its window and back keeps a native window of its own on X11, which then
// shows a picture that no longer changes and leaves copies of the panel on
// resize. Full screen is a second view of the same buffer instead.
void NSImage_Video::Make_Full_Screen_Window() {
    full_screen_window_ = true;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace vistrel
