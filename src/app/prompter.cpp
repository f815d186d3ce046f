#include "app/prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace tomewick {

Answer BoxPrompter::question(QWidget* parent, const QString& title, const QString& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) {
        buttons |= QMessageBox::Cancel;
    }
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return withCancel ? Answer::Cancel : Answer::No;
    }
}

void BoxPrompter::information(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
}

void BoxPrompter::warning(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::warning(parent, title, text);
}

void BoxPrompter::error(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::critical(parent, title, text);
}

QString BoxPrompter::existingDirectory(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString BoxPrompter::openFileName(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString BoxPrompter::saveFileName(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, start, filter);
}

}  // namespace tomewick
