#include "gui/prompter.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>

#include <utility>

namespace tomewick {

std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, parent);
    const std::pair<QMessageBox::StandardButton, QString> labels[] = {
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")},
        {QMessageBox::Cancel, QStringLiteral("取消")},
        {QMessageBox::Ok, QStringLiteral("确定")},
    };
    for (const auto& [which, label] : labels) {
        if (QAbstractButton* b = box->button(which)) {
            b->setText(label);
        }
    }
    return box;
}

Answer BoxPrompter::question(QWidget* parent, const QString& title, const QString& text, bool withCancel) {
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) {
        buttons |= QMessageBox::Cancel;
    }
    auto box = makeMessageBox(QMessageBox::Question, parent, title, text, buttons);
    box->setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box->exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return withCancel ? Answer::Cancel : Answer::No;
    }
}

void BoxPrompter::information(QWidget* parent, const QString& title, const QString& text) {
    makeMessageBox(QMessageBox::Information, parent, title, text, QMessageBox::Ok)->exec();
}

void BoxPrompter::warning(QWidget* parent, const QString& title, const QString& text) {
    makeMessageBox(QMessageBox::Warning, parent, title, text, QMessageBox::Ok)->exec();
}

void BoxPrompter::error(QWidget* parent, const QString& title, const QString& text) {
    makeMessageBox(QMessageBox::Critical, parent, title, text, QMessageBox::Ok)->exec();
}

QString BoxPrompter::existingDirectory(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString BoxPrompter::openFileName(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, start, filter);
}

QString defaultSuffixOf(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([^\s;)*]+))"));
    const QRegularExpressionMatch m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

std::unique_ptr<QFileDialog> makeSaveDialog(QWidget* parent, const QString& title, const QString& start,
                                            const QString& filter) {
    auto dialog = std::make_unique<QFileDialog>(parent, title, start, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the first filter's, so the file shows under that filter
    // when it is opened again; the overwrite question then asks about the real name.
    dialog->setDefaultSuffix(defaultSuffixOf(filter));
    return dialog;
}

QString BoxPrompter::saveFileName(QWidget* parent, const QString& title, const QString& start,
                                  const QString& filter) {
    auto dialog = makeSaveDialog(parent, title, start, filter);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog->selectedFiles().first();
}

QString BoxPrompter::textInput(QWidget* parent, const QString& title, const QString& label,
                               const QString& value) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, value, &ok);
    return ok ? text : QString();
}

}  // namespace tomewick
