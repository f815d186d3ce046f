#include "sites/window/web_site_manager.h"

#include "dialogs/progress_window.h"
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
#include "sites/preset_exchange.h"
#include "storage/db_operations.h"
#include "storage/site_store.h"
#include "storage/site_store_sample.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tomewick {

namespace {

enum Column { kSerial, kName, kDomain };

const QString STR_FILE_FILTER = QStringLiteral("INI 文件 (*.ini);;所有文件 (*.*)");

}  // namespace

WebSiteManager::WebSiteManager(AppContext& ctx, int tipTime, int timeout, int tries, QWidget* parent)
    : QDialog(parent), m_ctx(ctx), int_tipTime(tipTime), int_timeout(timeout), int_tryTime(tries) {
    initUI();
    initMenu();
    init_datas();
}

int WebSiteManager::run() {
    return exec();
}

void WebSiteManager::initUI() {
    QVBoxLayout* layout =
        frameListWindow(this, m_ctx.folder.imagesDir(), QStringLiteral("预设网站管理器"),
                        QStringLiteral("web.ico"), QSize(INT_WINDOW_WIDTH, INT_WINDOW_HEIGHT));
    KeywordToolbar toolbar = makeKeywordToolbar(
        this, m_ctx.folder.imagesDir(),
        {{"ctrl_btnSort", "sort.png", "@1保存@1当前预设网站的@1排序@1，将影响软件中出现预设网站列表的顺序",
          [this] { updateSiteSort(); }},
         {"ctrl_btnTop", "top.png", "将选中的预设网站@1置顶@1", [this] { onMoveTop(); }},
         {"ctrl_btnUp", "up.png", "将选中的预设网站@1上移@1一位", [this] { onMoveUp(); }},
         {"ctrl_btnDown", "down.png", "将选中的预设网站@1下移@1一位", [this] { onMoveDown(); }},
         {"ctrl_btnBottom", "bottom.png", "将选中的预设网站@1置底@1", [this] { onMoveBottom(); }},
         {"ctrl_btnDelete", "delete.png", "@1删除@1选中的预设网站", [this] { onDeleteWebsites(); }},
         {nullptr, nullptr, nullptr, {}},
         {"ctrl_btnImport", "in.png", "@1导入@1预设网站（需要有导出的数据文件）\n支持由旧版本导出的文件数据",
          [this] { onImportRules(); }},
         {"ctrl_btnExport", "out.png", "@1导出@1选中的预设网站到文本文件\n@2无选择@2时将导出@2所有@2预设网站",
          [this] { onExprotRules(); }},
         {nullptr, nullptr, nullptr, {}},
         {"ctrl_btnCheck", "success.png",
          "@1检查@1选中的预设网站能否照常读取（@2无选择@2时检查@2所有@2预设网站）\n"
          "按规则读取目录页和一个章节页，与上次正常时的结果比较，指出出错的一步",
          [this] { onCheckWebsites(); }},
         {"ctrl_btnRefresh", "refresh.png", "@1刷新@1列表中所有预设网站\n也可作@2取消选择@2用",
          [this] { onRefreshWebsites(); }}},
        QStringLiteral("ctrl_txtKeyword"),
        "输入@1关键字@1@2筛选@2预设网站\n@2支持正则@2表达式\n输完关键字后按@2回车@2也可直接搜索",
        QStringLiteral("ctrl_btnSearch"),
        "开始@1搜索筛选@1关键字\n筛选后只显示匹配的预设网站\n可用@2刷新@2命令显示@2所有@2预设网站",
        [this] { onSearch(); }, [this] { return int_tipTime; });
    QToolButton** controls[] = {&ctrl_btnSort,   &ctrl_btnTop,    &ctrl_btnUp,     &ctrl_btnDown,
                                &ctrl_btnBottom, &ctrl_btnDelete, &ctrl_btnImport, &ctrl_btnExport,
                                &ctrl_btnCheck,  &ctrl_btnRefresh};
    for (int i = 0; i < toolbar.buttons.size(); ++i) {
        *controls[i] = toolbar.buttons[i];
    }
    ctrl_txtKeyword = toolbar.keyword;
    ctrl_btnSearch = toolbar.search;
    layout->addWidget(toolbar.bar);

    ctrl_treeSites = makeRecordList(this, QStringLiteral("ctrl_treeSites"), this);
    layout->addWidget(ctrl_treeSites, 1);

    ctrl_txtNote = makeStatusLine(this, 7, 10);
    ctrl_txtNote->setObjectName(QStringLiteral("ctrl_txtNote"));
    ctrl_txtNote->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(ctrl_txtNote);

    connect(ctrl_treeSites, &QTreeWidget::itemSelectionChanged, this, [this] { onShowNote(); });
    connect(ctrl_treeSites, &QTreeWidget::itemDoubleClicked, this, [this] { onEditWebsite(); });
}

