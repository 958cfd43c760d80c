// The recorder box and the keyboard: moving through the box with the arrow
// keys, Page Up/Down, Home, End or the wheel only shows another recorder's
// name; Enter (or picking an item from the open list) connects to it. A
// plain combo box would connect to every recorder an arrow key passes.
#pragma once

#include <QObject>
#include <functional>

class QComboBox;

namespace vistrel {

class Recorder_Box_Keys final : public QObject {
public:
    // `choose` is called with the item shown when Enter is pressed.
    Recorder_Box_Keys(QComboBox& box, std::function<void(int)> choose);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show_Item(int index);

    QComboBox& box_;
    std::function<void(int)> choose_;
};

}  // namespace vistrel
