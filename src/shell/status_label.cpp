#include "shell/status_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace vistrel {

Status_Label::Status_Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void Status_Label::Set_Line(const QString& line) {
    if (line == line_) return;
    line_ = line;
    setToolTip(line_);
    Fit();
    // The tick may run for a while before the event loop gets to paint.
    repaint();
}

QSize Status_Label::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void Status_Label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

void Status_Label::Fit() {
    setText(fontMetrics().elidedText(line_, Qt::ElideMiddle, contentsRect().width()));
}

}  // namespace vistrel
