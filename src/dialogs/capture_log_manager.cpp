#include "dialogs/capture_log_manager.h"

#include "engine/constants.h"
#include "engine/url.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/keyword_toolbar.h"
#include "gui/list_helpers.h"
#include "gui/list_window.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "storage/db_operations.h"
#include "storage/log_store.h"
#include "storage/task_store.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tomewick {

namespace {

enum Column { kSerial, kTime, kName, kChapter, kCapture, kSave, kUrl, kTaskId };

const QColor COLOR_EMPHA3 = QColor(0x00, 0x80, 0x00);

// Appends a value in one colour, as it stands (record texts are data, never markup).
void appendValue(QTextEdit* view, const QString& text, const QColor& color) {
    QTextCursor cursor(view->document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(color);
    cursor.insertText(text, format);
}

void appendLabel(QTextEdit* view, const QString& text) {
    appendValue(view, text, view->palette().color(QPalette::Text));
}

}  // namespace

captureLogManager::captureLogManager(AppContext& ctx, int tipTime, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), int_tipTime(tipTime) {
    initUI();
    initMenu();
    init_datas();
}

int captureLogManager::run() {
    return exec();
}

QString captureLogManager::stateImageName(std::int64_t capture, std::int64_t chapter) {
    if (capture == 0) {
        return QStringLiteral("empty.png");
    }
    return capture == chapter ? QStringLiteral("success.png") : QStringLiteral("part.png");
}

QString captureLogManager::progressPercent(std::int64_t capture, std::int64_t chapter) {
    const double pct =
        chapter > 0 ? static_cast<double>(capture) / static_cast<double>(chapter) * 100.0 : 0.0;
    return QString::number(pct, 'f', 2) + QLatin1Char('%');
}

void captureLogManager::initUI() {
    QVBoxLayout* layout =
        frameListWindow(this, m_ctx.folder.imagesDir(), QStringLiteral("小说下载历史记录"),
                        QStringLiteral("log.ico"), QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT));
    const auto tipSeconds = [this] { return int_tipTime; };
    KeywordToolbar toolbar = makeKeywordToolbar(
        this, m_ctx.folder.imagesDir(),
        {{"ctrl_btnRefresh", "refresh.png", "@1刷新@1重新加载所有下载记录\n也可作@2取消选择@2用",
          [this] { onRefresh(); }},
         {"ctrl_btnDelete", "delete.png", "@1删除@1选中的下载记录", [this] { onDeleteRecords(); }},
         {"ctrl_btnClean", "clean.png", "@1清空@1所有下载记录", [this] { onClearRecords(); }},
         {nullptr, nullptr, nullptr, {}}},
        QStringLiteral("ctrl_txtKeyword"),
        "输入@1关键字@1@2筛选@2下载记录\n@2支持正则@2表达式\n输完关键字后按@2回车@2也可直接搜索",
        QStringLiteral("ctrl_btnSearch"),
        "开始@1搜索筛选@1关键字\n筛选后只显示匹配的下载记录\n可用@2刷新@2命令显示@2所有@2下载记录",
        [this] { onSearch(); }, tipSeconds);
    ctrl_btnRefresh = toolbar.buttons[0];
    ctrl_btnDelete = toolbar.buttons[1];
    ctrl_btnClean = toolbar.buttons[2];
    ctrl_txtKeyword = toolbar.keyword;
    ctrl_btnSearch = toolbar.search;
    layout->addWidget(toolbar.bar);
    // Typing right after opening goes to the keyword, and its first Enter filters.
    ctrl_txtKeyword->setFocus();

    ctrl_treeLogs = makeRecordList(this, QStringLiteral("ctrl_treeLogs"), this);
    layout->addWidget(ctrl_treeLogs, 1);

