#include "shell/recorder_box_keys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QWheelEvent>
#include <algorithm>

namespace vistrel {

Recorder_Box_Keys::Recorder_Box_Keys(QComboBox& box, std::function<void(int)> choose)
    : QObject(&box), box_(box), choose_(std::move(choose)) {
    box_.installEventFilter(this);
    box_.setToolTip("The recorder to connect to: arrow keys choose, Enter connects");
}

void Recorder_Box_Keys::Show_Item(int index) {
    if (box_.count() == 0) return;
    box_.setCurrentIndex(std::clamp(index, 0, box_.count() - 1));
}

bool Recorder_Box_Keys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &box_) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        // Scrolling over the box must not connect either; it is left alone.
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
        return QObject::eventFilter(watched, event);  // Alt+Down opens the list
    const int at = box_.currentIndex();
    switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Left: Show_Item(at - 1); return true;
        case Qt::Key_Down:
        case Qt::Key_Right: Show_Item(at + 1); return true;
        case Qt::Key_PageUp:
        case Qt::Key_Home: Show_Item(0); return true;
        case Qt::Key_PageDown:
        case Qt::Key_End: Show_Item(box_.count() - 1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (at >= 0 && choose_) choose_(at);
            return true;
        default: return QObject::eventFilter(watched, event);
    }
}

}  // namespace vistrel