void WebSiteManager::initMenu() {
    ctrl_menu = makeRowMenu(ctrl_treeSites, this, m_ctx.folder.imagesDir(),
                            {{"编辑预设网站", "edit_web.ico", [this] { onEditWebsite(); }},
                             {nullptr, nullptr, {}},
                             {"打开网站首页", "step01.png", [this] { onOpenSite(); }},
                             {"打开参考链接", "step01.png", [this] { onOpenReference(); }},
                             {nullptr, nullptr, {}},
                             {"请求设置", "edit_web.ico", [this] { onRequestSettings(); }},
                             {"导入 Cookie", "in.png", [this] { onImportCookies(); }},
                             {"清除 Cookie", "delete.png", [this] { onForgetCookies(); }}});
}

void WebSiteManager::init_datas() {
    createWebSiteTables(m_ctx.folder);
    setColumns(ctrl_treeSites,
               {QStringLiteral("序号"), QStringLiteral("预设网站名"), QStringLiteral("预设网链接"),
                QStringLiteral("检查")},
               {40, 220, 160, 300}, 20);
    onRefreshWebsites();
}

QMenu* WebSiteManager::preparedPopupMenu(QTreeWidgetItem* row) {
    return prepareRowMenu(ctrl_treeSites, row, ctrl_menu);
}

void WebSiteManager::setStatus(const QString& text) {
    setStatusContent(ctrl_txtNote, text);
}

void WebSiteManager::showSiteNote(const QString& text) {
    setStatus(text);
}

void WebSiteManager::setCurrentItemName(const QString& name) {
    const QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeSites);
    if (!rows.isEmpty()) {
        rows.first()->setText(kName, name);
    }
}

QTreeWidgetItem* WebSiteManager::appendRow(std::int64_t id, const QString& name, const QString& domain) {
    auto* item = new QTreeWidgetItem(ctrl_treeSites);
    setRowId(item, QString::number(id));
    item->setIcon(kSerial, loadIcon(m_ctx.folder.imagesDir(), QStringLiteral("site.png")));
    item->setText(kSerial, QString::number(ctrl_treeSites->topLevelItemCount()));
    item->setText(kName, name);
    item->setText(kDomain, domain);
    return item;
}

void WebSiteManager::renumber() {
    for (int i = 0; i < ctrl_treeSites->topLevelItemCount(); ++i) {
        ctrl_treeSites->topLevelItem(i)->setText(kSerial, QString::number(i + 1));
    }
    showInterlacedStyle(ctrl_treeSites);
}

void WebSiteManager::setMoveButtons() {
    // Saving the order of a filtered list would renumber the shown presets only and scramble the rest.
    for (QToolButton* b : {ctrl_btnTop, ctrl_btnUp, ctrl_btnDown, ctrl_btnBottom, ctrl_btnSort}) {
        b->setEnabled(!m_isSearchState);
    }
}

void WebSiteManager::onRefreshWebsites(const QString& keyword) {
    ctrl_treeSites->clear();
    auto sites = loadSites(m_ctx.folder, keyword.toStdString());
    const int count = sites ? static_cast<int>(sites->size()) : 0;
    if (sites) {
        const auto checks = loadPresetChecks(m_ctx.folder).valueOr({});
        for (const SiteRow& site : *sites) {
            QTreeWidgetItem* row = appendRow(site.id, q(site.name), q(site.domain));
            if (const auto it = checks.find(site.id); it != checks.end()) {
                showCheck(row, it->second);
            }
        }
    }
    showInterlacedStyle(ctrl_treeSites);
    if (!keyword.isEmpty()) {
        if (count > 0) {
            m_isSearchState = true;
            setStatus(QStringLiteral("共搜索到@1%1@1个匹配的预设网站，在搜索状态不能对网站进行排序，@2刷新@"
                                     "2命令可恢复原列表。")
                          .arg(count));
        } else {
            setStatus(QStringLiteral("未能匹配到@1%1@1关键字的网站，请修改关键字后重试！").arg(keyword));
        }
    } else {
        m_isSearchState = false;
        setStatus(
            QStringLiteral("当前共有预设网站 @1%1@1 个。本工具中所有预设网站列表的排序由当前@2排序@2决定！")
                .arg(count));
    }
    setMoveButtons();
}

void WebSiteManager::onSearch() {
    onRefreshWebsites(ctrl_txtKeyword->text());
}

