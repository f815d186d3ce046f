#pragma once

// A small modal window with one or two progress bars and a Cancel button, driven by a long loop
// (table-of-contents walk, preset import) through ProgressReporter.

#include "engine/progress.h"

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tomewick {

class Prompter;

class progressWindow : public QDialog, public ProgressReporter {
    Q_OBJECT
public:
    static constexpr int INT_BAR_MAX = 300;

    progressWindow(Prompter* prompter, const QString& title, int count, QWidget* parent = nullptr,
                   int bars = 1);

    void progressUpdate1(int index, const QString& text = {});
    void progressUpdate2(int index, const QString& text = {});
    void setTitle(const QString& text) { setWindowTitle(text); }
    void setCount(int count) { m_count = count; }
    // False once the user has cancelled.
    bool isGo() const { return m_go; }

    // ProgressReporter: open shows the window (non-blocking), update drives bar 1.
    using QDialog::open;
    void open(std::string_view title, int steps) override;
    void update(int step, std::string_view text) override;
    bool cancelled() const override { return !m_go; }
    void close() override;

    // Cancel as the button does: asks, and on Yes stops.
    void onCancel();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    void initUI(int bars);
    bool askCancel();
    void updateBar(QProgressBar* bar, QLabel* label, int index, const QString& text);

    Prompter* m_prompter;
    int m_count;
    bool m_go = true;
    bool m_shown = false;
    bool m_closing = false;
    QLabel* ctrl_label1 = nullptr;
    QLabel* ctrl_label2 = nullptr;
    QProgressBar* ctrl_bar1 = nullptr;
    QProgressBar* ctrl_bar2 = nullptr;
    QPushButton* ctrl_btnCancel = nullptr;
};

}  // namespace tomewick
