/*
 * Shows questions and alerts as Qt message boxes that are opened without waiting, so both methods
 * return while the box is still up, and the box deletes itself once closed.
 */
#include "shell/dvr_list_prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace vistrel {

namespace {

QMessageBox* Make_Box(QMessageBox::Icon icon, const QString& title, const QString& text,
                      QWidget* parent) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::NoButton, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent there is no single window to block, so the box blocks the whole
    // application.
    box->setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    return box;
}

}  // namespace

void Message_Box_Prompts::Ask_Yes_No(const QString& title, const QString& text, Answer answer) {
    QMessageBox* box = Make_Box(QMessageBox::Question, title, text, parent_);
    QPushButton* yes = box->addButton("YES", QMessageBox::YesRole);
    box->addButton("NO", QMessageBox::NoRole);
    box->setDefaultButton(yes);
    QObject::connect(box, &QMessageBox::finished, box, [box, yes, answer = std::move(answer)] {
        // Only the YES button gives true; a box closed in another way counts as NO.
        if (answer) answer(box->clickedButton() == yes);
    });
    box->open();
}

void Message_Box_Prompts::Alert(const QString& title, const QString& text,
                                const QStringList& buttons) {
    QMessageBox* box = Make_Box(QMessageBox::Warning, title, text, parent_);
    for (const QString& b : buttons) box->addButton(b, QMessageBox::AcceptRole);
    box->open();
}

}  // namespace vistrel
