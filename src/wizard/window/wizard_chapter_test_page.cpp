// The chapter test page and its text tools.

#include "wizard/window/wizard_chapter_test_page.h"

#include "engine/chapter_capture.h"
#include "engine/constants.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"
#include "engine/text_cleanup.h"
#include "engine/utf8.h"
#include "gui/app_context.h"
#include "gui/fonts.h"
#include "gui/qt_strings.h"
#include "gui/status_view.h"
#include "storage/rule_set.h"
#include "wizard/ad_expressions.h"
#include "wizard/rule_checks.h"
#include "wizard/rule_diagnosis.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_chapter_rule_page.h"
#include "wizard/window/wizard_page.h"
#include "wizard/window/wizard_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tomewick {

using namespace wizard_texts;

namespace {

int countLines(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    int lines = 1;
    for (char c : text) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

}  // namespace

WizardChapterTestPage::WizardChapterTestPage(WizardHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto* group = makeGroup(this, QStringLiteral("章节正文页规则测试结果"), QStringLiteral("green"));
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(4, 2, 4, 2);
    ctrl_textTest = new StatusView(group);
    ctrl_textTest->setObjectName(QStringLiteral("ctrl_textTest"));
    ctrl_textTest->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(ctrl_textTest);
    layout->addWidget(group, 3);

    auto* bottom = new QHBoxLayout;
    ctrl_textNote4 = makeNote(this, QStringLiteral("ctrl_textNote4"), STR_NOTE_TEXT_TEST, 10);
    bottom->addWidget(ctrl_textNote4, 1);

    ctrl_frameTools = makeGroup(this, QStringLiteral("章节正文辅助工具"), QStringLiteral("black"));
    ctrl_frameTools->setObjectName(QStringLiteral("ctrl_frameTools"));
    auto* tools = new QVBoxLayout(ctrl_frameTools);
    tools->setContentsMargins(4, 0, 4, 0);
    tools->setSpacing(1);  // between the rows; each row keeps the usual room between its controls
    // Three rows: the trim list, the two counts and their labels do not fit the panel's width in one.
    auto* t1 = new QHBoxLayout;
    t1->setSpacing(6);
    t1->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("文本修整方式")));
    ctrl_cbbTrim = makeCombo(ctrl_frameTools, QStringLiteral("ctrl_cbbTrim"),
                             toStringList(STRS_COMBOBOX_TRIM_TEXT), false);
    ctrl_cbbTrim->setMinimumWidth(charsWidth(ctrl_cbbTrim, 12));
    // "删除行首空格及空行" and "添加行首空格(4个)" shown whole, not cut after 删除行首空格及空.
    showEntriesWhole(ctrl_cbbTrim, true);
    t1->addWidget(ctrl_cbbTrim);
    t1->addStretch(1);
    tools->addLayout(t1);
    auto* counts = new QHBoxLayout;
    counts->setSpacing(6);
    counts->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("删除前面非空行数")));
    ctrl_spbDelAhead = new ArrowRangeSpinBox(ctrl_frameTools, 0, 20);
    ctrl_spbDelAhead->setObjectName(QStringLiteral("ctrl_spbDelAhead"));
    ctrl_spbDelAhead->setValue(0);
    ctrl_spbDelAhead->setFixedWidth(charsWidth(ctrl_spbDelAhead, 3));
    counts->addWidget(ctrl_spbDelAhead);
    counts->addSpacing(charsWidth(ctrl_frameTools, 1));
    counts->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("删除未尾非空行数")));
    ctrl_spbDelBehind = new ArrowRangeSpinBox(ctrl_frameTools, 0, 20);
    ctrl_spbDelBehind->setObjectName(QStringLiteral("ctrl_spbDelBehind"));
    ctrl_spbDelBehind->setValue(0);
    ctrl_spbDelBehind->setFixedWidth(charsWidth(ctrl_spbDelBehind, 3));
    counts->addWidget(ctrl_spbDelBehind);
    counts->addStretch(1);
    tools->addLayout(counts);
    auto* t2 = new QHBoxLayout;
    t2->setSpacing(6);
    t2->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("清除广告1")));
    ctrl_cbbCleanAd1 = makeCombo(ctrl_frameTools, QStringLiteral("ctrl_cbbCleanAd1"),
                                 toStringList(STRS_COMBOBOX_CLEAN_AD), true, 20);
    // The two link expressions differ only in the middle of their names: never cut them there.
    showEntriesWhole(ctrl_cbbCleanAd1, false);
    ctrl_cbbCleanAd1->setCurrentIndex(-1);
    ctrl_cbbCleanAd1->setCurrentText(QString());
    t2->addWidget(ctrl_cbbCleanAd1);
    t2->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("清除广告2")));
    ctrl_entryCleanAd2 = new QLineEdit(ctrl_frameTools);
    ctrl_entryCleanAd2->setObjectName(QStringLiteral("ctrl_entryCleanAd2"));
    ctrl_entryCleanAd2->setMinimumWidth(charsWidth(ctrl_entryCleanAd2, 20));
    t2->addWidget(ctrl_entryCleanAd2, 1);
    ctrl_chkAdRegular = new QCheckBox(QStringLiteral("支持正则"), ctrl_frameTools);
    ctrl_chkAdRegular->setObjectName(QStringLiteral("ctrl_chkAdRegular"));
    ctrl_chkAdRegular->setChecked(true);
    t2->addWidget(ctrl_chkAdRegular);
    tools->addLayout(t2);
    ctrl_frameTools->hide();
    bottom->addWidget(ctrl_frameTools, 1);

    auto* column = new QVBoxLayout;
    ctrl_btnTools = new QPushButton(QStringLiteral("工具"), this);
    ctrl_btnTools->setObjectName(QStringLiteral("ctrl_btnTools"));
    ctrl_btnTools->setFixedWidth(charsWidth(ctrl_btnTools, 4));
    ctrl_btnTools->setAutoDefault(false);
    ctrl_btnRefresh = new QPushButton(QStringLiteral("刷新"), this);
    ctrl_btnRefresh->setObjectName(QStringLiteral("ctrl_btnRefresh"));
    ctrl_btnRefresh->setFixedWidth(charsWidth(ctrl_btnRefresh, 4));
    ctrl_btnRefresh->setAutoDefault(false);
    column->addWidget(ctrl_btnTools);
    column->addWidget(ctrl_btnRefresh);
    column->addStretch(1);
    bottom->addLayout(column);
    layout->addLayout(bottom, 2);

    tip(m_host, ctrl_btnTools,
        QStringLiteral("切换@1标签页说明@1、@1文本工具@"
                       "1面板\n工具面板提供简单的文本处理功能\n可清除空行和广告信息（支持正则）"));
    tip(m_host, ctrl_btnRefresh,
        QStringLiteral("配合@2工具面板@2中的设定，@1刷新@1捕获章节文本后的处理结果"));
    tip(m_host, ctrl_cbbTrim, QStringLiteral("对捕获到的章节文本进行简单的后期处理"));
    tip(m_host, ctrl_spbDelAhead,
        QStringLiteral("清除章节正文@1前@1的@1行数@1（忽略空行）\n方便清除固定的前置广告"));
    tip(m_host, ctrl_spbDelBehind,
        QStringLiteral("清除章节正文@1后@1的@1行数@1（忽略空行）\n方便清除固定的末尾广告"));
    tip(m_host, ctrl_cbbCleanAd1,
        QStringLiteral("选择常用的@2正则式@2清除广告\n选择后自动转换为表达式，可手动修改\n也可以为不启用@"
                       "2正则@2的固定广告文本"));
    tip(m_host, ctrl_entryCleanAd2,
        QStringLiteral("清除广告表达式2，提供同时清除2个广告的功能\n与@2清除广告1@2一样支持@2正则式@2"));
    tip(m_host, ctrl_chkAdRegular, QStringLiteral("启用正则支持，同时生效于@2清除广告1、2@2"));

    connect(ctrl_btnTools, &QPushButton::clicked, this, &WizardChapterTestPage::onChangeTextPanel);
    connect(ctrl_btnRefresh, &QPushButton::clicked, this, &WizardChapterTestPage::refreshRequested);
    connect(ctrl_spbDelAhead, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(); });
    connect(ctrl_spbDelBehind, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(); });
    connect(ctrl_cbbCleanAd1, &QComboBox::activated, this, [this] { onSelectedCleanAD(); });
}

