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
    repaint();
}

}  // namespace vistrel