void WebSiteManager::onShowNote() {
    const std::int64_t id = firstSelectedId();
    if (id == 0) {
        return;
    }
    auto site = loadSite(m_ctx.folder, id);
    ctrl_txtNote->clear();
    ctrl_txtNote->clearButtons();
    QTextCursor cursor(ctrl_txtNote->document());
    QTextCharFormat note;
    note.setForeground(QColor(0x00, 0xAB, 0x00));
    note.setFontWeight(QFont::Bold);
    note.setFontPointSize(11);
    cursor.insertText(QStringLiteral("备注："), note);
    if (site) {
        appendEmphasis(ctrl_txtNote, q(site->note));
    }
}

std::int64_t WebSiteManager::firstSelectedId() const {
    const QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeSites);
    return rows.isEmpty() ? 0 : rowId(rows.first()).toLongLong();
}

void WebSiteManager::move(int (*mover)(QTreeWidget*), const QString& what) {
    if (m_isSearchState) {
        return;
    }
    if (mover(ctrl_treeSites) == 0) {
        setStatus(QStringLiteral("请先选择要%1的预设网站！").arg(what));
        return;
    }
    renumber();
    setStatus(QStringLiteral("所选的预设网站@1%1@1成功！").arg(what));
    m_isChangeSort = true;
}

void WebSiteManager::onMoveUp() {
    move(&moveUp, QStringLiteral("上移"));
}

void WebSiteManager::onMoveDown() {
    move(&moveDown, QStringLiteral("下移"));
}

void WebSiteManager::onMoveTop() {
    move(&moveTop, QStringLiteral("置顶"));
    if (!m_isSearchState) {
        ctrl_treeSites->scrollToTop();
    }
}

void WebSiteManager::onMoveBottom() {
    move(&moveBottom, QStringLiteral("置底"));
    if (!m_isSearchState) {
        ctrl_treeSites->scrollToBottom();
    }
}

void WebSiteManager::updateSiteSort() {
    if (m_isSearchState || ctrl_treeSites->topLevelItemCount() == 0) {
        return;
    }
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<std::size_t>(ctrl_treeSites->topLevelItemCount()));
    for (int i = 0; i < ctrl_treeSites->topLevelItemCount(); ++i) {
        ids.push_back(rowId(ctrl_treeSites->topLevelItem(i)).toLongLong());
    }
    if (::tomewick::updateSiteSort(m_ctx.folder, ids)) {
        m_isChangeSort = false;
    }
}

void WebSiteManager::onDeleteWebsites() {
    const QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeSites);
    if (rows.isEmpty()) {
        setStatus(QStringLiteral("请先选择要删除的预设网站！"));
        return;
    }
    const Answer a = m_ctx.prompter->question(
        this, QStringLiteral("删除所选预设网站"),
        QStringLiteral("是否确定要删除当前选中的预设网站？\n当前选中 %1 个网站。").arg(rows.size()), true);
    if (a != Answer::Yes) {
        return;
    }
    std::vector<std::int64_t> ids;
    for (const QTreeWidgetItem* item : rows) {
        ids.push_back(rowId(item).toLongLong());
    }
    if (Status s = deleteSites(m_ctx.folder, ids); !s) {
        setStatus(QStringLiteral("删除预设网站失败：") + q(s.error()));
        return;
    }
    qDeleteAll(rows);
    renumber();
    setStatus(QStringLiteral("已删除@1 %1 @1个选中的预设网站，当前预设网站尚有@2 %2 @2个！")
                  .arg(rows.size())
                  .arg(countSites(m_ctx.folder).valueOr(ctrl_treeSites->topLevelItemCount())));
}

void WebSiteManager::openInBrowser(const QString& address) {
    if (openAddress(address)) {
        setStatus(QStringLiteral("已在系统默认浏览器中打开链接“@1%1@1”。").arg(address));
    } else {
        setStatus(QStringLiteral("“@1%1@1”不是 http 或 https 链接，未在浏览器中打开。").arg(address));
    }
}

void WebSiteManager::onOpenSite() {
    const QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeSites);
    if (!rows.isEmpty()) {
        openInBrowser(rows.first()->text(kDomain));
    }
}

void WebSiteManager::onOpenReference() {
    if (auto site = loadSite(m_ctx.folder, firstSelectedId())) {
        openInBrowser(q(site->url));
    }
}

void WebSiteManager::onEditWebsite() {
    const std::int64_t id = firstSelectedId();
    if (id == 0) {
        return;
    }
    // The wizard works with this window's tooltip time, time-out and tries.
    AppContext wizardContext = m_ctx;
    wizardContext.settings.TipTime = int_tipTime;
    wizardContext.settings.Timeout = int_timeout;
    wizardContext.settings.TryTime = int_tryTime;
    captureTask wizard(wizardContext, id, this, this);
    wizard.exec();
}

