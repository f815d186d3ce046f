#pragma once

// Every question, message box and file chooser of the program goes through a Prompter, so tests can
// answer them without a dialog ever blocking.

#include <QFileDialog>
#include <QMessageBox>
#include <QString>

#include <memory>

class QWidget;

namespace tomewick {

enum class Answer { Yes, No, Cancel, Ok };

class Prompter {
public:
    virtual ~Prompter() = default;
    // Yes/No, or Yes/No/Cancel with `withCancel`; closing the box answers Cancel (No without Cancel).
    virtual Answer question(QWidget* parent, const QString& title, const QString& text,
                            bool withCancel = false) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // Empty text when the user cancels.
    virtual QString existingDirectory(QWidget* parent, const QString& title, const QString& start) = 0;
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                                 const QString& filter) = 0;
    // A one-line text prompt filled with `value`; empty text when the user cancels.
    virtual QString textInput(QWidget* parent, const QString& title, const QString& label,
                              const QString& value) = 0;
};

// A box as BoxPrompter shows it: the buttons read "是", "否", "取消" and "确定", the words the questions
// refer to (【是】…【否】…【取消】), whatever translations are installed.
// The extension of the first file pattern of a dialog filter ("INI 文件 (*.ini);;..." gives "ini").
QString defaultSuffixOf(const QString& filter);
// The save-file dialog the prompter shows: names typed without an extension get the filter's.
std::unique_ptr<QFileDialog> makeSaveDialog(QWidget* parent, const QString& title, const QString& start,
                                            const QString& filter);
std::unique_ptr<QMessageBox> makeMessageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                            const QString& text, QMessageBox::StandardButtons buttons);

// The real boxes: QMessageBox and QFileDialog.
class BoxPrompter : public Prompter {
public:
    Answer question(QWidget* parent, const QString& title, const QString& text,
                    bool withCancel = false) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    QString existingDirectory(QWidget* parent, const QString& title, const QString& start) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& start,
                         const QString& filter) override;
    QString textInput(QWidget* parent, const QString& title, const QString& label,
                      const QString& value) override;
};

}  // namespace tomewick
