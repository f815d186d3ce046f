// The chapter list editor's list edits: moves, delete, selection, renaming, numbering, conversion,
// duplicates, reverse order, and undo and redo of every edit that changes the rows.

#include "editor/window/create_task.h"

#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <string>

#include "editor/window/chapter_index_format.h"
#include "editor/window/chapter_list_model.h"
#include "gui/app_context.h"
#include "gui/qt_strings.h"

namespace tomewick {
namespace {

QString count(std::size_t n) {
    return QString::number(static_cast<qulonglong>(n));
}

}  // namespace

// The serial column grows to the row image and the widest serial, so no number is elided.
void createTask::fitSerialColumn() {
    const QString widest(
        static_cast<int>(std::to_string(std::max<std::size_t>(m_model->list().size(), 1)).size()),
        QLatin1Char('0'));
    const int icon =
        ctrl_treeChapters->iconSize().isValid()
            ? ctrl_treeChapters->iconSize().width()
            : ctrl_treeChapters->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, ctrl_treeChapters);
    const int needed = icon + QFontMetrics(ctrl_treeChapters->font()).horizontalAdvance(widest) + 18;
    if (ctrl_treeChapters->columnWidth(0) < needed) {
        ctrl_treeChapters->setColumnWidth(0, needed);
    }
}

