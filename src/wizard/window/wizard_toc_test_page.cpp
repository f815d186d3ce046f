// The contents test page: the walk by the rules and the chapter it leaves chosen.

#include "wizard/window/wizard_toc_test_page.h"

#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/text_cleanup.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "storage/rule_set.h"
#include "wizard/rule_diagnosis.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_page.h"
#include "wizard/window/wizard_toc_rule_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tomewick {

using namespace wizard_texts;

WizardTocTestPage::WizardTocTestPage(WizardHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* group = makeGroup(this, QStringLiteral("目录页规则测试结果"), QStringLiteral("green"));
    auto* inner = new QVBoxLayout(group);
    ctrl_treeChapters = new QTreeWidget(group);
    ctrl_treeChapters->setObjectName(QStringLiteral("ctrl_treeChapters"));
    ctrl_treeChapters->setSelectionMode(QAbstractItemView::SingleSelection);
    ctrl_treeChapters->setRootIsDecorated(false);
    ctrl_treeChapters->setContextMenuPolicy(Qt::CustomContextMenu);
    ctrl_treeChapters->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(ctrl_treeChapters);
    layout->addWidget(group, 3);
    layout->addWidget(makeNote(this, QStringLiteral("ctrl_textNote2"), STR_NOTE_DIR_TEST, 10), 2);
    connect(ctrl_treeChapters, &QTreeWidget::itemClicked, this, [this] { onChapterListClicked(); });
    ctrl_treeChapters->installEventFilter(this);
    connect(ctrl_treeChapters, &QTreeWidget::customContextMenuRequested, this,
            &WizardTocTestPage::showChapterMenu);
}

void WizardTocTestPage::setupColumns() {
    setColumns(ctrl_treeChapters, {"书名/章节名", "序号", "链接", "页数"}, {160, 20, 280, 45}, 20);
}

