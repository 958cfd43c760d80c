// A notice over the video view, saying why it shows no live picture ("No
// picture from the recorder since 12:03:07" and the cause). It keeps itself
// centred over its view as the view is resized.
#pragma once

#include <QLabel>
#include <QString>

namespace vistrel {

class Picture_Notice final : public QLabel {
public:
    explicit Picture_Notice(QWidget* view);
    // Shows `text` over the view (lines split at "\n").
    void Say(const QString& text);
    void Clear();
    bool Shown() const { return !isHidden(); }

private:
    void Place();
};

}  // namespace vistrel
