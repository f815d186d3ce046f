// The save page's buttons: a preset stored or updated, and the rules handed to the chapter list editor.

#include "wizard/window/capture_task.h"

#include "engine/constants.h"
#include "engine/fetch.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "storage/preset_store.h"
#include "storage/request_store.h"
#include "wizard/rule_checks.h"
#include "wizard/window/wizard_address_page.h"
#include "wizard/window/wizard_chapter_rule_page.h"
#include "wizard/window/wizard_save_page.h"
#include "wizard/window/wizard_toc_rule_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QPushButton>
#include <QTabWidget>

#include <memory>

namespace tomewick {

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
        m_save->makeNameSuggestions(toc(), ss(m_tocRule->codeText()));
        m_isSeeLastPage = true;
        return true;
    }
    const QString name = m_save->siteName();
    if (name.size() < 2) {
        m_ctx.prompter->error(this, QStringLiteral("预设网站信息填写"),
                              QStringLiteral("预设网站名称填写不正确！"));
        return false;
    }
    SiteRow site;
    site.name = ss(name);
    site.code = ss(m_tocRule->codeText());
    site.textCode = ss(m_chapterRule->codeText());
    site.url = toc();
    site.domain = getDomainFromeUrl(site.url, 1);
    site.note = ss(m_save->siteNote());
    const RuleSet rules = currentRules();
    if (m_intTaskId != 0) {
        Status updated = updateWebSite(m_ctx.folder, m_intTaskId, site, rules, &m_bookRules);
        if (!updated) {
            setStatus(
                QStringLiteral("预设网站“@1%1@1”保存失败，未作任何修改：%2").arg(name, q(updated.error())));
            return false;
        }
        if (Status kept = writePresetRequest(m_ctx.folder, m_intTaskId, m_request); !kept) {
            setStatus(QStringLiteral("预设网站“@1%1@1”的请求设置保存失败：%2").arg(name, q(kept.error())));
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
    auto stored = exists ? insertWebSite(m_ctx.folder, site, rules, m_bookRules)
                         : Result<std::int64_t>::failure(exists.error());
    if (!stored) {
        setStatus(QStringLiteral("预设网站“@1%1@1”保存失败，未作任何修改：%2").arg(name, q(stored.error())));
        return false;
    }
    if (Status kept = writePresetRequest(m_ctx.folder, *stored, m_request); !kept) {
        setStatus(QStringLiteral("预设网站“@1%1@1”的请求设置保存失败：%2").arg(name, q(kept.error())));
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
    if (m_address->address().size() < 5) {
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
    if (m_tocRule->pagingOn() && m_tocRule->pageCount() == 0) {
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
            const QString url = m_address->address();
            ctrl_status->appendButton(
                QStringLiteral("打开"), [this, url] { openAddress(url); },
                programFont(QStringLiteral("宋体"), 9));
            return;
        }
    }
    // Both encodings are real names before the editor decodes anything.
    const std::string url = toc();
    const std::string detect(STR_CODE_DETECT);
    std::string tocCode = ss(m_tocRule->codeText());
    std::string chapterCode = ss(m_chapterRule->codeText());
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
            m_tocRule->setCodeText(q(tocCode));
        }
        if (detectChapter) {
            chapterCode = codes->chapter;
            m_chapterRule->setCodeText(q(chapterCode));
        }
    }
    if (sameAsToc) {
        chapterCode = tocCode;
    }
    m_isOK = true;
    createTask editor(m_ctx, url, this, this);
    editor.receiveRules(makeRuleList(currentRules(), tocCode, chapterCode));
    editor.receiveRequest(m_request);
    editor.receiveBookRules(m_bookRules);
    if (m_openEditor) {
        m_openEditor(editor);
    } else {
        editor.exec();
    }
}

}  // namespace tomewick