bool WizardTocTestPage::runTest(const std::string& url, WizardTocRulePage& rule) {
    const std::string chosen = rule.tocCodeChoice();
    RuleSet rules;
    rule.writeRules(rules);
    const bool paging = rule.pagingOn();
    const int count = rules.DirPage;
    auto walk = std::make_shared<DirectoryResult>();
    const int pageModel = rules.DirPageModel;
    const std::string pageUrl = rules.DirPageUrl;
    const int model = rules.DirModel;
    const std::string tag = rules.DirTagName;
    const std::string attr = rules.DirAttrName;
    const std::string value = rules.DirAttrValue;
    const int regular = rules.DirRegular;
    const std::string bookTag = rules.BookNameTag;
    const std::string bookAttr = rules.BookNameAttr;
    const std::string bookValue = rules.BookNameValue;
    const int timeout = m_host.context().settings.Timeout;
    const int tries = m_host.context().settings.TryTime;
    // One walk reads page 1 once: its links, the book name, its encoding and, when it yields no link,
    // the page itself for the diagnosis.
    if (!m_host.runJob(QStringLiteral("目录页"), paging, [=](ProgressReporter& reporter) {
            *walk = getPageChapterHyperlinks(url, chosen, count, pageModel, pageUrl, model, tag, attr, value,
                                             regular, paging ? &reporter : nullptr, timeout, tries, bookTag,
                                             bookAttr, bookValue);
        })) {
        return false;
    }
    window()->activateWindow();
    const DirectoryResult& result = *walk;
    if (chosen == STR_CODE_DETECT && !result.code.empty()) {
        rule.setCodeText(q(result.code));
    }
    if (result.pages.empty() && result.firstPageHtml.empty()) {
        // Page 1 never came: say what the server answered.
        QString text = QStringLiteral("打开链接错误，请检查“@2%1@2”链接是否正确！").arg(q(url));
        if (result.status > 0) {
            text += QStringLiteral("（服务器返回 @1%1@1）").arg(result.status);
        } else if (!result.error.empty()) {
            text += QStringLiteral("（%1）").arg(q(result.error));
        }
        m_host.setStatus(text);
        return false;
    }
    std::string bookName = result.bookName;
    if (bookName.empty()) {
        m_host.setStatus(QStringLiteral("书籍名称未能捕获，建议重设其规则。"));
        bookName = "未命名书籍";
    } else {
        m_host.setStatus(QString());
    }
    if (paging && count == 0) {
        m_host.setStatus(
            QStringLiteral("当前目录分页为自动分析页数，但不少网站在超过总页数仍会有误判情况，如分析页数过多"
                           "时请暂停捕获改@2手动设定@2@1总页数@1（在目录页面中查看）。"),
            false);
    }
    if (result.pages.empty()) {
        if (result.status >= 400) {
            m_host.setStatus(QStringLiteral("打开链接错误，请检查“@2%1@2”链接是否正确！（服务器返回 @1%2@1）")
                                 .arg(q(url))
                                 .arg(result.status));
            return false;
        }
        m_host.setStatus(QStringLiteral("未能捕获到章节链接，请重设规则。"), false);
        const ContentsDiagnosis why =
            diagnoseContentsRule(result.firstPageHtml, url, model, tag, attr, value, regular);
        if (why.step != ContentsStep::Found) {
            const std::string note = m_host.rendersPages(PageKind::Contents)
                                         ? std::string()
                                         : scriptedPageNote(result.firstPageHtml);
            m_host.setStatus(q(why.message() + note), false);
        }
        return false;
    }
    ctrl_treeChapters->clear();
    const auto images = m_host.context().folder.imagesDir();
    auto* book = new QTreeWidgetItem(ctrl_treeChapters,
                                     {QStringLiteral(" ") + q(bookName), QString(), QString(), QString()});
    book->setIcon(0, loadIcon(images, "book.png"));
    int number = 0;
    const QIcon text = loadIcon(images, "text.png");
    for (std::size_t p = 0; p < result.pages.size(); ++p) {
        const PageLinks& links = result.pages[p];
        for (std::size_t i = 0; i < links.names.size(); ++i) {
            auto* row = new QTreeWidgetItem(
                ctrl_treeChapters, {q(trimName(links.names[i])), QString::number(++number), q(links.urls[i]),
                                    QStringLiteral("第%1页").arg(p + 1)});
            row->setIcon(0, text);
        }
    }
    ctrl_treeChapters->setCurrentItem(ctrl_treeChapters->topLevelItem(1));
    m_lastSelected = ctrl_treeChapters->currentItem();
    showInterlacedStyle(ctrl_treeChapters);
    m_host.setStatus(QStringLiteral("成功捕获到@1%1@1页章节信息共@1%2@1条，选中一章节后进入章节规则设定页。")
                         .arg(result.pages.size())
                         .arg(number),
                     false);
    if (!result.warning.empty()) {
        m_host.setStatus(q(result.warning), false);
    }
    ctrl_treeChapters->setFocus();
    return true;
}

QString WizardTocTestPage::getChapterInfo(int column) const {
    QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
    if (ctrl_treeChapters->topLevelItemCount() == 0 || !item) {
        return {};
    }
    QString name = item->text(0).trimmed();
    QString link = item->text(2);
    if (column == 0) {
        return link;
    }
    if (column == 1) {
        return name;
    }
    return name + QLatin1Char('\n') + link;
}

void WizardTocTestPage::onChapterListClicked() {
    QTreeWidgetItem* item = ctrl_treeChapters->currentItem();
    if (!item) {
        return;
    }
    if (ctrl_treeChapters->indexOfTopLevelItem(item) == 0) {
        if (ctrl_treeChapters->topLevelItemCount() > 1) {
            m_host.setStatus(QStringLiteral("书籍行不能设为章节测试页，已跳选到下一行！"));
            ctrl_treeChapters->setCurrentItem(ctrl_treeChapters->topLevelItem(1));
        } else {
            m_host.setStatus(QStringLiteral("未能捕获到章节链接，请回到上一页重设规则！"));
        }
    } else {
        m_host.setStatus(
            QStringLiteral("已选中@2%1@2章节作为章节测试页，可进入下一页设置章节页规则，链接为：@2%2@2。")
                .arg(getChapterInfo(1), getChapterInfo(0)));
    }
    m_lastSelected = ctrl_treeChapters->currentItem();
}