void createTask::pushSelection() {
    QScrollBar* scroll = ctrl_treeChapters->verticalScrollBar();
    const int at = scroll->value();
    m_syncing = true;
    ctrl_treeChapters->selectionModel()->select(m_model->selection(), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
    scroll->setValue(at);
}

void createTask::onRename(const QModelIndex& index) {
    if (!index.isValid()) {
        return;
    }
    const auto row = static_cast<std::size_t>(index.row());
    const QString old = q(m_model->list()[row].name);
    const QString name =
        m_ctx.prompter->textInput(this, QStringLiteral("修改章节名称"), QStringLiteral("章节名称"), old);
    const RenameResult result = m_model->inPlace([&](ChapterList& list) {
        return m_history.renaming(list, "修改章节名称",
                                  [&](ChapterList& l) { return l.rename(row, name.toStdString()); });
    });
    updateUndoButtons();
    if (result == RenameResult::Same) {
        setStatus(QStringLiteral("修改的章节名称与原一样！！！"));
    } else if (result == RenameResult::Renamed) {
        setStatus(QStringLiteral("已成功修改当前章节名称，原章节名称：@2%1@2").arg(old));
    }
}

void createTask::onMove(Move move) {
    struct Texts {
        const char* none;
        const char* done;
    };
    static const Texts texts[] = {
        {"请先选择要上移的章节！", "所选的章节@1上移@1成功！"},
        {"请先选择要下移的章节！", "所选的章节@1下移@1成功！"},
        {"请先选择要置顶的章节！", "所选的章节@1置顶@1成功！"},
        {"请先选择要置底的章节！", "所选的章节@1置底@1成功！"},
    };
    const Texts& text = texts[static_cast<int>(move)];
    if (m_model->list().selectedCount() == 0) {
        setStatus(QString::fromUtf8(text.none));
        return;
    }
    QScrollBar* scroll = ctrl_treeChapters->verticalScrollBar();
    const int at = scroll->value();
    static const char* const labels[] = {"上移", "下移", "置顶", "置底"};
    m_model->reorder([&](ChapterList& outer) {
        return m_history.reordering(outer, labels[static_cast<int>(move)], [move](ChapterList& list) {
            switch (move) {
                case Move::Up:
                    return list.moveUp();
                case Move::Down:
                    return list.moveDown();
                case Move::Top:
                    return list.moveTop();
                case Move::Bottom:
                    return list.moveBottom();
            }
            return std::size_t{0};
        });
    });
    updateUndoButtons();
    pushSelection();
    scroll->setValue(at);
    if (move == Move::Up || move == Move::Down) {
        // A row moved one place stays in sight; moves to the top or bottom do not scroll.
        const std::vector<std::size_t> rows = m_model->list().selectedRows();
        const std::size_t row = move == Move::Up ? rows.front() : rows.back();
        ctrl_treeChapters->scrollTo(m_model->index(static_cast<int>(row), 0),
                                    QAbstractItemView::EnsureVisible);
    }
    setStatus(QString::fromUtf8(text.done));
}

void createTask::onDeleteChapters() {
    const std::size_t selected = m_model->list().selectedCount();
    if (selected == 0) {
        setStatus(QStringLiteral("请先选择要删除的章节！"));
        return;
    }
    const Answer answer = m_ctx.prompter->question(
        this, QStringLiteral("删除所选章节"),
        QStringLiteral("是否确定要删除当前选中的章节？\n当前选中 %1 个章节。").arg(count(selected)), true);
    if (answer != Answer::Yes) {
        return;
    }
    const std::size_t deleted = m_model->reorder([this](ChapterList& list) {
        return m_history.reordering(list, "删除选中章节", [](ChapterList& l) { return l.deleteSelected(); });
    });
    updateUndoButtons();
    pushSelection();
    setStatus(QStringLiteral("已删除@1 %1 @1个选中的章节，目录剩余章节@2 %2 @2个！")
                  .arg(count(deleted), count(m_model->list().size())));
}

void createTask::onSelectAll(bool select) {
    if (m_model->list().empty()) {
        return;
    }
    m_model->inPlace([select](ChapterList& list) {
        select ? list.selectAll() : list.selectNone();
        return 0;
    });
    isAllSelected = select;
    pushSelection();
}

void createTask::onToggleSelectAll() {
    onSelectAll(!isAllSelected);
}

void createTask::onInvertSelection() {
    if (m_model->list().empty()) {
        return;
    }
    m_model->inPlace([](ChapterList& list) {
        list.invertSelection();
        return 0;
    });
    pushSelection();
}

void createTask::onAddChapterIndex() {
    chapterIndexFormat dialog(
        m_ctx.prompter, [this] { return m_ctx.settings.TipTime; }, this);
    dialog.exec();
    if (!dialog.isOK()) {
        return;
    }
    const std::size_t rows = m_model->inPlace([&](ChapterList& list) {
        return m_history.renaming(list, "添加章节号", [&](ChapterList& l) {
            return l.addChapterNumbers(dialog.strText().toStdString(), dialog.clearOldNumber(),
                                       dialog.zeroFill(), static_cast<std::uint64_t>(dialog.startNumber()));
        });
    });
    updateUndoButtons();
    setStatus(QStringLiteral("已成功添加@1%1@1个章节号！").arg(count(rows)));
}

void createTask::onFindNonChapterTitles() {
    const std::size_t found = m_model->inPlace([](ChapterList& list) { return list.findNonChapterTitles(); });
    if (found == 0) {
        setStatus(QStringLiteral("未发现存在非正文章节！"));
        return;
    }
    pushSelection();
    const auto first = m_model->list().selectedRows().front();
    ctrl_treeChapters->scrollTo(m_model->index(static_cast<int>(first), 0), QAbstractItemView::PositionAtTop);
    setStatus(
        QStringLiteral("已搜索到有@1%1@1个非正文章节，已设为选中状态并用红色字体显示！确定无误可@2删除@2，"
                       "若是章节号不规范的可双击@2手动修改@2。")
            .arg(count(found)));
}

void createTask::onConvertChapterIndex(int model) {
    const NumeralKind to = model == 0 ? NumeralKind::Arabic : NumeralKind::Chinese;
    const std::size_t converted = m_model->inPlace([&](ChapterList& list) {
        return m_history.renaming(list, "转换章节号",
                                  [to](ChapterList& l) { return l.convertChapterNumbers(to); });
    });
    updateUndoButtons();
    setStatus(QStringLiteral("已成功转换@1%1@1个章节号！").arg(count(converted)));
}

void createTask::onDeleteRepeat(KeepDuplicate keep) {
    if (m_model->list().duplicateCount() == 0) {
        setStatus(QStringLiteral("未发现重复章节！"));
        return;
    }
    const std::size_t deleted = m_model->reorder([&](ChapterList& list) {
        return m_history.reordering(list, "删除重复章节",
                                    [keep](ChapterList& l) { return l.removeDuplicates(keep); });
    });
    updateUndoButtons();
    pushSelection();
    setStatus((keep == KeepDuplicate::First
                   ? QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留前面数据）！")
                   : QStringLiteral("已查找到有@2 %1 @2个重复章节并已删除（优先保留后面数据）！"))
                  .arg(count(deleted)));
}

void createTask::onDeleteUnreachable() {
    const std::size_t found = m_model->list().unreachableCount();
    if (found == 0) {
        setStatus(QStringLiteral("未发现无法访问的链接！"));
        return;
    }
    const Answer answer = m_ctx.prompter->question(
        this, QStringLiteral("删除无效链接"),
        QStringLiteral("是否删除列表中红色显示的 %1 个无法访问的链接？").arg(count(found)), true);
    if (answer != Answer::Yes) {
        return;
    }
    const std::size_t deleted = m_model->reorder([this](ChapterList& list) {
        return m_history.reordering(list, "删除无效链接",
                                    [](ChapterList& l) { return l.deleteUnreachable(); });
    });
    updateUndoButtons();
    pushSelection();
    setStatus(QStringLiteral("已删除@1 %1 @1个无法访问的链接，目录剩余章节@2 %2 @2个！")
                  .arg(count(deleted), count(m_model->list().size())));
}

void createTask::onReverse() {
    if (m_model->list().empty()) {
        setStatus(QStringLiteral("列表中没有可倒序的章节！"));
        return;
    }
    const std::size_t rows = m_model->reorder([this](ChapterList& list) {
        return m_history.reordering(list, "倒序", [](ChapterList& l) { return l.reverse(); });
    });
    updateUndoButtons();
    pushSelection();
    ctrl_treeChapters->scrollToTop();
    setStatus(QStringLiteral("已将全部@1%1@1个章节@1倒序@1排列！").arg(count(rows)));
}

// ---- undo and redo ------------------------------------------------------------------------------------

void createTask::onUndo() {
    if (m_loading) {
        return;
    }
    if (!m_history.canUndo()) {
        setStatus(QStringLiteral("没有可撤销的修改！"));
        return;
    }
    const std::string label = m_model->reorder([this](ChapterList& list) { return m_history.undo(list); });
    updateUndoButtons();
    pushSelection();
    setStatus(QStringLiteral("已撤销：@1%1@1").arg(q(label)));
}

void createTask::onRedo() {
    if (m_loading) {
        return;
    }
    if (!m_history.canRedo()) {
        setStatus(QStringLiteral("没有可重做的修改！"));
        return;
    }
    const std::string label = m_model->reorder([this](ChapterList& list) { return m_history.redo(list); });
    updateUndoButtons();
    pushSelection();
    setStatus(QStringLiteral("已重做：@1%1@1").arg(q(label)));
}

void createTask::updateUndoButtons() {
    ctrl_btnUndo->setEnabled(!m_loading && m_history.canUndo());
    ctrl_btnRedo->setEnabled(!m_loading && m_history.canRedo());
}

bool createTask::askDiscardEdits() {
    if (!m_history.canUndo()) {
        return true;
    }
    const Answer answer = m_ctx.prompter->question(
        this, QStringLiteral("刷新目录"),
        QStringLiteral(
            "重新加载目录将放弃对章节列表的所有修改（删除、移动、改名等），且无法撤销。\n是否仍要刷新？"));
    return answer == Answer::Yes;
}

}  // namespace tomewick