    ctrl_txtDetails = makeStatusLine(this, 6, 11);
    ctrl_txtDetails->setObjectName(QStringLiteral("ctrl_txtDetails"));
    // The details are laid out with tabs; at the usual eight-letter stops their second line does not fit
    // and a label breaks in two. Stops one character apart keep each line whole.
    ctrl_txtDetails->setTabStopDistance(ctrl_txtDetails->fontMetrics().horizontalAdvance(QChar(0x4EFB)));
    layout->addWidget(ctrl_txtDetails);

    connect(ctrl_treeLogs, &QTreeWidget::currentItemChanged, this, [this] { onShowDetails(); });
}

void captureLogManager::initMenu() {
    ctrl_menu = makeRowMenu(ctrl_treeLogs, this, m_ctx.folder.imagesDir(),
                            {{"查看下载任务", "task.ico", [this] { onOpenTask(); }},
                             {"打开网站首页", "step01.png", [this] { onOpenSite(); }},
                             {"打开目录页链接", "step01.png", [this] { onOpenAddress(); }},
                             {"复制目录页链接", "copy.png", [this] { onCopyAddress(); }},
                             {"打开下载目录", "path.png", [this] { onOpenFolder(); }},
                             {"删除下载记录", "delete.png", [this] { onDeleteRecords(); }}});
}

void captureLogManager::init_datas() {
    createLogTable(m_ctx.folder);
    // Fixed widths that together fill the window.
    setColumns(ctrl_treeLogs,
               {QStringLiteral("序号"), QStringLiteral("创建时间"), QStringLiteral("任务名称"),
                QStringLiteral("章节数"), QStringLiteral("捕获数"), QStringLiteral("保存目录"),
                QStringLiteral("链接"), QStringLiteral("id")},
               {60, 140, 190, 60, 60, 240}, 20, 2);
    fillList();
}

QMenu* captureLogManager::preparedPopupMenu(QTreeWidgetItem* row) {
    return prepareRowMenu(ctrl_treeLogs, row, ctrl_menu);
}

void captureLogManager::setStatus(const QString& text) {
    setStatusContent(ctrl_txtDetails, text);
}

void captureLogManager::fillList(const std::optional<QList<std::int64_t>>& ids) {
    ctrl_treeLogs->clear();
    auto records = ids ? loadLogRecords(m_ctx.folder, std::vector<std::int64_t>(ids->begin(), ids->end()))
                       : loadLogRecords(m_ctx.folder);
    if (!records) {
        return;
    }
    int position = 0;
    for (const LogRecord& r : *records) {
        auto* item = new QTreeWidgetItem(ctrl_treeLogs);
        setRowId(item, QString::number(r.id));
        item->setIcon(kSerial, loadIcon(m_ctx.folder.imagesDir(), stateImageName(r.capture, r.chapter)));
        item->setText(kSerial, QStringLiteral(" ") + QString::number(++position));
        item->setText(kTime, q(r.time));
        item->setText(kName, q(r.name));
        item->setText(kChapter, QString::number(r.chapter));
        item->setText(kCapture, QString::number(r.capture));
        item->setText(kSave, q(r.savepath));
        item->setText(kUrl, q(r.url));
        item->setText(kTaskId, QString::number(r.task_id));
    }
    showInterlacedStyle(ctrl_treeLogs);
}

void captureLogManager::onRefresh() {
    fillList();
}

void captureLogManager::onSearch() {
    const QString keyword = ctrl_txtKeyword->text();
    if (keyword.isEmpty() || ctrl_treeLogs->topLevelItemCount() == 0) {
        return;
    }
    QList<std::int64_t> matches;
    for (int i = 0; i < ctrl_treeLogs->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = ctrl_treeLogs->topLevelItem(i);
        for (int column : {kName, kUrl, kTime}) {
            if (item->text(column).contains(keyword, Qt::CaseInsensitive)) {
                matches << rowId(item).toLongLong();
                break;
            }
        }
    }
    if (matches.isEmpty()) {
        setStatus(QStringLiteral("未能匹配到@1%1@1关键字的记录，请修改关键字后重试！").arg(keyword));
        return;
    }
    fillList(matches);
    setStatus(QStringLiteral("已匹配筛选到@1%1@1条记录加载在列表中，可用@2刷新@2命令恢复全部记录显示。")
                  .arg(matches.size()));
}

