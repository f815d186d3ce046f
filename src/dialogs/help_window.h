#pragma once

// The help window: the start-up read-me note (mode 0, which the user can turn off) or the help text
// (mode 1), each a formatted text file of the help folder.

#include "gui/app_context.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QPushButton;
class QTextEdit;

namespace tomewick {

class readme : public QDialog {
    Q_OBJECT
public:
    readme(AppContext& ctx, int mode = 0, QWidget* parent = nullptr);

    // Shows the file modally; returns at once when there is nothing to show.
    void run();
    // Prepares the content; false when there is nothing to show (the error box was shown in help mode).
    bool prepare();
    // Clears the view and appends each run of the file with its own look.
    void loadContent();
    std::filesystem::path filePath() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void initUI();

    AppContext& m_ctx;
    int m_mode;
    QTextEdit* ctrl_txtContent = nullptr;
    QCheckBox* ctrl_chkNoMore = nullptr;
    QPushButton* ctrl_btnClose = nullptr;
};

// One run of a help file: its text and look (an invalid look uses the view's default).
struct HelpRun {
    QString text;
    bool element = false;  // false: top-level text in the view's own font
    bool valid = true;     // false: size or colour could not be read
    QString family;
    int size = 12;
    QString color;
    bool bold = false;
};
std::vector<HelpRun> parseHelpText(const std::string& utf8);

}  // namespace tomewick
