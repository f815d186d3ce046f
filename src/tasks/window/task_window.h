#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "tasks/task_batch.h"

class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTextEdit;

namespace tomewick {

struct AppContext;
class CaptureRunner;
class IntegrityPanel;
struct IntegrityReport;
class StatusView;
struct RunnerConfig;
struct RunnerHooks;
struct PauseEvent;
class TaskLock;
enum class PassKind;

// One stored task: its output settings, chapter rows and the capture controls.
// mode is the CaptureMode: 0 manual, 1 smart, 2 multi-threaded, 3 single-threaded.
class TaskStart : public QDialog {
    Q_OBJECT
public:
    // `adjust` may change the runner's configuration before it loads (tests hand a clock and a capture).
    TaskStart(AppContext& ctx, std::int64_t task_id, bool view, int mode, QWidget* parent = nullptr,
              const std::function<void(RunnerConfig&)>& adjust = {});
    ~TaskStart() override;

    // True when the task finished and its output was written.
    bool isOK() const;
    // Finished, or why not (for a batch's list of books that did not finish).
    TaskOutcome outcome() const;
    // The capture state behind the window (tests look at it).
    const CaptureRunner& runner() const;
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
    enum Column { COL_INDEX = 0, COL_TITLE, COL_URL, COL_FILE, COL_SIZE, COL_STATE };

    void initUI();
    void init_datas(const std::function<void(RunnerConfig&)>& adjust);
    RunnerHooks hooks();
    QPushButton* makeButton(const QString& text, const QString& image);
    std::filesystem::path images() const;
    void status(const QString& text);
    // Locks (true) or unlocks the output settings.
    void disabledOutputWidget(bool disabled);
    void updateButtons();
    void updateRow(std::size_t row, bool scroll);
    // The bar at the share of chapters complete.
    void showCompleteShare();
    // Every runner operation goes through here, so finishing waits until the pass has unwound.
    void runnerCall(const std::function<void()>& call);
    void afterRunner();
    void start(PassKind kind, int part);
    void requestFinish() { m_finishRequested = true; }
    void overTask();
    void onClose();
    void recaptureBook();
    void onBrowse();
    void onSaveModel(int index);
    void onMenu(const QPoint& global);
    // The report of the book as it stands in the panel under the list.
    void showReport(const IntegrityReport& report);
    void fitReportRoom();
    static constexpr int kWindowHeight = 600;
    // The question before the output is written over a book the report finds broken.
    bool confirmOutput(const IntegrityReport& report);
    // "重新捕获这些章节": the report's chapters captured again, then the output when the book is whole.
    void onRecaptureReport();
    // "保留这些章节": the refused chapters kept with their refused text, then the output
    // (task_window_book.cpp).
    void onKeepListed();

    // The book as it stands (task_window_book.cpp): rows, the output of what arrived, removal, and
    // another output form for a whole book.
    void fillChapterRows();
    bool bookWhole() const;
    bool anyChapterIn() const;
    void updateBookButtons();
    // "生成已下载章节": the output from the complete chapters, a note where each missing one belongs.
    void onWriteArrived();
    // The selected chapters removed from the task, after a question.
    void onRemoveChapters();
    // A whole book written again in the form chosen, from its chapter files.
    void onChangeFinishedOutput(int index);
    // The output's message with the "打开目录" button after "开始生成输出文件...".
    void showOutputDone(const QString& message);
    // The book in the format chosen in ctrl_cbbEbookFormat, made by Calibre off the window's thread
    // with the progress window. Called before and after the output, it acts at the one the task's form
    // needs (convertsFromOutput); the line for the output's message telling the file or why there is
    // none, empty when it did nothing.
    QString convertEbook(bool afterOutput);
    // The choice of the other format, from the setting EbookFormat; it names the package to install
    // when the converter is missing.
    QComboBox* makeEbookFormatBox();
    // Opens the save folder; the status line says when it cannot be opened.
    void openSaveFolder(const QString& folder);

    // The status line during a pass (task_window_status.cpp).
    QString countsText() const;
    void showRunnerLine();
    void refreshCounts();
    void announcePass(PassKind kind);
    void showPause(const PauseEvent& event);

    // The pace the task's sites are captured at, and forgetting it (task_window_pace.cpp).
    QLayout* makePaceRow();
    void showPace();
    void onResetPace();
    // The task's own request settings, edited in their dialog (task_window_request.cpp).
    void onRequestSettings();

    AppContext& m_ctx;
    std::int64_t m_taskId;
    bool m_view;
    int m_mode;
    std::unique_ptr<CaptureRunner> m_runner;
    QString m_baseTitle;
    bool m_quiet;  // mode 0: closing does not ask during the first seconds
    int m_quietMs = 10000;
    bool m_shownOnce = false;
    bool m_finishing = false;
    bool m_finishRequested = false;
    bool m_closeConfirmed = false;
    QElapsedTimer m_closeClock;
    bool m_outputLockedAtOpen = false;
    bool m_loadFailed = false;
    // Held while the window is open: no other window or tomewick-cli captures the task meanwhile.
    std::unique_ptr<TaskLock> m_lock;
    bool m_busyElsewhere = false;  // the lock was taken: the window shows why and starts nothing
    QIcon m_iconSuccess, m_iconEmpty;
    QString m_lastStatus;         // the runner's last line, shown again when a site's pause ends
    QString m_pauseText;          // the site's countdown while it lasts
    QString m_countsShown;        // the refusal and retry counts in the line
    bool m_pausedByUser = false;  // the pass ended by 暂停: no report for a run not over
    QString m_paceShown;

    QLineEdit* ctrl_entrySavePath = nullptr;
    QPushButton* ctrl_btnBrowse = nullptr;
    QComboBox* ctrl_cbbSaveModel = nullptr;
    QComboBox* ctrl_cbbCode = nullptr;
    QComboBox* ctrl_cbbEbookFormat = nullptr;
    QTreeWidget* ctrl_treeChapters = nullptr;
    QPushButton* ctrl_btnMulti = nullptr;
    QPushButton* ctrl_btnSingle = nullptr;
    QPushButton* ctrl_btnPause = nullptr;
    QPushButton* ctrl_btnClose = nullptr;
    QPushButton* ctrl_btnRedown = nullptr;
    QPushButton* ctrl_btnWriteArrived = nullptr;
    StatusView* ctrl_textProgress = nullptr;
    QProgressBar* ctrl_progress = nullptr;
    QLabel* ctrl_labPace = nullptr;
    QPushButton* ctrl_btnResetPace = nullptr;
    QPushButton* ctrl_btnRequest = nullptr;
    IntegrityPanel* ctrl_grpReport = nullptr;
    QSplitter* ctrl_splitReport = nullptr;
};

}  // namespace tomewick
