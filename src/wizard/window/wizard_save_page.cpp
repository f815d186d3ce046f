// The save page: the preset's name and note, and the summary of the rules.

#include "wizard/window/wizard_save_page.h"

#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/tag_select.h"
#include "engine/url.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/rule_lines.h"
#include "storage/rule_set.h"
#include "wizard/rule_summary.h"
#include "wizard/window/wizard_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace tomewick {

WizardSavePage::WizardSavePage(WizardHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* site = makeGroup(this, QStringLiteral("预设网站信息"), QStringLiteral("red"));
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

    auto* summary = makeGroup(this, QStringLiteral("规则信息汇总"), QStringLiteral("green"));
    auto* summaryRows = new QVBoxLayout(summary);
    ctrl_textSummary = new QTextEdit(summary);
    ctrl_textSummary->setObjectName(QStringLiteral("ctrl_textSummary"));
    ctrl_textSummary->setReadOnly(true);
    ctrl_textSummary->setFont(programFont(QStringLiteral("宋体"), 9));
    ctrl_textSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    summaryRows->addWidget(ctrl_textSummary);
    layout->addWidget(summary, 1);

    tip(m_host, ctrl_cbbSiteName,
        QStringLiteral("预设网站的名称，将分析目录页标题信息并切分成若干个组合供选用\n也可"
                       "以手动填写，但建议加上@2网站域名@2好区分"));
    tip(m_host, ctrl_textSiteNote,
        QStringLiteral(
            "填写网站的其他信息，建议填写一些注意事项\n如：广告较多、屏蔽文字过多、存在删减、垃圾信息多等"));
}

void WizardSavePage::showSummary(const RuleSet& rules, const std::string& toc, bool tocPaging,
                                 bool chapterPaging, const RequestProfile& request) {
    const auto ruleLines = ruleSummary(rules, toc, tocPaging, chapterPaging);
    std::vector<SummaryLine> lines(ruleLines.begin(), ruleLines.end());
    if (auto requestLine = requestSummary(request)) {
        lines.push_back(std::move(*requestLine));
    }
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

void WizardSavePage::makeNameSuggestions(const std::string& url, const std::string& chosen) {
    const int timeout = m_host.context().settings.Timeout;
    const int tries = m_host.context().settings.TryTime;
    auto title = std::make_shared<std::string>();
    if (!m_host.runJob(QStringLiteral("目录页标题"), false, [=](ProgressReporter&) {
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

QString WizardSavePage::siteName() const {
    return ctrl_cbbSiteName->currentText();
}

QString WizardSavePage::siteNote() const {
    return ctrl_textSiteNote->toPlainText();
}

void WizardSavePage::showSite(const QString& name, const QString& note) {
    ctrl_cbbSiteName->setCurrentText(name);
    if (!note.isEmpty()) {
        QTextCursor cursor(ctrl_textSiteNote->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(note);
    }
}

void WizardSavePage::lockSite() {
    ctrl_cbbSiteName->setEnabled(false);
    ctrl_textSiteNote->setReadOnly(true);
}

}  // namespace tomewick