std::optional<LogRecord> captureLogManager::currentRecord() {
    QTreeWidgetItem* item = ctrl_treeLogs->currentItem();
    if (!item) {
        setStatus(QStringLiteral("请选择记录后再操作！"));
        return std::nullopt;
    }
    auto records = loadLogRecords(m_ctx.folder, {rowId(item).toLongLong()});
    if (!records || records->empty()) {
        setStatus(QStringLiteral("请选择记录后再操作！"));
        return std::nullopt;
    }
    return records->front();
}

void captureLogManager::onShowDetails() {
    QTreeWidgetItem* item = ctrl_treeLogs->currentItem();
    if (!item) {
        return;
    }
    auto records = loadLogRecords(m_ctx.folder, {rowId(item).toLongLong()});
    if (!records || records->empty()) {
        return;
    }
    const LogRecord& r = records->front();
    auto task = loadTask(m_ctx.folder, r.task_id);
    const QString deleted = QStringLiteral("任务已删除");
    const QFont buttonFont = programFont(QStringLiteral("宋体"), 10);

    ctrl_txtDetails->clear();
    ctrl_txtDetails->clearButtons();
    QTextEdit* v = ctrl_txtDetails;
    appendLabel(v, QStringLiteral("任务名称："));
    appendValue(v, q(r.name), COLOR_EMPHA1);
    appendLabel(v, QStringLiteral("\t\t创建时间："));
    appendValue(v, q(r.time), COLOR_EMPHA2);
    appendLabel(v, QStringLiteral("\t\t输出编码："));
    appendValue(v, task ? q(task->code) : deleted, COLOR_EMPHA2);
    if (task) {
        ctrl_txtDetails->appendButton(
            QStringLiteral("查看任务"), [this] { onOpenTask(); }, buttonFont);
    } else {
        appendValue(v, QStringLiteral("\t\t") + deleted, COLOR_EMPHA1);
    }

    appendLabel(v, QStringLiteral("\n任务章节数："));
    appendValue(v, QString::number(r.chapter), COLOR_EMPHA2);
    appendLabel(v, QStringLiteral("\t\t已下章节数："));
    appendValue(v, QString::number(r.capture), COLOR_EMPHA1);
    appendLabel(v, QStringLiteral("\t\t下载进度："));
    appendValue(v, progressPercent(r.capture, r.chapter) + QLatin1Char('\t'), COLOR_EMPHA3);
    appendLabel(v, QStringLiteral("\t输出模式："));
    const bool knownModel =
        task && task->saveModel >= 0 && task->saveModel < static_cast<int>(STRS_SAVE_MODEL.size());
    appendValue(v, knownModel ? q(STRS_SAVE_MODEL[static_cast<std::size_t>(task->saveModel)]) : deleted,
                COLOR_EMPHA2);

    appendLabel(v, QStringLiteral("\n任务链接："));
    appendValue(v, q(r.url) + QLatin1Char('\t'), COLOR_EMPHA2);
    ctrl_txtDetails->appendButton(
        QStringLiteral("打开链接"), [this] { onOpenAddress(); }, buttonFont);
    ctrl_txtDetails->appendButton(
        QStringLiteral("网站首页"), [this] { onOpenSite(); }, buttonFont);

    appendLabel(v, QStringLiteral("\n保存位置："));
    appendValue(v, q(r.savepath) + QLatin1Char('\t'), COLOR_EMPHA2);
    if (!r.savepath.empty() && QFileInfo(q(r.savepath)).isDir()) {
        ctrl_txtDetails->appendButton(
            QStringLiteral("打开"), [this] { onOpenFolder(); }, buttonFont);
    } else {
        appendValue(v, QStringLiteral("\t\t路径不存在"), COLOR_EMPHA1);
    }
    ctrl_txtDetails->moveCursor(QTextCursor::Start);
}

