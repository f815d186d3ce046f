#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>

class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTextEdit;

namespace tomewick {

struct AppContext;
class CaptureRunner;

// One stored task: its output settings, chapter rows and the capture controls.
// mode is the CaptureMode: 0 manual, 1 smart, 2 multi-threaded, 3 single-threaded.
class TaskStart : public QDialog {
    Q_OBJECT
public:
    TaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent = nullptr);
    ~TaskStart() override;

    // True when the task finished and its output was written.
    bool isOK() const;

    // Locks (true) or unlocks the output settings.
    void disabledOutputWidget(bool disabled);

    // For tests and the main window's checks.
    CaptureRunner& runner();
    QTreeWidget* chapterList() const;
    QPushButton* button(int index) const;  // 0 multi, 1 single, 2 pause, 3 close, 4 reset
    QLineEdit* savePathEntry() const;
    QComboBox* saveModelBox() const;
    QComboBox* codeBox() const;
    QTextEdit* progressLine() const;
    QProgressBar* progressBar() const;
    // Closing asks only after this delay in mode 0 (10 s by default).
    void setQuietCloseMs(int ms);
    // Runs a row action (1 copy address, 2 open in browser, other: open chapter file) on a row.
    void rowAction(int row, int action);
    // Passes over the selected rows, as the pop-up menu does.
    void onCaptureSelectionChapters(int model, bool recapture);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tomewick
