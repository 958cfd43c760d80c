/*
 * Draws the two loudspeaker widgets and keeps them in step with the engine. Pointer movement and
 * clicks only call the engine, telling it whether the movement was over an icon (true) or over the
 * video view (false). What is shown changes when Trumpet_Icons::Update reads the status back, or
 * when Hide_All hides both, so a click becomes visible with the next Update.
 */
#include "shell/NSImage_Trumpet_BG.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "engine/engine_face.h"

namespace vistrel {

namespace {

constexpr int kIconSize = 36;
constexpr int kIconMargin = 8;

}  // namespace

NSImage_Trumpet_BG::NSImage_Trumpet_BG(Engine& e, Speaker_Icon tag, QWidget* parent)
    : QWidget(parent), e_(e), tag_(tag) {
    setFixedSize(kIconSize, kIconSize);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tag == Speaker_Icon::On ? "Sound on: click to switch it off"
                                       : "Sound off: click to switch it on");
    // Hidden explicitly, so that showing the parent does not bring the icon up before Update calls
    // setVisible.
    hide();
}

void NSImage_Trumpet_BG::Set_Dimmed(bool dimmed) {
    // Update sets this on both icons at every call; an unchanged value costs no repaint.
    if (dimmed_ == dimmed) return;
    dimmed_ = dimmed;
    update();
}

void NSImage_Trumpet_BG::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (dimmed_) p.setOpacity(0.5);
    p.setBrush(QColor(0, 0, 0, 140));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(rect(), 6, 6);
    // The loudspeaker: a box and its cone.
    QPainterPath cone;
    cone.moveTo(7, 14);
    cone.lineTo(12, 14);
    cone.lineTo(19, 8);
    cone.lineTo(19, 28);
    cone.lineTo(12, 22);
    cone.lineTo(7, 22);
    cone.closeSubpath();
    p.setBrush(Qt::white);
    p.drawPath(cone);
    p.setBrush(Qt::NoBrush);
    if (tag_ == Speaker_Icon::On) {
        p.setPen(QPen(Qt::white, 2));
        // Qt counts arc angles in sixteenths of a degree: starting at -60 and spanning 120
        // degrees, both waves open to the right, centred on y = 18 like the cone.
        p.drawArc(QRect(16, 12, 8, 12), -60 * 16, 120 * 16);
        p.drawArc(QRect(15, 8, 14, 20), -60 * 16, 120 * 16);
    } else {
        p.setPen(QPen(QColor(230, 60, 60), 2.5));
        p.drawLine(23, 13, 31, 23);
        p.drawLine(31, 13, 23, 23);
    }
}

void NSImage_Trumpet_BG::mouseMoveEvent(QMouseEvent* event) {
    Speaker_Pointer_Moved(e_, true);
    // Accepted, so the move does not go on to the video view, whose filter would report false
    // right after this true.
    event->accept();
}

void NSImage_Trumpet_BG::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Switch_Sound(e_);
    event->accept();
}

Trumpet_Icons::Trumpet_Icons(Engine& e, QWidget* video_view) : QObject(video_view), e_(e) {
    Image_Trumpet_On = new NSImage_Trumpet_BG(e, Speaker_Icon::On, video_view);
    Image_Trumpet_Off = new NSImage_Trumpet_BG(e, Speaker_Icon::Off, video_view);
    for (QWidget* icon :
         {static_cast<QWidget*>(Image_Trumpet_On), static_cast<QWidget*>(Image_Trumpet_Off)}) {
        icon->move(kIconMargin, kIconMargin);
    }
    // Without tracking, Qt sends moves only while a button is held, and the filter below would
    // miss plain hovering.
    video_view->setMouseTracking(true);
    video_view->installEventFilter(this);
}

void Trumpet_Icons::Update() {
    Picture_Status status;
    Read_Picture_Status(e_, status);
    const Speaker_Shown shown = Speaker_Of(status);
    // At most one icon is visible; Speaker_Icon::None matches neither test and hides both.
    Image_Trumpet_On->setVisible(shown.icon == Speaker_Icon::On);
    Image_Trumpet_Off->setVisible(shown.icon == Speaker_Icon::Off);
    Image_Trumpet_On->Set_Dimmed(!shown.hovered);
    Image_Trumpet_Off->Set_Dimmed(!shown.hovered);
    if (shown.icon != Speaker_Icon::None)
        (shown.icon == Speaker_Icon::On ? Image_Trumpet_On : Image_Trumpet_Off)->raise();
}

void Trumpet_Icons::Hide_All() {
    Image_Trumpet_On->hide();
    Image_Trumpet_Off->hide();
}

bool Trumpet_Icons::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) Speaker_Pointer_Moved(e_, false);
    // The base class returns false, so the video view still gets the event.
    return QObject::eventFilter(watched, event);
}

}  // namespace vistrel
