// The save page: rule summary, loading and saving presets, and the hand-off to the editor.

#include "wizard/window/capture_task.h"

#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/tag_select.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/desktop.h"
#include "gui/emphasis.h"
#include "gui/fonts.h"
#include "gui/images.h"
#include "gui/list_helpers.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "gui/status_view.h"
#include "gui/tooltip.h"
#include "gui/window_placement.h"
#include "storage/preset_store.h"
#include "wizard/rule_checks.h"
#include "wizard/rule_summary.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace tomewick {

using namespace wizard_texts;

QWidget* captureTask::initPageSave() {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* site = makeGroup(page, QStringLiteral("预设网站信息"), QStringLiteral("red"));
    auto* siteRows = new QVBoxLayout(site);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(makeLabel(site, QStringLiteral("名称")));
    ctrl_cbbSiteName = makeCombo(site, QStringLiteral("ctrl_cbbSiteName"), {}, true);
    ctrl_cbbSiteName->setMinimumWidth(charsWidth(ctrl_cbbSiteName, 25) / 2);
    nameRow->addWidget(ctrl_cbbSiteName, 1);
    siteRows->addLayout(nameRow);
    siteRows->addWidget(makeLabel(site, QStringLiteral("备注信息")));
    ctrl_textSiteNote = new QTextEdit(site);
    ctrl_textSiteNote->setObjectName(QStringLiteral("ctrl_textSiteNote"));
    ctrl_textSiteNote->setAcceptRichText(false);
    ctrl_textSiteNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    siteRows->addWidget(ctrl_textSiteNote, 1);
    layout->addWidget(site, 1);

    auto* summary = makeGroup(page, QStringLiteral("规则信息汇总"), QStringLiteral("green"));
    auto* summaryRows = new QVBoxLayout(summary);
    ctrl_textSummary = new QTextEdit(summary);
    ctrl_textSummary->setObjectName(QStringLiteral("ctrl_textSummary"));
    ctrl_textSummary->setReadOnly(true);
    ctrl_textSummary->setFont(programFont(QStringLiteral("宋体"), 9));
    ctrl_textSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    summaryRows->addWidget(ctrl_textSummary);
    layout->addWidget(summary, 1);

    tip(ctrl_cbbSiteName, QStringLiteral("预设网站的名称，将分析目录页标题信息并切分成若干个组合供选用\n也可"
                                         "以手动填写，但建议加上@2网站域名@2好区分"));
    tip(ctrl_textSiteNote,
        QStringLiteral(
            "填写网站的其他信息，建议填写一些注意事项\n如：广告较多、屏蔽文字过多、存在删减、垃圾信息多等"));
    return page;
}

RuleSet captureTask::currentRules() const {
    RuleSet r;
    r.DirModel = ctrl_cbbDirModel->currentIndex();
    r.DirTagName = ss(ctrl_cbbDirTagName->currentText());
    r.DirAttrName = ss(ctrl_cbbDirAttrName->currentText());
    r.DirAttrValue = ss(ctrl_entryDirValue->text());
    r.DirRegular = ctrl_chkDirRegular->isChecked() ? 1 : 0;
    r.BookNameTag = ss(ctrl_cbbBookTag->currentText());
    r.BookNameAttr = ss(ctrl_cbbBookAttr->currentText());
    r.BookNameValue = ss(ctrl_entryBookValue->text());
    r.ContentModel = ctrl_cbbTextModel->currentIndex();
    r.ContentTagName = ss(ctrl_cbbTextTagName->currentText());
    r.ContentAttrName = ss(ctrl_cbbTextAttrName->currentText());
    r.ContentAttrValue = ss(ctrl_entryTextValue->text());
    r.ContentPage = ctrl_chkTextPage->isChecked() ? ctrl_spbTextPage->value() : 1;
    r.PageModel = ctrl_cbbTextPageModel->currentIndex();
    r.PageUrl = ss(ctrl_cbbTextPageUrl->currentText());
    r.TrimModel = ctrl_cbbTrim->currentIndex();
    r.DelAhead = 0;
    r.DelBehind = 0;
    parseCount(ss(ctrl_spbDelAhead->text()), r.DelAhead);
    parseCount(ss(ctrl_spbDelBehind->text()), r.DelBehind);
    r.CleanAd1 = ss(ctrl_cbbCleanAd1->currentText());
    r.CleanAd2 = ss(ctrl_entryCleanAd2->text());
    r.AdRegular = ctrl_chkAdRegular->isChecked() ? 1 : 0;
    r.DirPage = ctrl_chkDirPage->isChecked() ? ctrl_spbDirPage->value() : 1;
    r.DirPageModel = ctrl_cbbDirPageModel->currentIndex();
    r.DirPageUrl = ss(ctrl_cbbDirPageUrl->currentText());
    return r;
}

