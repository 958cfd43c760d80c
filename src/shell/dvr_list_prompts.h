// The questions and alerts of the DVR list window, behind an interface so
// that tests can answer them.
//
// Questions never run an event loop of their own: the answer comes through a
// callback, so the service tick, the connection and the video go on while a
// question is open.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace vistrel {

class Dvr_List_Prompts {
public:
    using Answer = std::function<void(bool yes)>;
    virtual ~Dvr_List_Prompts() = default;
    // A question with the buttons "YES" (default) and "NO"; `answer` gets true
    // for "YES", now or when the user answers.
    virtual void Ask_Yes_No(const QString& title, const QString& text, Answer answer) = 0;
    // An alert with the given buttons; the answer is not used. Returns at once.
    virtual void Alert(const QString& title, const QString& text, const QStringList& buttons) = 0;
};

// Window-modal message boxes over `parent`: they block input to that window
// only, and return at once.
class Message_Box_Prompts final : public Dvr_List_Prompts {
public:
    explicit Message_Box_Prompts(QWidget* parent) : parent_(parent) {}
    // The window the boxes are centred over.
    void Set_Parent(QWidget* parent) { parent_ = parent; }
    void Ask_Yes_No(const QString& title, const QString& text, Answer answer) override;
    void Alert(const QString& title, const QString& text, const QStringList& buttons) override;

private:
    QWidget* parent_;
};

}  // namespace vistrel
