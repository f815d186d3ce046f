// What reaches across the wizard's pages: the rule set, the proposals, the tests, the preset lookup
// and the source viewer.

#include "wizard/window/capture_task.h"

#include "engine/page_renderer.h"
#include "engine/rule_proposal.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "gui/tooltip.h"
#include "storage/book_info_store.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/request_store.h"
#include "storage/task_store.h"
#include "wizard/rule_diagnosis.h"
#include "wizard/rule_proposal_fill.h"
#include "wizard/viewer_placement.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_address_page.h"
#include "wizard/window/wizard_chapter_rule_page.h"
#include "wizard/window/wizard_chapter_test_page.h"
#include "wizard/window/wizard_save_page.h"
#include "wizard/window/wizard_toc_rule_page.h"
#include "wizard/window/wizard_toc_test_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>

#include <algorithm>
#include <memory>

namespace tomewick {

using namespace wizard_texts;

RuleSet captureTask::currentRules() const {
    RuleSet r;
    m_tocRule->writeRules(r);
    m_chapterRule->writeRules(r);
    m_chapterTest->writeRules(r);
    return r;
}

void captureTask::writeAllRuleInfos() {
    RuleSet rules = currentRules();
    rules.DirPage = m_tocRule->pageCount();
    rules.ContentPage = m_chapterRule->pageCount();
    m_save->showSummary(rules, toc(), m_tocRule->pagingOn(), m_chapterRule->pagingOn(), m_request);
}

void captureTask::setWebsiteBaseValue(std::int64_t site_id) {
    auto site = loadSite(m_ctx.folder, site_id);
    if (!site) {
        return;
    }
    if (m_intTaskId != 0) {
        m_address->setAddress(q(site->url));
    }
    m_save->showSite(q(site->name), q(site->note));
    m_tocRule->selectCode(q(site->code));
    m_chapterRule->selectCode(q(site->textCode));
}

void captureTask::setWidgetValue(const std::map<std::string, std::string>& map) {
    const RuleSet r = decodePresetMap(map, currentRules());
    m_tocRule->showRules(r);
    m_chapterRule->showRules(r);
    m_chapterTest->showRules(r);
}

void captureTask::loadPreset(std::int64_t site_id) {
    setWebsiteBaseValue(site_id);
    const std::map<std::string, std::string> preset = getDictFromDb(m_ctx.folder, site_id);
    setWidgetValue(preset);
    m_bookRules = bookRulesFromMap(preset);
    m_request = readPresetRequest(m_ctx.folder, site_id);
    refreshRuleFields();
}

void captureTask::applyProposal(const RuleProposal& proposal) {
    const Result<RuleSet> rules = withProposal(currentRules(), proposal);
    if (!rules) {
        setStatus(q(rules.error()));
        return;
    }
    setWidgetValue(rules->toMap());
    if (isTocProposal(proposal)) {
        m_bookRules = bookRulesOf(proposal);
    }
    // A long proposed value shows from its start.
    m_tocRule->showValueFromStart();
    m_chapterRule->showValueFromStart();
    refreshRuleFields();
    setStatus(q(proposal.reason));
}

void captureTask::refreshRuleFields() {
    m_tocRule->onSetDirPage();
    m_chapterRule->onSetTextPage();
    m_tocRule->onSelectedDirModel();
    m_chapterRule->onSelectedTextModel();
}

void captureTask::onSuggestDirRules() {
    if (m_busy) {
        return;
    }
    const std::string url = toc();
    const std::string code = m_tocRule->tocCodeChoice();
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    auto proposal = std::make_shared<RuleProposal>();
    if (!runJob(QStringLiteral("目录页"), false,
                [=](ProgressReporter&) { *proposal = suggestTocRules(url, code, timeout, tries); })) {
        return;
    }
    if (!proposal->found() && !rendersPages(PageKind::Contents)) {
        proposal->reason += scriptedPageNote(proposal->pageHtml);
    }
    applyProposal(*proposal);
}

void captureTask::onSuggestTextRules() {
    if (m_busy) {
        return;
    }
    const QStringList links = m_tocTest->comparisonLinks();
    if (links.isEmpty() || links.front().size() < 5) {
        setStatus(QStringLiteral("自动识别需要一个章节链接，请先在【@2目录页测试@2】中选中一个章节。"));
        return;
    }
    std::vector<std::string> urls;
    for (const QString& link : links) {
        urls.push_back(ss(link));
    }
    const std::string code = m_chapterRule->chapterCodeChoice(m_tocRule->codeText());
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    auto proposal = std::make_shared<RuleProposal>();
    if (!runJob(QStringLiteral("章节页"), false, [=](ProgressReporter&) {
            *proposal =
                suggestChapterRules(urls, code, timeout, tries, "相邻章节无法用于比较，只按选中的章节推荐：");
        })) {
        return;
    }
    if (!proposal->found() && !rendersPages(PageKind::Chapter)) {
        proposal->reason += scriptedPageNote(proposal->pageHtml);
    }
    applyProposal(*proposal);
}

bool captureTask::isCorrectDirRule() {
    return m_tocRule->isCorrectDirRule();
}

bool captureTask::onDirTest() {
    if (m_busy || !isCorrectDirRule()) {
        return false;
    }
    return m_tocTest->runTest(toc(), *m_tocRule);
}

QString captureTask::getChapterInfo(int column) const {
    return m_tocTest->getChapterInfo(column);
}

bool captureTask::isCorrectTextRule() {
    std::string message = m_chapterRule->ruleProblem();
    if (message.empty()) {
        message = m_chapterTest->toolsProblem();
    }
    if (!message.empty()) {
        setStatus(q(message));
        return false;
    }
    return true;
}

bool captureTask::onTextTest() {
    if (m_busy || !isCorrectTextRule()) {
        return false;
    }
    const QString link = getChapterInfo(0);
    if (link.size() < 5) {
        setStatus(QStringLiteral("选择的章节链接不正确，请更换一章节再试！"));
        onPrevious();
        return false;
    }
    return m_chapterTest->runTest(link, getChapterInfo(1), *m_chapterRule, m_tocRule->codeText());
}

// ---- page 0: preset lookup ----------------------------------------------------------------------

void captureTask::onQueryWebsite() {
    if (m_busy) {
        return;
    }
    const QString url = m_address->address();
    if (url.size() < 9) {
        setStatus(QStringLiteral("入口网址的链接“@1%1@1”不正确，请复制正确的链接后再试！").arg(url));
        return;
    }
    if (auto tasks = findTasksByUrl(m_ctx.folder, ss(url)); tasks && !tasks->empty()) {
        const Answer answer = m_ctx.prompter->question(
            this, QStringLiteral("任务已存在"),
            QStringLiteral("发现任务“%"
                           "1”已存在任务列表中，是否查看该任务？\n【是】放弃本次新建任务，打开匹配到的任务；"
                           "\n【否】继续新建任务；\n【取消】取消本次查询。")
                .arg(q(tasks->front().name)),
            true);
        if (answer == Answer::Cancel) {
            return;
        }
        if (answer == Answer::Yes) {
            const std::int64_t id = tasks->front().id;
            m_isOK = true;
            close();
            if (m_ctx.mainWindow) {
                m_ctx.mainWindow->openTaskWindow(id);
            }
            return;
        }
    }
    const std::string domain = getDomainFromeUrl(ss(url), 1);
    auto sites = findWebSitesByDomain(m_ctx.folder, domain);
    if (!sites || sites->empty()) {
        setStatus(QStringLiteral("设置的入口网址链接未能查询到存在的预设网站，请手动设定规则！"));
        return;
    }
    const SiteRow& site = sites->front();
    if (m_ctx.prompter->question(
            this, QStringLiteral("查询预设网站"),
            QStringLiteral("已到有匹配的预设网站，是否要引用其规则？\n引用规则后可直接生成任务。")) !=
        Answer::Yes) {
        setStatus(
            QStringLiteral("该链接为“@2%1@2”预设网站中页面，已放弃引用该网站的规则。").arg(q(site.name)));
        return;
    }
    loadPreset(site.id);
    m_save->lockSite();
    ctrl_notebook->setTabIcon(5, loadIcon(m_ctx.folder.imagesDir(), "site.png"));
    ctrl_notebook->setTabText(5, QStringLiteral("预设网站信息"));
    for (int i = 1; i < 6; ++i) {
        ctrl_notebook->setTabEnabled(i, true);
    }
    ctrl_btnSaveRule->setEnabled(true);
    ctrl_btnSaveRule->setText(STR_CREATE_TASK);
    m_tipSaveRule->setText(STR_TIP_CREATE_TASK);
    m_isDirectCreateTask = true;
    setStatus(QStringLiteral("该链接为“@2%1@2”预设网站中页面，并已引用其规则。").arg(q(site.name)));
    if (m_tocRule->pagingOn()) {
        m_tocRule->setPageCount(0);
        setStatus(QStringLiteral("网站存在目录分页情况，@1总页数@1为@20@2（自动），建议查看总页数后@"
                                 "1手动设定@1，自动分析出错率较高。"),
                  false);
        ctrl_notebook->setCurrentIndex(1);
    }
}

// ---- the source viewer --------------------------------------------------------------------------

ViewerRule captureTask::viewerRule(int op) const {
    return op == 0 ? m_tocRule->viewerRule() : m_chapterRule->viewerRule();
}

void captureTask::updateViewerRule() {
    if (m_sourceViewer) {
        m_sourceViewer->setCurrentRule(viewerRule(m_sourceViewer->kind()));
    }
}

void captureTask::onSeeSourceCode(int op, const QString& url) {
    QString address = url;
    if (address.isEmpty()) {
        address = op == 0 ? m_address->address() : getChapterInfo(0);
    }
    QString encoding = op == 0 ? m_tocRule->codeText() : m_chapterRule->codeText();
    if (op != 0 && m_chapterRule->codeIsFirstEntry() && encoding == STR_SAME_AS_TOC) {
        encoding = m_tocRule->codeText();
    }
    const ViewerRule rule = viewerRule(op);
    auto fetch = fetchContext();
    if (m_sourceViewer) {
        m_sourceViewer->setFetchContext(fetch);
        m_sourceViewer->reloadHtmlCode(address, op, encoding, rule);
        m_sourceViewer->raise();
        return;
    }
    m_sourceViewer = new showSourceCode(m_ctx, address, op, encoding, rule, this, this);
    m_sourceViewer->setFetchContext(fetch);
    placeSourceViewer();
    m_sourceViewer->show();
}

void captureTask::placeSourceViewer() {
    // Beside the wizard, so the rule the viewer hands over is seen arriving.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen || !m_sourceViewer) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = frameGeometry();
    const SideBySide place = placeBeside({frame.x(), frame.y(), frame.width(), frame.height()},
                                         {area.x(), area.y(), area.width(), area.height()},
                                         showSourceCode::INT_WINDOW_WIDTH, showSourceCode::INT_WINDOW_HEIGHT);
    if (place.wizard.x != frame.x() || place.wizard.y != frame.y()) {
        move(place.wizard.x, place.wizard.y);
    }
    m_sourceViewer->move(place.viewer.x, place.viewer.y);
    m_sourceViewer->resize(std::max(place.viewer.width, showSourceCode::INT_WINDOW_WIDTH),
                           std::max(place.viewer.height, showSourceCode::INT_WINDOW_HEIGHT));
}

void captureTask::sourceViewerNote(const QString& text) {
    setStatus(QStringLiteral("已从源代码窗口填入规则：") + text);
}

void captureTask::sourceViewerClosed() {
    m_sourceViewer = nullptr;
    sourceViewerBusy(false);
}

void captureTask::sourceViewerBusy(bool busy) {
    // The viewer loads one page at a time; the buttons that would ask it for another wait.
    for (QPushButton* button : {m_tocRule->sourceButton(), m_chapterRule->sourceButton()}) {
        button->setEnabled(!busy);
    }
}

void captureTask::receiveTagInfo(int type, int model, const QString& name, const QString& attribute,
                                 const QString& value) {
    if (type == 0) {
        m_tocRule->receiveTag(model, name, attribute, value);
    } else {
        m_chapterRule->receiveTag(model, name, attribute, value);
    }
}

}  // namespace tomewick
