#include "shell/status_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QStringList>
#include <algorithm>

namespace vistrel {

Status_Label::Status_Label(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for both lines from the start: a backup's note never makes the
    // window grow.
    setMinimumHeight(kLines * fontMetrics().lineSpacing() + 4);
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
    return {0, std::max(QLabel::minimumSizeHint().height(), minimumHeight())};
}

void Status_Label::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Fit();
}

// Each line is shortened on its own, so one message never cuts into another.
void Status_Label::Fit() {
    QStringList shown;
    for (const QString& line : line_.split('\n'))
        shown << fontMetrics().elidedText(line, Qt::ElideMiddle, contentsRect().width());
    setText(shown.join('\n'));
}

}  // namespace vistrel