void captureTask::writeAllRuleInfos() {
    RuleSet rules = currentRules();
    rules.DirPage = ctrl_spbDirPage->value();
    rules.ContentPage = ctrl_spbTextPage->value();
    const auto lines = ruleSummary(rules, toc(), ctrl_chkDirPage->isChecked(), ctrl_chkTextPage->isChecked());
    ctrl_textSummary->clear();
    QTextCursor cursor(ctrl_textSummary->document());
    QTextCharFormat bold;
    bold.setFont(programFont(QStringLiteral("黑体"), 9, true));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            cursor.insertText(QStringLiteral("\n\n"), QTextCharFormat());
        }
        cursor.insertText(q(lines[i].label), bold);
        for (const RuleRun& run : lines[i].runs) {
            QTextCharFormat format;
            const QColor color = ruleTagColor(run.tag);
            if (color.isValid()) {
                format.setForeground(color);
            }
            cursor.insertText(q(run.text), format);
        }
    }
}

void captureTask::setWebsiteBaseValue(std::int64_t site_id) {
    auto site = loadSite(m_ctx.folder, site_id);
    if (!site) {
        return;
    }
    if (m_intTaskId != 0) {
        ctrl_entryUrl->setText(q(site->url));
    }
    ctrl_cbbSiteName->setCurrentText(q(site->name));
    if (!site->note.empty()) {
        QTextCursor cursor(ctrl_textSiteNote->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(q(site->note));
    }
    auto select = [](QComboBox* box, const QString& code, int emptyIndex) {
        if (code.isEmpty() && emptyIndex >= 0) {
            box->setCurrentIndex(emptyIndex);
            return;
        }
        const int index = box->findText(code.toUpper());
        if (index >= 0) {
            box->setCurrentIndex(index);
        } else {
            box->setCurrentText(code);  // a detected name outside the list stays usable
        }
    };
    select(ctrl_cbbDirCode, q(site->code), -1);
    select(ctrl_cbbTextCode, q(site->textCode), 0);
}

void captureTask::setWidgetValue(const std::map<std::string, std::string>& map) {
    RuleSet current = currentRules();
    const RuleSet r = decodePresetMap(map, current);
    ctrl_cbbDirModel->setCurrentIndex(r.DirModel);
    ctrl_cbbDirTagName->setCurrentText(q(r.DirTagName));
    ctrl_cbbDirAttrName->setCurrentText(q(r.DirAttrName));
    ctrl_entryDirValue->setText(q(r.DirAttrValue));
    ctrl_chkDirRegular->setChecked(r.DirRegular != 0);
    ctrl_chkDirPage->setChecked(r.DirPage != 1);
    if (r.DirPage != 1) {
        ctrl_spbDirPage->setValue(r.DirPage);
        ctrl_cbbDirPageModel->setCurrentIndex(r.DirPageModel);
        ctrl_cbbDirPageUrl->setCurrentText(q(r.DirPageUrl));
    }
    ctrl_cbbBookTag->setCurrentText(q(r.BookNameTag));
    ctrl_cbbBookAttr->setCurrentText(q(r.BookNameAttr));
    ctrl_entryBookValue->setText(q(r.BookNameValue));
    ctrl_cbbTextModel->setCurrentIndex(r.ContentModel);
    ctrl_cbbTextTagName->setCurrentText(q(r.ContentTagName));
    ctrl_cbbTextAttrName->setCurrentText(q(r.ContentAttrName));
    ctrl_entryTextValue->setText(q(r.ContentAttrValue));
    ctrl_chkTextPage->setChecked(r.ContentPage > 1);
    if (r.ContentPage > 1) {
        ctrl_spbTextPage->setValue(r.ContentPage);
        ctrl_cbbTextPageModel->setCurrentIndex(r.PageModel);
        ctrl_cbbTextPageUrl->setCurrentText(q(r.PageUrl));
    }
    ctrl_cbbTrim->setCurrentIndex(r.TrimModel);
    ctrl_spbDelAhead->setValue(r.DelAhead);
    ctrl_spbDelBehind->setValue(r.DelBehind);
    ctrl_cbbCleanAd1->setCurrentText(q(r.CleanAd1));
    ctrl_entryCleanAd2->setText(q(r.CleanAd2));
    ctrl_chkAdRegular->setChecked(r.AdRegular != 0);
}

void captureTask::loadPreset(std::int64_t site_id) {
    setWebsiteBaseValue(site_id);
    setWidgetValue(getDictFromDb(m_ctx.folder, site_id));
    onSetDirPage();
    onSetTextPage();
    onSelectedDirModel();
    onSelectedTextModel();
}

void captureTask::makeNameSuggestions() {
    const std::string url = toc();
    const std::string chosen = ss(ctrl_cbbDirCode->currentText());
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    auto title = std::make_shared<std::string>();
    if (!runJob(QStringLiteral("目录页标题"), false, [=](ProgressReporter&) {
            auto res = getHtmlRequests(url, timeout, tries);
            if (!isGoodResponse(res)) {
                return;
            }
            const std::string code = resolvePageCode(res, chosen);
            if (auto node = getFirstTagFromHTML(getHtmlContent(*res, 1, code), "title")) {
                *title = node->text();
            }
        })) {
        return;
    }
    const QString host = q(getDomainFromeUrl(url, 0));
    const QStringList pieces =
        q(*title).split(QRegularExpression(QStringLiteral("[-\\s_]+")), Qt::SkipEmptyParts);
    const QString typed = ctrl_cbbSiteName->currentText();
    ctrl_cbbSiteName->clear();
    for (const QString& piece : pieces) {
        // "从零开始最新章节" is offered as 从零开始: the site's words are not the name.
        ctrl_cbbSiteName->addItem(QStringLiteral("%1 [%2]").arg(q(stripSiteSuffixes(ss(piece))), host));
    }
    ctrl_cbbSiteName->setCurrentText(typed);
}

QString captureTask::savePageStatus() const {
    if (m_intTaskId != 0) {
        return QStringLiteral(
            "修改@2名称@2或@2备注信息@2后用【@2保存规则@2】按键保存对预设网站的修改，"
            "右侧为当前规则汇总。");
    }
    if (m_isDirectCreateTask) {
        return QStringLiteral(
            "当前使用的是@2预设网站@2的规则，右侧为规则汇总，可用【@2生成任务@2】按键创建任务！");
    }
    if (m_isSavedRule) {
        return QStringLiteral("规则已保存为预设网站，可用【@2生成任务@2】按键创建任务！");
    }
    return QStringLiteral(
        "填写@1预设网站@1的@2名称@2和@2备注信息@2后用【@2保存规则@2】按键保存，"
        "也可用【@2生成任务@2】按键不保存直接创建任务。");
}

bool captureTask::onSaveRule() {
    if (m_busy) {
        return false;
    }
    if (m_intTaskId == 0 && m_isDirectCreateTask) {
        onCreateTask();
        return true;
    }
    if (m_intTaskId == 0 && m_intTaskTabIndex == 4 && !m_isSeeLastPage) {
        ctrl_notebook->setTabEnabled(5, true);
        ctrl_notebook->setCurrentIndex(5);
        writeAllRuleInfos();
        makeNameSuggestions();
        m_isSeeLastPage = true;
        return true;
    }
    const QString name = ctrl_cbbSiteName->currentText();
    if (name.size() < 2) {
        m_ctx.prompter->error(this, QStringLiteral("预设网站信息填写"),
                              QStringLiteral("预设网站名称填写不正确！"));
        return false;
    }
    SiteRow site;
    site.name = ss(name);
    site.code = ss(ctrl_cbbDirCode->currentText());
    site.textCode = ss(ctrl_cbbTextCode->currentText());
    site.url = toc();
    site.domain = getDomainFromeUrl(site.url, 1);
    site.note = ss(ctrl_textSiteNote->toPlainText());
    const RuleSet rules = currentRules();
    if (m_intTaskId != 0) {
        Status updated = updateWebSite(m_ctx.folder, m_intTaskId, site, rules);
        if (!updated) {
            setStatus(
                QStringLiteral("预设网站“@1%1@1”保存失败，未作任何修改：%2").arg(name, q(updated.error())));
            return false;
        }
        if (m_manager) {
            m_manager->showSiteNote(QStringLiteral("预设网站“@1%1@1”已保存成功！").arg(name));
            m_manager->setCurrentItemName(name);
        }
        m_isOK = true;
        close();
        return true;
    }
    auto exists = existsWebSiteDomain(m_ctx.folder, site.domain);
    if (exists && *exists) {
        setStatus(QStringLiteral("预设网站“@1%1@1”已存在！").arg(q(site.domain)));
        return true;
    }
    auto stored =
        exists ? insertWebSite(m_ctx.folder, site, rules) : Result<std::int64_t>::failure(exists.error());
    if (!stored) {
        setStatus(QStringLiteral("预设网站“@1%1@1”保存失败，未作任何修改：%2").arg(name, q(stored.error())));
        return false;
    }
    m_isSeeLastPage = true;
    ctrl_btnSaveRule->setEnabled(false);
    setStatus(QStringLiteral("预设网站“@1%1@1”已保存成功！可用【@2生成任务@2】按键创建任务！").arg(name));
    m_isSavedRule = true;
    return true;
}

void captureTask::onCreateTask() {
    if (m_busy) {
        return;
    }
    if (ctrl_entryUrl->text().size() < 5) {
        setStatus(QStringLiteral("请粘贴正确的目录页@2链接@2！"));
        return;
    }
    if (!isCorrectDirRule()) {
        setStatus(QStringLiteral("@2目录页@2规则不正确！"));
        return;
    }
    if (!isCorrectTextRule()) {
        setStatus(QStringLiteral("@2章节页@2规则不正确！"));
        return;
    }
    if (!m_isSavedRule && m_isSeeLastPage) {
        const Answer answer = m_ctx.prompter->question(
            this, QStringLiteral("保存为预设网站"),
            QStringLiteral("是否要将本规则保存为预设网站？\n【是】保存为预设网站后跳到生成任务窗口；\n【否】"
                           "不保存直接跳到生成任务窗口\n【取消】放弃本次操作。"),
            true);
        if (answer == Answer::Cancel) {
            return;
        }
        // With a preset applied the rules are that preset's already: saving would hand off again.
        if (answer == Answer::Yes && !m_isDirectCreateTask && !onSaveRule()) {
            return;
        }
    }
    if (ctrl_chkDirPage->isChecked() && ctrl_spbDirPage->value() == 0) {
        const Answer answer = m_ctx.prompter->question(
            this, QStringLiteral("目录分页设置"),
            QStringLiteral("目录页规则已启用自动分析分页模式，该模式误判率太高，建议根据页面查看手动设置分页"
                           "总数，否则容易出现重复、漏章情况。\n是否确定继续使用自动模式？"),
            true);
        if (answer == Answer::Cancel) {
            return;
        }
        if (answer == Answer::No) {
            ctrl_notebook->setCurrentIndex(1);
            setStatus(QStringLiteral("请手动设置@1分页总数@1，可用浏览器打开@2目录页链接@2查看后设置。"));
            const QString url = ctrl_entryUrl->text();
            ctrl_status->appendButton(
                QStringLiteral("打开"), [this, url] { openAddress(url); },
                programFont(QStringLiteral("宋体"), 9));
            return;
        }
    }
    // Both encodings are real names before the editor decodes anything.
    const std::string url = toc();
    const std::string detect(STR_CODE_DETECT);
    std::string tocCode = ss(ctrl_cbbDirCode->currentText());
    std::string chapterCode = ss(ctrl_cbbTextCode->currentText());
    const bool sameAsToc = chapterCode == STR_CODE_SAME_AS_TOC;
    const std::string chapterLink = getChapterInfo(0).isEmpty() ? url : ss(getChapterInfo(0));
    if (tocCode == detect || chapterCode == detect) {
        struct Codes {
            std::string toc, chapter;
        };
        auto codes = std::make_shared<Codes>();
        const int timeout = m_ctx.settings.Timeout;
        const int tries = m_ctx.settings.TryTime;
        const bool detectToc = tocCode == detect;
        const bool detectChapter = chapterCode == detect;
        if (!runJob(QStringLiteral("页面编码"), false, [=](ProgressReporter&) {
                if (detectToc) {
                    auto res = getHtmlRequests(url, timeout, tries);
                    codes->toc = isGoodResponse(res) ? getSiteCode(res) : std::string();
                }
                if (detectChapter) {
                    auto res = getHtmlRequests(chapterLink, timeout, tries);
                    codes->chapter = isGoodResponse(res) ? getSiteCode(res) : std::string();
                }
            })) {
            return;
        }
        if ((detectToc && codes->toc.empty()) || (detectChapter && codes->chapter.empty())) {
            setStatus(QStringLiteral("编码错误，请指定正确的编码"));
            return;
        }
        if (detectToc) {
            tocCode = codes->toc;
            ctrl_cbbDirCode->setCurrentText(q(tocCode));
        }
        if (detectChapter) {
            chapterCode = codes->chapter;
            ctrl_cbbTextCode->setCurrentText(q(chapterCode));
        }
    }
    if (sameAsToc) {
        chapterCode = tocCode;
    }
    m_isOK = true;
    createTask editor(m_ctx, url, this, this);
    editor.receiveRules(makeRuleList(currentRules(), tocCode, chapterCode));
    if (m_openEditor) {
        m_openEditor(editor);
    } else {
        editor.exec();
    }
}

}  // namespace tomewick
