// The window's status line: up to two lines (the connection's state, then
// what became of the latest backup), each kept whole but shown shortened in
// the middle ("...") when it is wider than the line, so that the end of a
// long line (a backup's file name) stays in view. The whole text is its
// tooltip.
#pragma once

#include <QLabel>
#include <QString>

namespace vistrel {

class Status_Label : public QLabel {
public:
    static constexpr int kLines = 2;
    explicit Status_Label(QWidget* parent);
    void Set_Line(const QString& line);
    const QString& Line() const { return line_; }
    // Never wider than the window gives it: the line is shortened instead.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Fit();
    QString line_;
};

}  // namespace vistrel
