// The questions and alerts of the DVR list window, behind an interface so
// that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace vistrel {

class Dvr_List_Prompts {
public:
    virtual ~Dvr_List_Prompts() = default;
    // A question with the buttons "YES" (default) and "NO"; true for "YES".
    virtual bool Ask_Yes_No(const QString& title, const QString& text) = 0;
    // An alert with the given buttons; the answer is not used.
    virtual void Alert(const QString& title, const QString& text, const QStringList& buttons) = 0;
};

// Modal message boxes over `parent`.
class Message_Box_Prompts final : public Dvr_List_Prompts {
public:
    explicit Message_Box_Prompts(QWidget* parent) : parent_(parent) {}
    // The window the boxes are centred over.
    void Set_Parent(QWidget* parent) { parent_ = parent; }
    bool Ask_Yes_No(const QString& title, const QString& text) override;
    void Alert(const QString& title, const QString& text, const QStringList& buttons) override;

private:
    QWidget* parent_;
};

}  // namespace vistrel