void captureLogManager::onOpenTask() {
    auto record = currentRecord();
    if (!record) {
        return;
    }
    if (!loadTask(m_ctx.folder, record->task_id)) {
        setStatus(QStringLiteral("任务已被删除，无法查看任务信息，可@2复制目录页链接@2"));
        return;
    }
    close();
    if (m_ctx.mainWindow) {
        m_ctx.mainWindow->openTaskWindow(record->task_id);
    }
}

void captureLogManager::openInBrowser(const QString& address, const QString& opened) {
    if (openAddress(address)) {
        setStatus(opened.arg(address));
    } else {
        setStatus(QStringLiteral("“@1%1@1”不是 http 或 https 链接，未在浏览器中打开。").arg(address));
    }
}

void captureLogManager::onOpenSite() {
    if (auto record = currentRecord()) {
        openInBrowser(q(getDomainFromeUrl(record->url)), QStringLiteral("已在浏览器中打开网站首页：@1%1@1"));
    }
}

void captureLogManager::onOpenAddress() {
    if (auto record = currentRecord()) {
        openInBrowser(q(record->url), QStringLiteral("已在浏览器中打开目录页链接：@1%1@1"));
    }
}

void captureLogManager::onCopyAddress() {
    if (auto record = currentRecord()) {
        copyToClipboard(q(record->url));
        setStatus(QStringLiteral("已将链接“@1%1@1”复制到剪贴板中").arg(q(record->url)));
    }
}

void captureLogManager::onOpenFolder() {
    if (auto record = currentRecord()) {
        const QString path = q(record->savepath);
        const FolderOpening outcome = openFolderTelling(path);
        if (outcome == FolderOpening::Opened) {
            setStatus(QStringLiteral("已打开“@1%1@1”目录").arg(path));
        } else if (outcome == FolderOpening::Missing) {
            setStatus(QStringLiteral("下载目录“@1%1@1”已不存在！").arg(path));
        } else {
            setStatus(folderNotOpenedText(outcome, path));
        }
    }
}

void captureLogManager::reportDeleted(std::int64_t deleted) {
    showInterlacedStyle(ctrl_treeLogs);
    setStatus(QStringLiteral("已删除@1%1@1条下载记录，当前尚有@2%2@2条下载记录。")
                  .arg(deleted)
                  .arg(ctrl_treeLogs->topLevelItemCount()));
}

void captureLogManager::onDeleteRecords() {
    const QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeLogs);
    if (rows.isEmpty()) {
        setStatus(QStringLiteral("请先选择要删除的下载记录！"));
        return;
    }
    const Answer a = m_ctx.prompter->question(
        this, QStringLiteral("删除选中下载记录"),
        QStringLiteral("是否确定要删除当前选中的下载记录？\n当前选中 %1 条记录。").arg(rows.size()), true);
    if (a != Answer::Yes) {
        return;
    }
    std::vector<std::int64_t> ids;
    for (const QTreeWidgetItem* item : rows) {
        ids.push_back(rowId(item).toLongLong());
    }
    auto deleted = deleteLogRecords(m_ctx.folder, ids);
    if (!deleted) {
        setStatus(QStringLiteral("删除下载记录失败：") + q(deleted.error()));
        return;
    }
    qDeleteAll(rows);
    reportDeleted(*deleted);
}

void captureLogManager::onClearRecords() {
    // It deletes every record, so it asks about every record.
    const Answer a = m_ctx.prompter->question(this, QStringLiteral("清空所选下载记录"),
                                              QStringLiteral("是否确定要清空所有下载记录？"), true);
    if (a != Answer::Yes) {
        return;
    }
    auto deleted = clearLogRecords(m_ctx.folder);
    if (!deleted) {
        setStatus(QStringLiteral("清空下载记录失败：") + q(deleted.error()));
        return;
    }
    ctrl_treeLogs->clear();
    reportDeleted(*deleted);
}

bool captureLogManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_treeLogs && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handleListKey(ctrl_treeLogs, key, [this] { onDeleteRecords(); })) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tomewick
