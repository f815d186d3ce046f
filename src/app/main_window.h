#pragma once

// The main window: toolbar, the list of download tasks with text progress bars, the status line,
// and every command that opens another window or changes a task.

#include "gui/app_context.h"
#include "storage/task_run_store.h"
#include "storage/task_status_store.h"
#include "storage/task_store.h"
#include "tasks/task_batch.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>

class QLineEdit;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tomewick {

class StatusView;

class main : public QWidget, public MainWindowLink {
    Q_OBJECT
public:
    static constexpr int INT_WINDOW_WIDTH = 785;
    static constexpr int INT_WINDOW_HEIGHT = 500;

    // Makes the tables, loads the settings and the tasks; the start-up note is shown by showStartupNote().
    explicit main(AppContext& ctx, QWidget* parent = nullptr);

    // The read-me note of the help folder, when it is there (modal).
    void showStartupNote();

    // The bar of 23 characters, a blank and the percentage with two decimals.
    static QString progressText(std::int64_t complete, std::int64_t chapters);
    // "empty.png", "part.png" or "complete.png".
    static QString stateImageName(std::int64_t complete, std::int64_t chapters);

    // MainWindowLink
    void addTaskToMainWindow(std::int64_t task_id, int start) override;
    void openTaskWindow(std::int64_t task_id) override;
    void setTaskInfo(std::int64_t task_id, int complete) override;
    void refreshTask(std::int64_t task_id) override;

    // No ids: reload everything; ids without `add`: update those rows; ids with `add`: insert them at
    // the top numbered from index + 1. Returns the name of the last task read.
    QString refreshTasks(const QList<std::int64_t>& items = {}, int index = 0, int add = 0);
    // From the settings dialog: time-out, tries, threads, encoding, tooltip time.
    void receiveDatas(int timeout, int tries, int threads, const QString& code, int tipTime);

    // Commands
    void onNewTask();
    void onOpenTask();
    void onStartTasks(bool all, int mode);
    void onRestartTasks();
    void onDeleteTask();
    void onRefresh() { refreshTasks(); }
    void onRefreshSelected();
    void onOpenFolder();
    // Reads the focused task's contents again, adds the new chapters, says what changed and captures them.
    void onUpdateTask();
    // 更新全部连载: every ongoing task's contents read again in the background, one book at a time, the
    // new chapters added; the summary lists each book and offers to download the new chapters.
    void onUpdateAllTasks();
    // The selected tasks' books marked ongoing or finished (the pop-up menu's 连载状态).
    void onSetTaskStatus(TaskStatus status);
    void onWebSites();
    void onCaptureLog();
    void onSetup();
    void onHelp();
    void onAbout();

    // Opens a task window and returns how it ended (the program installs openTaskStart; tests
    // install their own to run batches without captures).
    using TaskWindowOpener = std::function<TaskOutcome(std::int64_t task_id, bool view, int mode)>;
    void setTaskWindowOpener(TaskWindowOpener opener) { m_openTask = std::move(opener); }

    // The pop-up menu with its entries enabled as they would be for the current selection.
    QMenu* preparedPopupMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void initUI();
    void initMenu();
    void init_datas();
    void setStatus(const QString& text);
    void fillRow(QTreeWidgetItem* item, std::int64_t complete, std::int64_t chapters);
    std::int64_t taskIdOf(const QTreeWidgetItem* item) const;
    QIcon icon(const QString& name) const;

    // The task list for many books (main_window_list.cpp).
    QTreeWidgetItem* newTaskItem(const TaskRow& task, int number);
    void setSortKeys(QTreeWidgetItem* item, std::int64_t complete, std::int64_t chapters);
    void fillRunColumns(QTreeWidgetItem* item);
    void loadRuns();
    // A task window ended: when, and its reason when unfinished, kept for the list.
    void noteRun(std::int64_t task_id, const TaskOutcome& outcome);
    void onSortTasks(int column);
    void applySort();
    void onFilterTasks(bool say = true);
    // Starts the unfinished tasks of `ids` one after the other; how the batch went, for the status line.
    QString runBatch(const QList<std::int64_t>& ids, int mode);
    // The library entries of the pop-up menu (main_window_update.cpp).
    void initLibraryMenu();
    void prepareLibraryMenu(bool selected);
    // The name cell of a row: bold with the count when the last 更新全部连载 found new chapters,
    // its tooltip saying whether the book is ongoing.
    void markLibraryRow(QTreeWidgetItem* item);
    // A toolbar button by its tool name (its object name).
    QToolButton* toolButton(const QString& name) const;

    // 重下 and 删除 change only tasks no other window or program is downloading (main_window_reset.cpp).
    struct HeldTasks;
    HeldTasks claimSelected(const QList<QTreeWidgetItem*>& rows);
    // The selected tasks were all refused: the reason in a box and the status line.
    void refuseAll(const QString& title, const QString& done, const HeldTasks& tasks);

    AppContext& m_ctx;
    TaskWindowOpener m_openTask;
    QTreeWidget* ctrl_treeTasks = nullptr;
    QLineEdit* ctrl_entryKeyword = nullptr;
    int m_sortColumn = -1;  // none: newest first
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    std::map<std::int64_t, TaskRunRecord> m_runs;
    StatusView* ctrl_status = nullptr;
    QMenu* ctrl_menu = nullptr;
    QList<QToolButton*> ctrl_buttons;  // each named by its tool: "新建", "开始1", …
    QList<QAction*> m_menuActions;
    bool m_updating = false;  // a contents walk of onUpdateTask or onUpdateAllTasks is under way
    std::map<std::int64_t, std::size_t> m_newChapters;  // found by the last 更新全部连载
    std::map<std::int64_t, TaskStatus> m_statuses;
    QAction* ctrl_actUpdateAll = nullptr;
    QAction* ctrl_actOngoing = nullptr;
    QAction* ctrl_actFinished = nullptr;
    QMenu* m_statusMenu = nullptr;
    bool m_wizardOpen = false;  // 新建's wizard runs: a task to start waits until it has closed
    std::int64_t m_startAfterWizard = 0;
};

}  // namespace tomewick
