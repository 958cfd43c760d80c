#include "shell/NSImage_Video.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <algorithm>

#include "media/mobile_service.h"

namespace vistrel {

NSImage_Video::NSImage_Video(uint8_t* rgb, QWidget* parent)
    : QWidget(parent),
      rgb_(rgb),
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

QRect NSImage_Video::Picture_Rect() const {
    const QSize fitted = QSize(image_w_, image_h_).scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QSize NSImage_Video::sizeHint() const {
    return QSize(704, 576);
}

void NSImage_Video::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    const QImage frame(rgb_, bitmap_w_, bitmap_h_, static_cast<qsizetype>(kVideoFrameStride),
                       QImage::Format_RGB888);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(Picture_Rect(), frame);
}

void NSImage_Video::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && full_screen_) {
        Leave_Full_Screen();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing the full-screen window (the desktop's close key) brings the view
// back into the main window instead of losing it.
void NSImage_Video::closeEvent(QCloseEvent* event) {
    if (full_screen_) {
        event->ignore();
        Leave_Full_Screen();
        return;
    }
    QWidget::closeEvent(event);
}

void NSImage_Video::Enter_Full_Screen() {
    if (full_screen_) return;
    home_ = parentWidget();
    QScreen* window_screen = screen();  // full screen on the screen the window is on
    full_screen_ = true;
    setParent(nullptr);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    if (window_screen != nullptr) setScreen(window_screen);
    showFullScreen();
    setFocus();
}

void NSImage_Video::Leave_Full_Screen() {
    if (!full_screen_) return;
    full_screen_ = false;
    setWindowFlags(Qt::Widget);
    setParent(home_);
    if (home_ != nullptr && home_->layout() != nullptr) home_->layout()->addWidget(this);
    show();
}

}  // namespace vistrel
