#include "shell/dvr_list_prompts.h"

#include <QMessageBox>
#include <QPushButton>

namespace vistrel {

bool Message_Box_Prompts::Ask_Yes_No(const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent_);
    QPushButton* yes = box.addButton("YES", QMessageBox::YesRole);
    box.addButton("NO", QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

void Message_Box_Prompts::Alert(const QString& title, const QString& text,
                                const QStringList& buttons) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent_);
    for (const QString& b : buttons) box.addButton(b, QMessageBox::AcceptRole);
    box.exec();
}

}  // namespace vistrel
