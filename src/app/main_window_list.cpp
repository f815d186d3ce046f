// The main window's task list for hundreds of books: the keyword box, sorting by a clicked heading,
// and each task's last run (when, and what went wrong).

#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/main_window.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "storage/task_run_store.h"
#include "storage/task_store.h"
#include "tasks/task_filter.h"

namespace tomewick {

namespace {

constexpr int kSortRole = Qt::UserRole + 10;
constexpr int kUrlRole = Qt::UserRole + 11;

// A row sorted by the key each column holds (numbers as numbers), not by its shown text.
class TaskItem : public QTreeWidgetItem {
public:
    bool operator<(const QTreeWidgetItem& other) const override {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QVariant a = data(column, kSortRole), b = other.data(column, kSortRole);
        const int order = QVariant::compare(a, b) == QPartialOrdering::Less      ? -1
                          : QVariant::compare(a, b) == QPartialOrdering::Greater ? 1
                                                                                 : 0;
        // Equal keys keep the newest first, as the list opens.
        return order != 0 ? order < 0 : rowId(this).toLongLong() > rowId(&other).toLongLong();
    }
};

}  // namespace

QTreeWidgetItem* main::newTaskItem(const TaskRow& task, int number) {
    auto* item = new TaskItem;
    setRowId(item, QString::number(task.id));
    item->setText(0, QStringLiteral(" ") + QString::number(number));
    item->setData(0, kSortRole, QVariant::fromValue<qlonglong>(number));
    item->setText(1, q(task.name));
    item->setData(1, kSortRole, q(task.name));
    item->setData(1, kUrlRole, q(task.url));
    return item;
}

void main::setSortKeys(QTreeWidgetItem* item, std::int64_t c, std::int64_t n) {
    item->setData(2, kSortRole, QVariant::fromValue<qlonglong>(n));
    item->setData(3, kSortRole, QVariant::fromValue<qlonglong>(c));
    item->setData(4, kSortRole, n > 0 ? static_cast<double>(c) / static_cast<double>(n) : 0.0);
}

void main::fillRunColumns(QTreeWidgetItem* item) {
    const auto it = m_runs.find(taskIdOf(item));
    const QString updated = it == m_runs.end() ? QString() : q(it->second.updated);
    const QString error = it == m_runs.end() ? QString() : q(it->second.error);
    item->setText(5, updated);
    item->setData(5, kSortRole, updated);
    item->setText(6, error);
    item->setData(6, kSortRole, error);
    item->setToolTip(6, error);
    markLibraryRow(item);
}

void main::loadRuns() {
    m_runs = loadTaskRuns(m_ctx.folder).valueOr({});
    m_statuses = loadTaskStatuses(m_ctx.folder).valueOr({});
}

void main::noteRun(std::int64_t task_id, const TaskOutcome& outcome) {
    if (!outcome.ran) {
        return;
    }
    TaskRunRecord record{task_id, localTimeText(), outcome.finished ? std::string() : outcome.reason};
    if (!outcome.finished && record.error.empty()) {
        record.error = "未完成";
    }
    if (auto s = saveTaskRun(m_ctx.folder, record); s) {
        m_runs[task_id] = record;
    }
}

void main::onSortTasks(int column) {
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    applySort();
}

void main::applySort() {
    if (m_sortColumn < 0) {
        return;
    }
    ctrl_treeTasks->header()->setSortIndicator(m_sortColumn, m_sortOrder);
    ctrl_treeTasks->sortItems(m_sortColumn, m_sortOrder);
    showInterlacedStyle(ctrl_treeTasks);
}

void main::onFilterTasks(bool say) {
    const std::string keyword = ctrl_entryKeyword->text().toStdString();
    int shown = 0;
    const int all = ctrl_treeTasks->topLevelItemCount();
    for (int i = 0; i < all; ++i) {
        QTreeWidgetItem* item = ctrl_treeTasks->topLevelItem(i);
        const bool keep = taskMatchesKeyword(item->text(1).toStdString(),
                                             item->data(1, kUrlRole).toString().toStdString(), keyword);
        item->setHidden(!keep);
        shown += keep ? 1 : 0;
    }
    if (say && !keyword.empty()) {
        setStatus(QStringLiteral("关键字“@1%1@1”：显示@2%2@2个任务（共%3个）。")
                      .arg(ctrl_entryKeyword->text())
                      .arg(shown)
                      .arg(all));
    }
}

}  // namespace tomewick