void WizardChapterTestPage::onSetDeleteLines() {
    for (QSpinBox* box : {ctrl_spbDelAhead, ctrl_spbDelBehind}) {
        box->setValue(clampDeleteLines(ss(box->text())));
    }
}

void WizardChapterTestPage::onSelectedCleanAD() {
    const int entry = ctrl_cbbCleanAd1->currentIndex();
    if (entry < 0) {
        return;
    }
    const AdExpression built = buildAdExpression(entry, ss(ctrl_entryCleanAd2->text()));
    switch (built.refusal) {
        case AdExpression::Refusal::TooShort:
            m_host.setStatus(QStringLiteral("【@2清除广告2@2】框中填写的数据@1太少@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::NoDigits:
            m_host.setStatus(QStringLiteral(
                "【@2清除广告2@2】框中的链接格式@1不正确@1或@1不存在数字部分@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::NoWordCharacters:
            m_host.setStatus(QStringLiteral("【@2清除广告2@2】框中的链接格式@1不正确@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::None:
            break;
    }
    ctrl_cbbCleanAd1->setCurrentText(q(built.expression));
    ctrl_chkAdRegular->setChecked(true);
    if (entry >= 2) {
        ctrl_entryCleanAd2->clear();
        m_host.setStatus(
            QStringLiteral("已将【@2清除广告2@2】框中的链接格式转化为正则表达式填入【@2清除广告1@2】框内！"));
    }
}

void WizardChapterTestPage::onChangeTextPanel() {
    const bool notesShown = !ctrl_frameTools->isVisibleTo(ctrl_frameTools->parentWidget());
    ctrl_textNote4->setVisible(!notesShown);
    ctrl_frameTools->setVisible(notesShown);
    ctrl_btnTools->setText(notesShown ? QStringLiteral("说明") : QStringLiteral("工具"));
    ctrl_btnTools->setFocus();
}

void WizardChapterTestPage::insertText2Test(const QString& text, const QString& tag, bool clean) {
    if (clean) {
        ctrl_textTest->clearButtons();
        ctrl_textTest->clear();
    }
    QTextCharFormat format;
    if (tag == QLatin1String("purple")) {
        format.setForeground(QColor(128, 0, 128));
        format.setFontWeight(QFont::Bold);
        format.setFontPointSize(11);
    } else if (!tag.isEmpty()) {
        format.setForeground(QColor(tag));
    }
    QTextCursor cursor(ctrl_textTest->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

bool WizardChapterTestPage::runTest(const QString& link, const QString& name, WizardChapterRulePage& rule,
                                    const QString& tocCode) {
    const bool sameAsToc = rule.chapterCodeIsToc();
    const std::string code = rule.chapterCodeChoice(tocCode);
    const bool detect = code == ss(STR_DETECT);
    struct Out {
        std::string detected;
        ChapterTexts chapter;
        std::string why;  // which step emptied the first empty page
    };
    auto out = std::make_shared<Out>();
    const std::string url = ss(link);
    RuleSet rules;
    rule.writeRules(rules);
    const int model = rules.ContentModel;
    const std::string tag = rules.ContentTagName;
    const std::string attr = rules.ContentAttrName;
    const std::string value = rules.ContentAttrValue;
    const bool paging = rule.pagingOn();
    const int pageModel = rules.PageModel;
    const int count = rule.pageCount();
    const std::string pagePart = rules.PageUrl;
    const int trim = ctrl_cbbTrim->currentIndex();
    int ahead = 0, behind = 0;
    parseCount(ss(ctrl_spbDelAhead->text()), ahead);
    parseCount(ss(ctrl_spbDelBehind->text()), behind);
    const std::string ad1 = ss(ctrl_cbbCleanAd1->currentText());
    const std::string ad2 = ss(ctrl_entryCleanAd2->text());
    const int regular = ctrl_chkAdRegular->isChecked() ? 1 : 0;
    const int timeout = m_host.context().settings.Timeout;
    const int tries = m_host.context().settings.TryTime;
    const bool rendered = m_host.rendersPages(PageKind::Chapter);
    // "自动检测" is resolved by the capture on the first page itself: the page is fetched once.
    const bool finished = m_host.runJob(QStringLiteral("章节页"), false, [=](ProgressReporter&) {
        out->chapter = getChapterTexts(url, code, model, tag, attr, value, paging ? 1 : 0, pageModel, count,
                                       pagePart, trim, ahead, behind, ad1, ad2, regular, timeout, tries);
        const ChapterTexts& c = out->chapter;
        out->detected = c.code;
        for (std::size_t i = 0; i < c.urls.size() && i < c.texts.size(); ++i) {
            const bool failed = std::find(c.failed.begin(), c.failed.end(), c.urls[i]) != c.failed.end();
            if (!c.texts[i].empty() || failed) {
                continue;
            }
            MemoryHold hold;
            PageKindScope kind(PageKind::Chapter);
            PageText page = readPageText(c.urls[i], code, INT_MAX_CHAPTER_BODY_BYTES, timeout, tries, hold);
            if (page.decoded) {
                const ChapterDiagnosis d = diagnoseChapterRule(page.html, model, tag, attr, value, trim,
                                                               ahead, behind, ad1, ad2, regular);
                if (d.step != ChapterStep::Found) {
                    out->why = d.message();
                    if (!rendered) {
                        out->why += scriptedPageNote(page.html);
                    }
                }
            }
            break;
        }
    });
    if (!finished) {
        return false;
    }
    if (sameAsToc && !detect) {
        rule.setCodeText(q(code));
    } else if (detect && !out->detected.empty()) {
        rule.setCodeText(q(out->detected));
    }
    const ChapterTexts& chapter = out->chapter;

    insertText2Test(QStringLiteral("《%1》\n").arg(name), QStringLiteral("purple"), true);
    const QFont buttonFont = programFont(QStringLiteral("宋体"), 9);
    for (std::size_t i = 0; i < chapter.urls.size(); ++i) {
        const QString address = q(chapter.urls[i]);
        insertText2Test(paging ? QStringLiteral("第%1页链接：").arg(i + 1) : QStringLiteral("章节链接："));
        insertText2Test(address, QStringLiteral("blue"));
        ctrl_textTest->appendButton(
            QStringLiteral("浏览"), [this, address] { m_host.openAddress(address); }, buttonFont);
        const std::string& text = i < chapter.texts.size() ? chapter.texts[i] : std::string();
        insertText2Test(QStringLiteral("\n共捕获字符数："));
        insertText2Test(QString::number(countCodePoints(text)), QStringLiteral("red"));
        insertText2Test(QStringLiteral("\t文本行数："));
        insertText2Test(QString::number(countLines(text)), QStringLiteral("red"));
        insertText2Test(QStringLiteral("\n") + QString(26, QLatin1Char('=')) +
                            QStringLiteral("以下是捕获到的正文部分") + QString(26, QLatin1Char('=')) +
                            QStringLiteral("\n"),
                        QStringLiteral("blue"));
        if (text.empty()) {
            insertText2Test(QStringLiteral("未能捕获到章节正文！\n\n\n"), QStringLiteral("red"));
        } else if (paging) {
            insertText2Test(q(interceptText(text, INT_MAX_COUNT_PAGE_TEXT, 2, 0.8)) + QStringLiteral("\n\n"),
                            QStringLiteral("green"));
        } else {
            insertText2Test(q(text), QStringLiteral("green"));
        }
    }
    ctrl_textTest->moveCursor(QTextCursor::Start);
    const std::size_t pages = chapter.urls.size();
    const std::size_t failed = chapter.failed.size();
    // What the server answered, when it refused: "服务器返回 404".
    const QString answered =
        chapter.status >= 400 ? QStringLiteral("（服务器返回 @1%1@1）").arg(chapter.status) : QString();
    if (pages == 0 || failed == pages) {
        m_host.setStatus(QStringLiteral("打开链接错误，请检查“@1 %1 @1”链接是否正确！")
                             .arg(pages ? q(chapter.urls.front()) : link) +
                         answered);
        return false;
    }
    if (failed > 0) {
        m_host.setStatus(QStringLiteral("共尝试打开@1 %1 @1个分页链接，其中有 @1%2@1 个链接无法打开！")
                             .arg(pages)
                             .arg(failed) +
                         answered);
    } else if (!answered.isEmpty()) {
        m_host.setStatus(QStringLiteral("共捕获到@1 %1 @1个链接的章节正文信息，但有页面不存在").arg(pages) +
                         answered);
    } else {
        m_host.setStatus(QStringLiteral("共捕获到@1 %1 @1个链接的章节正文信息，请检查是否正确！").arg(pages));
    }
    if (!out->why.empty()) {
        m_host.setStatus(q(out->why), false);
    }
    m_host.setStatus(QStringLiteral("【@2工具@2】可对下载到的章节正文进行简单处理，方便@2清除广告@2信息。【@"
                                    "2保存规则@2】可将规则存为@2预设网站@2。"),
                     false);
    return true;
}

std::string WizardChapterTestPage::toolsProblem() const {
    return checkAdExpressions(ss(ctrl_cbbCleanAd1->currentText()), ss(ctrl_entryCleanAd2->text()),
                              ctrl_chkAdRegular->isChecked() ? 1 : 0);
}

void WizardChapterTestPage::writeRules(RuleSet& r) const {
    r.TrimModel = ctrl_cbbTrim->currentIndex();
    r.DelAhead = 0;
    r.DelBehind = 0;
    parseCount(ss(ctrl_spbDelAhead->text()), r.DelAhead);
    parseCount(ss(ctrl_spbDelBehind->text()), r.DelBehind);
    r.CleanAd1 = ss(ctrl_cbbCleanAd1->currentText());
    r.CleanAd2 = ss(ctrl_entryCleanAd2->text());
    r.AdRegular = ctrl_chkAdRegular->isChecked() ? 1 : 0;
}

void WizardChapterTestPage::showRules(const RuleSet& r) {
    ctrl_cbbTrim->setCurrentIndex(r.TrimModel);
    ctrl_spbDelAhead->setValue(r.DelAhead);
    ctrl_spbDelBehind->setValue(r.DelBehind);
    ctrl_cbbCleanAd1->setCurrentText(q(r.CleanAd1));
    ctrl_entryCleanAd2->setText(q(r.CleanAd2));
    ctrl_chkAdRegular->setChecked(r.AdRegular != 0);
}

QList<QWidget*> WizardChapterTestPage::fetchStarters() const {
    return {ctrl_btnRefresh};
}

}  // namespace tomewick