void WizardTocTestPage::showChapterMenu(const QPoint& pos) {
    QTreeWidgetItem* item = ctrl_treeChapters->itemAt(pos);
    if (!item) {
        return;
    }
    if (ctrl_treeChapters->indexOfTopLevelItem(item) == 0) {
        // The book row: the press has already selected it; the previous choice comes back.
        if (m_lastSelected && ctrl_treeChapters->indexOfTopLevelItem(m_lastSelected) > 0) {
            ctrl_treeChapters->setCurrentItem(m_lastSelected);
        } else if (ctrl_treeChapters->topLevelItemCount() > 1) {
            ctrl_treeChapters->setCurrentItem(ctrl_treeChapters->topLevelItem(1));
        }
        return;
    }
    ctrl_treeChapters->setCurrentItem(item);
    m_lastSelected = item;
    QMenu menu(this);
    const auto images = m_host.context().folder.imagesDir();
    menu.addAction(loadIcon(images, "step01.png"), QStringLiteral("打开章节链接"), this,
                   [this] { onChapterMenuAction(1); });
    menu.addAction(loadIcon(images, "copy.png"), QStringLiteral("复制章节链接"), this,
                   [this] { onChapterMenuAction(2); });
    menu.addAction(loadIcon(images, "copy.png"), QStringLiteral("复制链接(源码)"), this,
                   [this] { onChapterMenuAction(3); });
    menu.addAction(loadIcon(images, "scode.ico"), QStringLiteral("查看网页源代码"), this,
                   [this] { onChapterMenuAction(4); });
    menu.exec(ctrl_treeChapters->viewport()->mapToGlobal(pos));
}

void WizardTocTestPage::onChapterMenuAction(int entry) {
    const QString link = getChapterInfo(0);
    if (link.isEmpty()) {
        return;
    }
    switch (entry) {
        case 1:
            m_host.openAddress(link);
            m_host.setStatus(QStringLiteral("已在浏览器中打开链接：@2%1@2。").arg(link));
            break;
        case 2:
            copyToClipboard(link);
            m_host.setStatus(QStringLiteral("已将链接“@2%1@2”复制到剪切板中。").arg(link));
            break;
        case 3:
            copyToClipboard(QStringLiteral("view-source:") + link);
            m_host.setStatus(
                QStringLiteral(
                    "已将“@2view-source:%1@2”复制到剪切板中，在浏览器地址栏内粘贴可直接查看源代码。")
                    .arg(link));
            break;
        case 4:
            emit sourceRequested(link);
            m_host.setStatus(QStringLiteral("已打开链接“@2%1@2”的源代码。").arg(link));
            break;
        default:
            break;
    }
}

bool WizardTocTestPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ctrl_treeChapters && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                // After the list has moved its current row.
                QTimer::singleShot(0, this, [this] { onChapterListClicked(); });
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList WizardTocTestPage::comparisonLinks() const {
    // The chosen chapter and its neighbour: lines standing in both are the site's, not the story's.
    QStringList links;
    if (QTreeWidgetItem* chosen = ctrl_treeChapters->currentItem()) {
        const int row = ctrl_treeChapters->indexOfTopLevelItem(chosen);
        const int rows = ctrl_treeChapters->topLevelItemCount();
        const int other = row + 1 < rows ? row + 1 : row - 1;
        links << chosen->text(2);
        if (other >= 1 && other != row) {
            links << ctrl_treeChapters->topLevelItem(other)->text(2);
        }
    }
    return links;
}

QList<QWidget*> WizardTocTestPage::fetchStarters() const {
    return {ctrl_treeChapters};
}

}  // namespace tomewick
