// The main window's updates of ongoing books: one book (更新章节), every ongoing book at once
// (更新全部连载), and whether a book is still ongoing (the pop-up menu's 连载状态).

#include "app/main_window.h"
#include "dialogs/progress_window.h"
#include "engine/constants.h"
#include "gui/background_job.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "tasks/book_update.h"
#include "tasks/capture_runner.h"
#include "tasks/library_update.h"
#include "tasks/task_repair.h"

#include <QActionGroup>
#include <QFont>
#include <QMenu>
#include <QTreeWidget>

#include <memory>

namespace tomewick {

namespace {

const QColor kNewChaptersColour(0, 0, 200);

}  // namespace

void main::onUpdateTask() {
    QTreeWidgetItem* item = ctrl_treeTasks->currentItem();
    if (!item) {
        setStatus(QStringLiteral("请@2选择@2要更新章节的任务后再使用此命令"));
        return;
    }
    if (m_updating) {
        return;
    }
    const std::int64_t id = taskIdOf(item);
    const QString title = QStringLiteral("更新章节");
    // Held from the walk to the new list; the task window that downloads the new chapters takes its own.
    auto lock = claimTask(m_ctx.folder, id);
    if (!lock) {
        m_ctx.prompter->warning(this, title, q(lock.error()));
        return;
    }
    auto walk = readContentsWalk(m_ctx.folder, id);
    if (!walk) {
        m_ctx.prompter->warning(this, title, QStringLiteral("无法读取任务：%1").arg(q(walk.error())));
        return;
    }
    // The walk runs off the GUI thread (the window keeps answering); the database is written here.
    auto contents = std::make_shared<Result<std::vector<ContentsEntry>>>(
        Result<std::vector<ContentsEntry>>::failure("已取消读取目录"));
    auto facts = std::make_shared<ContentsFacts>();
    const int timeout = m_ctx.settings.Timeout, tries = m_ctx.settings.TryTime;
    m_updating = true;
    setStatus(QStringLiteral("正在读取“@1%1@1”的目录……").arg(item->text(1)));
    progressWindow view(m_ctx.prompter, title, 0, this);
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    runBackgroundJob(
        &view,
        [walk = *walk, contents, facts, timeout, tries](ProgressReporter& progress) {
            *contents = walkContentsPage(walk, &progress, timeout, tries, *facts);
        },
        [] { return false; });
    m_updating = false;
    item = findRow(ctrl_treeTasks, QString::number(id));
    if (!item) {
        return;  // the task left the list meanwhile
    }
    const QString name = item->text(1);
    if (!*contents) {
        setStatus(QStringLiteral("“@1%1@1”的目录读取失败，任务未改动。").arg(name));
        m_ctx.prompter->warning(this, title,
                                QStringLiteral("目录读取失败，任务未改动：\n%1").arg(q(contents->error())));
        return;
    }
    // Another book at the contents address would be merged into this one: only when the user says so.
    if (auto other = anotherBookReason(m_ctx.folder, id, facts->bookName, **contents);
        other && !other->empty()) {
        const QString text = q(*other) + QStringLiteral("\n\n是否仍然把网站列出的新章节加入本书？");
        if (m_ctx.prompter->question(this, title, text) != Answer::Yes) {
            setStatus(QStringLiteral("“@1%1@1”的目录页现在是另一本书，任务未改动。").arg(name));
            return;
        }
    }
    auto update = updateTaskChapters(m_ctx.folder, id, **contents);
    if (!update) {
        setStatus(QStringLiteral("“@1%1@1”更新失败，任务未改动。").arg(name));
        m_ctx.prompter->warning(this, title,
                                QStringLiteral("任务更新失败，任务未改动：\n%1").arg(q(update.error())));
        return;
    }
    const bool finished =
        facts->status == BookStatus::Finished && noteSiteStatus(m_ctx.folder, id, facts->status);
    refreshTasks({id});
    QStringList lines;
    for (const std::string& line : bookUpdateLines(*update)) {
        lines << q(line);
    }
    if (finished) {
        lines << QStringLiteral("网站标明本书已完结：“更新全部连载”不再更新它。");
    }
    auto counts = loadTaskCount(m_ctx.folder, id);
    const bool capture = counts && counts->complete < counts->total;
    if (capture) {
        lines << QString() << QStringLiteral("点击【确定】后开始下载，完成后重新生成输出文件。");
    }
    m_ctx.prompter->information(this, title, lines.join(QLatin1Char('\n')));
    setStatus(update->added.empty()
                  ? QStringLiteral("“@1%1@1”没有新章节。").arg(name)
                  : QStringLiteral("“@1%1@1”新增@2%2@2章。").arg(name).arg(update->added.size()));
    if (capture) {
        lock->release();
        const TaskOutcome outcome = m_openTask(id, false, CAPTURE_SMART);
        noteRun(id, outcome);
        const bool downloaded = outcome.finished;
        refreshTasks({id});
        setStatus(
            downloaded
                ? QStringLiteral("“@1%1@1”已更新：新增@2%2@2章，已下载并重新生成输出文件。")
                      .arg(name)
                      .arg(update->added.size())
                : QStringLiteral("“@1%1@1”已更新，但仍有章节@1未下载@1，可在任务窗口中继续下载。").arg(name));
    }
}

void main::onUpdateAllTasks() {
    if (m_updating) {
        return;
    }
    const QString title = QStringLiteral("更新全部连载");
    auto books = ongoingBooks(m_ctx.folder);
    if (!books) {
        m_ctx.prompter->warning(this, title, QStringLiteral("无法读取任务：%1").arg(q(books.error())));
        return;
    }
    if (books->empty()) {
        setStatus(QStringLiteral("没有@2连载中@2的任务：可在右键菜单的“连载状态”中把任务设为连载中。"));
        return;
    }
    // The walks and the writes run off the GUI thread; each opens its own connections.
    auto summary = std::make_shared<LibrarySummary>();
    LibraryPolicy policy;
    policy.timeout = m_ctx.settings.Timeout;
    policy.tries = m_ctx.settings.TryTime;
    m_updating = true;
    setStatus(QStringLiteral("正在更新@2%1@2本连载中的书……").arg(books->size()));
    {
        progressWindow view(m_ctx.prompter, title, 0, this);
        view.setAttribute(Qt::WA_DeleteOnClose, false);
        runBackgroundJob(
            &view,
            [folder = m_ctx.folder, books = *books, policy, summary](ProgressReporter& progress) {
                *summary = updateLibrary(folder, books, policy, &progress);
            },
            [] { return false; });
    }
    m_updating = false;
    QList<std::int64_t> fresh;
    for (const LibraryBookResult& book : summary->books) {
        if (book.outcome == LibraryOutcome::NewChapters) {
            m_newChapters[book.id] = book.added;
            fresh << book.id;
        } else if (book.outcome == LibraryOutcome::NoChange) {
            m_newChapters.erase(book.id);
        }
    }
    refreshTasks();
    setStatus(q(librarySummaryHeadline(*summary)) + QStringLiteral("（有新章节的书以@2粗体@2标出）。"));
    QStringList lines;
    for (const std::string& line : librarySummaryLines(*summary)) {
        lines << q(line);
    }
    if (fresh.isEmpty()) {
        m_ctx.prompter->information(this, title, lines.join(QLatin1Char('\n')));
        return;
    }
    lines << QString() << QStringLiteral("是否现在下载这些新章节？");
    if (m_ctx.prompter->question(this, title, lines.join(QLatin1Char('\n'))) == Answer::Yes) {
        const QString batch = runBatch(fresh, CAPTURE_SMART);
        setStatus(q(librarySummaryHeadline(*summary)) + QStringLiteral("。") + batch);
    }
}

void main::onSetTaskStatus(TaskStatus status) {
    const auto rows = selectedRows(ctrl_treeTasks);
    if (rows.isEmpty()) {
        return;
    }
    int done = 0;
    QString reason;
    QList<std::int64_t> ids;
    for (auto* item : rows) {
        const std::int64_t id = taskIdOf(item);
        if (Status s = setTaskStatus(m_ctx.folder, id, status); s) {
            ++done;
            ids << id;
        } else {
            reason = q(s.error());
        }
    }
    refreshTasks(ids);
    QString text = QStringLiteral("已将@2%1@2个任务设为“@1%2@1”。").arg(done).arg(q(taskStatusText(status)));
    if (!reason.isEmpty()) {
        text += QStringLiteral("有任务@1设置失败@1：%1").arg(reason);
    }
    setStatus(text);
}

void main::initLibraryMenu() {
    ctrl_menu->addSeparator();
    ctrl_actUpdateAll =
        ctrl_menu->addAction(icon(QStringLiteral("book.png")), QStringLiteral(" 更新全部连载"));
    ctrl_actUpdateAll->setObjectName(QStringLiteral("ctrl_actUpdateAll"));
    connect(ctrl_actUpdateAll, &QAction::triggered, this, [this] { onUpdateAllTasks(); });
    m_statusMenu = new QMenu(QStringLiteral(" 连载状态"), ctrl_menu);
    m_statusMenu->setObjectName(QStringLiteral("m_statusMenu"));
    auto* group = new QActionGroup(m_statusMenu);
    ctrl_actOngoing = m_statusMenu->addAction(QStringLiteral(" 连载中"));
    ctrl_actOngoing->setObjectName(QStringLiteral("ctrl_actOngoing"));
    ctrl_actFinished = m_statusMenu->addAction(QStringLiteral(" 已完结"));
    ctrl_actFinished->setObjectName(QStringLiteral("ctrl_actFinished"));
    for (QAction* a : {ctrl_actOngoing, ctrl_actFinished}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    connect(ctrl_actOngoing, &QAction::triggered, this, [this] { onSetTaskStatus(TaskStatus::Ongoing); });
    connect(ctrl_actFinished, &QAction::triggered, this, [this] { onSetTaskStatus(TaskStatus::Finished); });
    ctrl_menu->addMenu(m_statusMenu);
}

void main::prepareLibraryMenu(bool selected) {
    ctrl_actUpdateAll->setEnabled(ctrl_treeTasks->topLevelItemCount() > 0 && !m_updating);
    m_statusMenu->menuAction()->setEnabled(selected);
    // Checked as the focused task stands; the choice applies to every selected one.
    const QTreeWidgetItem* item = ctrl_treeTasks->currentItem();
    const auto it = item ? m_statuses.find(taskIdOf(item)) : m_statuses.end();
    const bool finished = it != m_statuses.end() && it->second == TaskStatus::Finished;
    ctrl_actOngoing->setChecked(!finished);
    ctrl_actFinished->setChecked(finished);
}

void main::markLibraryRow(QTreeWidgetItem* item) {
    const std::int64_t id = taskIdOf(item);
    const auto status = m_statuses.find(id);
    const TaskStatus s = status == m_statuses.end() ? TaskStatus::Ongoing : status->second;
    QString tip = QStringLiteral("%1（%2）").arg(item->text(1), q(taskStatusText(s)));
    const auto found = m_newChapters.find(id);
    QFont font = item->font(1);
    font.setBold(found != m_newChapters.end());
    item->setFont(1, font);
    if (found != m_newChapters.end()) {
        item->setForeground(1, kNewChaptersColour);
        tip += QStringLiteral("\n更新全部连载：新增%1章").arg(found->second);
    } else {
        item->setData(1, Qt::ForegroundRole, QVariant());
    }
    item->setToolTip(1, tip);
}

}  // namespace tomewick
