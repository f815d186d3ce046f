// The task window's book as it stands: the chapter rows, a book from the chapters that arrived,
// chapters removed from the task, refused chapters kept as they are, and another output form for a
// whole book.

#include <algorithm>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <filesystem>

#include "engine/constants.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/epub_templates.h"
#include "gui/fonts.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "storage/task_store.h"
#include "tasks/arrived_output.h"
#include "tasks/capture_runner.h"
#include "tasks/final_output.h"
#include "tasks/window/integrity_panel.h"
#include "tasks/window/task_window.h"

namespace tomewick {

namespace fs = std::filesystem;

void TaskStart::fillChapterRows() {
    ctrl_treeChapters->clear();
    QList<QTreeWidgetItem*> items;
    const auto& rows = m_runner->rows();
    items.reserve(static_cast<int>(rows.size()));
    const int columns = ctrl_treeChapters->columnCount();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem;
        item->setText(COL_INDEX, QStringLiteral(" %1").arg(i + 1));
        item->setText(COL_TITLE, q(rows[i].title));
        item->setText(COL_URL, q(rows[i].url));
        item->setText(COL_FILE, q(rows[i].filename));
        item->setText(COL_SIZE, q(rows[i].size));
        item->setText(COL_STATE, rows[i].complete ? QStringLiteral("1") : QStringLiteral("0"));
        item->setIcon(COL_INDEX, rows[i].complete ? m_iconSuccess : m_iconEmpty);
        setRowId(item, QString::number(rows[i].id));
        stripeNewRow(item, static_cast<int>(i), columns);
        items.push_back(item);
    }
    // Striped as they were made: no second pass over rows already in the view.
    ctrl_treeChapters->addTopLevelItems(items);
    // Wide enough for the state image and the largest position, so no number is cut to "…".
    const QString widest = QStringLiteral(" %1").arg(rows.size());
    const int indexWidth = ctrl_treeChapters->iconSize().width() + 16 +
                           ctrl_treeChapters->fontMetrics().horizontalAdvance(widest);
    ctrl_treeChapters->setColumnWidth(COL_INDEX,
                                      std::max(ctrl_treeChapters->columnWidth(COL_INDEX), indexWidth));
    // Sizes up to 999,999,999 bytes show whole.
    const int sizeWidth =
        ctrl_treeChapters->fontMetrics().horizontalAdvance(QStringLiteral("999999999")) + 16;
    ctrl_treeChapters->setColumnWidth(COL_SIZE,
                                      std::max(ctrl_treeChapters->columnWidth(COL_SIZE), sizeWidth));
}

bool TaskStart::anyChapterIn() const {
    const auto& rows = m_runner->rows();
    return std::any_of(rows.begin(), rows.end(), [](const RunnerRow& r) { return r.complete; });
}

bool TaskStart::bookWhole() const {
    const auto& rows = m_runner->rows();
    return !rows.empty() &&
           std::all_of(rows.begin(), rows.end(), [](const RunnerRow& r) { return r.complete; });
}

void TaskStart::updateBookButtons() {
    const bool idle = !m_runner->busy() && !m_runner->closing() && !m_finishing && !m_closeConfirmed;
    const bool whole = bookWhole();
    ctrl_btnWriteArrived->setEnabled(idle && !whole && anyChapterIn());
    // A whole book may take another form at any time: it is made from the chapter files.
    if (whole && idle) {
        ctrl_cbbSaveModel->setEnabled(true);
    }
}

void TaskStart::showOutputDone(const QString& message) {
    const QString folder = ctrl_entrySavePath->text();
    StatusButton button{QStringLiteral("打开目录"), [this, folder] { openSaveFolder(folder); },
                        programFont(QStringLiteral("宋体"), 8), QColor(Qt::blue)};
    setStatusContent(ctrl_textProgress, QStringLiteral("开始生成输出文件...") + message + " ", QPixmap(),
                     QString(), &button);
}

void TaskStart::openSaveFolder(const QString& folder) {
    const FolderOpening outcome = openFolderTelling(folder);
    if (outcome != FolderOpening::Opened) {
        status(folderNotOpenedText(outcome, folder));
    }
}

void TaskStart::onWriteArrived() {
    if (m_runner->busy() || m_finishing || m_closeConfirmed || !anyChapterIn()) {
        return;
    }
    // The form and encoding the window shows are the book's.
    if (auto s =
            updateTaskOutput(m_ctx.folder, m_taskId, m_runner->task().save, ctrl_cbbSaveModel->currentIndex(),
                             ctrl_cbbCode->currentText().toStdString());
        !s) {
        status(QStringLiteral("未能生成已下载章节：@1%1@1").arg(q(s.error())));
        return;
    }
    status(QStringLiteral("开始生成输出文件..."));
    auto out = writeArrivedOutput(m_ctx.folder, m_taskId, m_runner->missingReasons());
    if (!out) {
        status(QStringLiteral("未能生成已下载章节：@1%1@1").arg(q(out.error())));
        return;
    }
    showReport(m_runner->integrityReport());
    QString text = QStringLiteral("已用@1%1@1个已下载章节生成输出，缺失@1%2@1个章节")
                       .arg(out->written)
                       .arg(out->missing.size());
    const std::size_t notFound = m_runner->notFoundCount();
    if (notFound > 0) {
        text += QStringLiteral("（其中@1%1个章节页面不存在（404）@1）").arg(notFound);
    }
    text += ctrl_cbbSaveModel->currentIndex() == SAVE_CHAPTER_FILES
                ? QStringLiteral("，章节文件即是结果。")
                : QStringLiteral("，书中相应位置已注明；章节文件保留，补齐后可生成完整的书。");
    showOutputDone(text);
}