void WebSiteManager::onExprotRules() {
    if (m_busy) {
        return;
    }
    QList<QTreeWidgetItem*> rows = selectedRows(ctrl_treeSites);
    if (rows.isEmpty()) {
        for (int i = 0; i < ctrl_treeSites->topLevelItemCount(); ++i) {
            rows << ctrl_treeSites->topLevelItem(i);
        }
    }
    if (rows.isEmpty()) {
        return;
    }
    const QString path = m_ctx.prompter->saveFileName(this, QStringLiteral("指定导出文件路径"),
                                                      QStringLiteral("导出网站.ini"), STR_FILE_FILTER);
    if (path.trimmed().isEmpty()) {
        return;
    }
    std::vector<std::int64_t> ids;
    for (const QTreeWidgetItem* item : rows) {
        ids.push_back(rowId(item).toLongLong());
    }
    m_busy = true;
    auto written = exportPresets(m_ctx.folder, ids, path.toStdString());
    m_busy = false;
    if (!written) {
        setStatus(QStringLiteral("导出预设网站失败：") + q(written.error()));
        return;
    }
    const StatusButton open{QStringLiteral("打开"), [path] { openPath(path); },
                            programFont(QStringLiteral("宋体"), 10)};
    setStatusContent(ctrl_txtNote, q(exportMessage(*written, path.toStdString())), QPixmap(), QString(),
                     &open);
}

void WebSiteManager::onImportRules() {
    if (m_busy) {
        return;
    }
    if (m_isSearchState) {
        onRefreshWebsites();
    }
    const QString path =
        m_ctx.prompter->openFileName(this, QStringLiteral("指定导入文件"), QString(), STR_FILE_FILTER);
    if (path.trimmed().isEmpty()) {
        return;
    }
    m_busy = true;
    progressWindow progress(m_ctx.prompter, QStringLiteral("导入预设网站"), 1, this);
    auto report = importPresets(m_ctx.folder, path.toStdString(), &progress);
    m_busy = false;
    if (!report) {
        setStatus(q(importRefusedMessage(path.toStdString(), report.error())));
        return;
    }
    for (const SiteRow& site : report->added) {
        appendRow(site.id, q(site.name), q(site.domain));
    }
    showInterlacedStyle(ctrl_treeSites);
    const QString message = q(importMessage(*report));
    if (report->errorFile.empty()) {
        setStatus(message);
        return;
    }
    const QString errorFile = QString::fromStdString(report->errorFile.string());
    const StatusButton open{QStringLiteral("打开"), [errorFile] { openPath(errorFile); },
                            programFont(QStringLiteral("宋体"), 10)};
    setStatusContent(ctrl_txtNote, message, QPixmap(), QString(), &open);
}

bool WebSiteManager::mayClose() {
    if (m_busy) {
        return false;
    }
    if (m_isChangeSort) {
        const Answer a =
            m_ctx.prompter->question(this, QStringLiteral("更新网站排序"),
                                     QStringLiteral("预设网站已发生排序变化，是否要保存当前排序？"), true);
        if (a != Answer::Yes) {
            return false;
        }
    }
    if (!m_isSearchState) {
        updateSiteSort();
    }
    return true;
}

void WebSiteManager::closeEvent(QCloseEvent* event) {
    // The window frame runs the same close rule as Escape (QDialog's own closeEvent would run it twice).
    if (m_closing || mayClose()) {
        setResult(QDialog::Rejected);
        event->accept();
    } else {
        event->ignore();
    }
}

void WebSiteManager::reject() {
    if (!mayClose()) {
        return;
    }
    m_closing = true;
    QDialog::reject();
    m_closing = false;
}

bool WebSiteManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_treeSites && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        if (handleListKey(ctrl_treeSites, key, [this] { onDeleteWebsites(); })) {
            return true;
        }
        switch (key->key()) {
            case Qt::Key_Up:
                if (ctrl) {
                    onMoveTop();
                    return true;
                }
                break;
            case Qt::Key_Down:
                if (ctrl) {
                    onMoveBottom();
                    return true;
                }
                break;
            case Qt::Key_I:
                if (ctrl) {
                    for (int i = 0; i < ctrl_treeSites->topLevelItemCount(); ++i) {
                        QTreeWidgetItem* item = ctrl_treeSites->topLevelItem(i);
                        item->setSelected(!item->isSelected());
                    }
                    return true;
                }
                break;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace tomewick
