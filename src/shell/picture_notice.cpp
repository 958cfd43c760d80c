#include "shell/picture_notice.h"

#include <QWidget>
#include <algorithm>

#include "shell/video_overlay.h"

namespace vistrel {

namespace {
constexpr int kMargin = 24;  // room kept between the notice and the view's edges
}  // namespace

Picture_Notice::Picture_Notice(QWidget* view) : QLabel(view) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents);  // the view's double click goes on working
    setStyleSheet(
        "QLabel { color: #ffffff; background-color: rgba(0, 0, 0, 170);"
        " border: 1px solid #e0a030; border-radius: 4px; padding: 10px; font-size: 15px; }");
    Follow_View_Size(*this, *view, [this] {
        if (Shown()) Place();
    });
    hide();
}

void Picture_Notice::Say(const QString& text) {
    if (text == this->text() && Shown()) return;
    setText(text);
    Place();
    show();
    raise();
}

void Picture_Notice::Clear() {
    hide();
    setText(QString());
}

void Picture_Notice::Place() {
    const QWidget* view = parentWidget();
    const int width = std::max(120, std::min(520, view->width() - 2 * kMargin));
    setFixedWidth(width);
    const int height = heightForWidth(width);
    resize(width, height > 0 ? height : sizeHint().height());
    move((view->width() - this->width()) / 2, (view->height() - this->height()) / 2);
}

}  // namespace vistrel