void TaskStart::onRemoveChapters() {
    if (m_runner->busy() || m_finishing || m_closeConfirmed || !m_ctx.prompter) {
        return;
    }
    std::vector<std::int64_t> ids;
    QStringList titles;
    for (QTreeWidgetItem* item : selectedRows(ctrl_treeChapters)) {
        ids.push_back(rowId(item).toLongLong());
        titles << item->text(COL_TITLE);
    }
    if (ids.empty()) {
        status(QStringLiteral("请先在列表中选择要删除的章节！"));
        return;
    }
    if (ids.size() == m_runner->rows().size()) {
        status(QStringLiteral("不能删除任务的全部章节，任务至少要保留一个章节！"));
        return;
    }
    const QString shown = titles.size() <= 3
                              ? titles.join(QStringLiteral("、"))
                              : titles.mid(0, 3).join(QStringLiteral("、")) + QStringLiteral("等");
    const QString text = QStringLiteral(
                             "确定要从任务中删除这%1个章节（%2）？\n删除后不再下载这些章节，"
                             "输出的书中也没有它们；已下载的章节文件一并删除，"
                             "其后章节的文件按新序号改名。")
                             .arg(ids.size())
                             .arg(shown);
    if (m_ctx.prompter->question(this, QStringLiteral("删除章节"), text) != Answer::Yes) {
        return;
    }
    if (auto s = removeTaskChapters(m_ctx.folder, m_taskId, ids); !s) {
        status(QStringLiteral("未能删除章节：@1%1@1").arg(q(s.error())));
        return;
    }
    if (auto loaded = m_runner->load(); !loaded) {
        status(QStringLiteral("任务读取失败：@1%1@1").arg(q(loaded.error())));
        return;
    }
    fillChapterRows();
    ctrl_grpReport->setVisible(false);
    showCompleteShare();
    updateButtons();
    QString done = QStringLiteral("已从任务中删除@1%1@1个章节").arg(ids.size());
    if (bookWhole()) {
        done += QStringLiteral("，其余章节均已下载，点击【@2多线程开始@2】生成输出文件。");
    } else {
        done += QStringLiteral("。");
    }
    status(done);
}

void TaskStart::onChangeFinishedOutput(int index) {
    const TaskRow& task = m_runner->task();
    if (m_runner->busy() || m_finishing || index == task.saveModel) {
        return;
    }
    const int before = task.saveModel;
    if ((index == SAVE_EPUB_KEEP || index == SAVE_EPUB_DELETE) &&
        !epubTemplatesPresent(m_ctx.prompter, this, m_ctx.folder.resources)) {
        ctrl_cbbSaveModel->setCurrentIndex(before);
        return;
    }
    const fs::path save = fs::u8path(task.save);
    std::size_t gone = 0;
    for (const RunnerRow& r : m_runner->rows()) {
        std::error_code ec;
        gone += fs::is_regular_file(save / r.filename, ec) ? 0 : 1;
    }
    if (gone > 0) {
        // The chapters live on only inside the old output: a new form needs them fetched again.
        ctrl_cbbSaveModel->setCurrentIndex(before);
        status(QStringLiteral("输出方式“%1”未保留章节文件（缺少@1%2@1个），无法直接改用新的输出方式；"
                              "可点击【@2重新下载@2】后再生成。")
                   .arg(q(STRS_SAVE_MODEL[static_cast<std::size_t>(std::clamp(before, 0, 7))]))
                   .arg(gone));
        return;
    }
    if (auto s = updateTaskOutput(m_ctx.folder, m_taskId, task.save, index, task.code); !s) {
        ctrl_cbbSaveModel->setCurrentIndex(before);
        status(QStringLiteral("未能改变输出方式：@1%1@1").arg(q(s.error())));
        return;
    }
    QString converted = convertEbook(false);
    status(QStringLiteral("开始生成输出文件..."));
    auto out = outputTaskFile(m_ctx.folder, m_taskId);
    // The runner follows the stored form (a deleting form leaves no chapter files behind).
    if (auto loaded = m_runner->load(); loaded) {
        fillChapterRows();
    }
    if (!out) {
        status(QStringLiteral("开始生成输出文件...未能生成：@1%1@1").arg(q(out.error())));
        return;
    }
    converted += convertEbook(true);
    showOutputDone(q(out->message) + converted);
}

void TaskStart::onKeepListed() {
    m_pausedByUser = false;
    runnerCall([&] { m_runner->keepListed(); });
    if (!m_finishing && !m_closeConfirmed) {
        showCompleteShare();
        showReport(m_runner->integrityReport());
    }
}

}  // namespace tomewick
