// 重下 and 删除 of the main window: each selected task is changed only under its lock, so a task that
// tomewick-cli or another window is downloading is refused with the reason, and a deleted task's lock
// file leaves with it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTreeWidget>

#include <unordered_set>
#include <vector>

#include "app/main_window.h"
#include "gui/list_helpers.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"
#include "storage/task_store.h"
#include "tasks/final_output.h"
#include "tasks/task_lock.h"
#include "tasks/task_repair.h"

namespace tomewick {

struct main::HeldTasks {
    struct Held {
        QTreeWidgetItem* item = nullptr;
        std::int64_t id = 0;
        TaskLock lock;
    };
    std::vector<Held> held;
    QStringList busy;  // names of the tasks refused
    QString reason;    // why the first of them was

    // "任务“甲”、“乙”未{done}：" and the reason of the first, empty when none was refused.
    QString refusedText(const QString& done) const {
        if (busy.isEmpty()) {
            return {};
        }
        return QStringLiteral("任务“@1%1@1”@1未%2@1：%3")
            .arg(busy.join(QStringLiteral("”、“")), done, reason);
    }
};

main::HeldTasks main::claimSelected(const QList<QTreeWidgetItem*>& rows) {
    HeldTasks tasks;
    for (QTreeWidgetItem* item : rows) {
        const std::int64_t id = taskIdOf(item);
        // What an interrupted update or removal left is put right first: the files are found by the
        // names the rows give.
        auto lock = claimTask(m_ctx.folder, id);
        if (!lock) {
            if (tasks.busy.isEmpty()) {
                tasks.reason = q(lock.error());
            }
            tasks.busy << item->text(1);
            continue;
        }
        tasks.held.push_back({item, id, std::move(*lock)});
    }
    return tasks;
}

void main::refuseAll(const QString& title, const QString& done, const HeldTasks& tasks) {
    setStatus(tasks.refusedText(done));
    m_ctx.prompter->warning(this, title, tasks.reason);
}

void main::onRestartTasks() {
    const auto rows = selectedRows(ctrl_treeTasks);
    if (rows.isEmpty()) {
        return;
    }
    const QString title = QStringLiteral("任务重新下载");
    HeldTasks tasks = claimSelected(rows);
    if (tasks.held.empty()) {
        refuseAll(title, QStringLiteral("重新下载"), tasks);
        return;
    }
    const Answer a = m_ctx.prompter->question(
        this, title,
        QStringLiteral(
            "是否将选中的 %1 个任务重新下载？重新下载将覆盖原已下载的章节内容！\n"
            "【是】先删除原已下载的章节文件；\n【否】不删除章节文件，只进行覆盖；\n【取消】放弃本次操作。")
            .arg(tasks.held.size()),
        true);
    if (a != Answer::Yes && a != Answer::No) {
        return;
    }
    int files = 0;
    QList<std::int64_t> ids;
    QStringList failed;
    QString reason;
    for (const auto& h : tasks.held) {
        if (a == Answer::Yes) {
            files += deleteChapterFile(m_ctx.folder, h.id, 0);
        }
        if (auto reset = resetTaskChapters(m_ctx.folder, h.id); !reset) {
            failed << h.item->text(1);
            reason = q(reset.error());
        }
        ids << h.id;
    }
    refreshTasks(ids);
    QString text;
    const int done = static_cast<int>(tasks.held.size()) - static_cast<int>(failed.size());
    if (done > 0) {
        text = QStringLiteral("已将“@1%1@1”个任务@2重置@2，可选择@2智能、多线程、单线程@2三种方式进行下载。")
                   .arg(done);
    }
    if (!failed.isEmpty()) {
        // A task whose chapters could not be reset keeps its downloaded marks: it is not reported as reset.
        text += QStringLiteral("任务“@1%1@1”@1重置失败@1：%2").arg(failed.join(QStringLiteral("、")), reason);
    }
    if (files > 0) {
        text += QStringLiteral("同时已删除已下载章节文件共@1%1@1个！").arg(files);
    }
    setStatus(text + tasks.refusedText(QStringLiteral("重新下载")));
}

void main::onDeleteTask() {
    const auto rows = selectedRows(ctrl_treeTasks);
    if (rows.isEmpty()) {
        return;
    }
    const QString title = QStringLiteral("删除任务");
    HeldTasks tasks = claimSelected(rows);
    if (tasks.held.empty()) {
        refuseAll(title, QStringLiteral("删除"), tasks);
        return;
    }
    const Answer a = m_ctx.prompter->question(
        this, title,
        QStringLiteral("是否确定要删除任务以及已下载的章节文件？\n【是】删除任务，保留章节文件；\n"
                       "【否】删除任务以及章节文件！！！；【取消】放弃操作。"),
        true);
    if (a != Answer::Yes && a != Answer::No) {
        return;
    }
    int files = 0;
    int deleted = 0;
    for (auto& h : tasks.held) {
        if (a == Answer::No) {
            files += deleteChapterFile(m_ctx.folder, h.id, 1);
        }
        // A row whose database rows could not be deleted stays listed, and so does its lock file.
        if (deleteTaskRows(m_ctx.folder, h.id)) {
            (void)h.lock.releaseAndRemove();
            delete h.item;
            ++deleted;
        }
    }
    // Lock files of tasks deleted by earlier versions, which left them.
    if (auto left = loadTasks(m_ctx.folder)) {
        std::unordered_set<std::int64_t> ids;
        for (const TaskRow& t : *left) {
            ids.insert(t.id);
        }
        removeOrphanTaskLocks(m_ctx.folder, ids);
    }
    showInterlacedStyle(ctrl_treeTasks);
    QString text = QStringLiteral("已成功删除“@1%1@1”个任务！").arg(deleted);
    if (a == Answer::No) {
        text += QStringLiteral("同时删除“@1%1@1”个已下载章节以及任务最终输出的文件！").arg(files);
    }
    setStatus(text + tasks.refusedText(QStringLiteral("删除")));
}

}  // namespace tomewick
