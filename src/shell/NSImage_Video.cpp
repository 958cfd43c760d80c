#include "shell/NSImage_Video.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "engine/window_verbs.h"
#include "shell/video_surface.h"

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
    Place_Surface();
}

void NSImage_Video::Set_Image_Size(int width, int height) {
    image_w_ = std::max(width, 1);
    image_h_ = std::max(height, 1);
    Place_Surface();
}

void NSImage_Video::Set_Native(bool native) {
    native_ = native;
    Place_Surface();
    update();
}

void NSImage_Video::Use_Surface(Shm_Images& images) {
    if (surface_ != nullptr) return;
    surface_ = new Video_Surface(images, this);
    surface_->hide();
}

bool NSImage_Video::Surface_Shown() const {
    return surface_ != nullptr && surface_->isVisibleTo(this);
}

// Labels and icons over the picture (the badge, the timeline, the notice)
// would be hidden by the native window: it covers only the rows between those
// at the top and those at the bottom, and the view paints the rest.
QRect NSImage_Video::Surface_Band() const {
    const QRect target = Picture_Rect();
    if (surface_failed_ || target.size() != QSize(bitmap_w_, bitmap_h_)) return {};
    int top = target.top();
    int bottom = target.bottom() + 1;
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget == nullptr || widget == surface_ || !widget->isVisibleTo(this)) continue;
        const QRect over = widget->geometry().intersected(target);
        if (over.isEmpty()) continue;
        if (over.center().y() < target.center().y()) {
            top = std::max(top, over.bottom() + 1);
        } else {
            bottom = std::min(bottom, over.top());
        }
    }
    // Most of the picture, or none of it.
    if (bottom - top < target.height() / 2) return {};
    return QRect(target.left(), top, target.width(), bottom - top);
}

bool NSImage_Video::Place_Surface() {
    if (surface_ == nullptr) return false;
    const QRect band = Surface_Band();
    const bool was = Surface_Shown();
    if (!band.isEmpty()) {
        if (surface_->geometry() != band) {
            surface_->setGeometry(band);
            update();
        }
        if (!was) surface_->show();
        return true;
    }
    if (was) {
        surface_->hide();
        picture_new_ = true;
        update();
    }
    return false;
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
    if (Place_Surface()) {
        const QRect band = surface_->geometry();
        const QRect target = Picture_Rect();
        if (surface_->Show(pixels, band.top() - target.top(), bitmap_w_, band.height())) {
            if (on_new_picture_painted) on_new_picture_painted(Frame());
            // The rows beside the band, under the labels, are the view's.
            const QRegion rest = QRegion(target).subtracted(QRegion(band));
            if (!rest.isEmpty()) update(rest);
            return;
        }
        // The window cannot take the images: painted here from now on.
        surface_failed_ = true;
        Place_Surface();
    }
    picture_new_ = true;
    update();
}

QImage NSImage_Video::Frame() const {
    return QImage(reinterpret_cast<const uchar*>(pixels_), bitmap_w_, bitmap_h_,
                  kVideoFrameWidth * 4, QImage::Format_RGB32);
}

void NSImage_Video::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Place_Surface();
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
    // The child window shows the picture's rows it covers.
    if (Surface_Shown()) {
        const QRegion rest = QRegion(target).subtracted(QRegion(surface_->geometry()));
        if (rest.isEmpty()) return;
        painter.setClipRegion(rest);
    }
    // A view onto the shown image, no copy: its top-left bitmap_w x bitmap_h.
    const QImage frame = Frame();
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
