// The chapter rule page, its test and the text tools.

#include "wizard/window/capture_task.h"

#include "engine/chapter_capture.h"
#include "engine/constants.h"
#include "engine/fetch.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"
#include "engine/rule_proposal.h"
#include "engine/text_cleanup.h"
#include "engine/utf8.h"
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
#include "wizard/ad_expressions.h"
#include "wizard/rule_checks.h"
#include "wizard/rule_diagnosis.h"
#include "wizard/window/capture_task_texts.h"
#include "wizard/window/wizard_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tomewick {

using namespace wizard_texts;

namespace {

const QString STR_SAME_AS_TOC = QStringLiteral("同目录页");
const QString STR_DETECT = QStringLiteral("自动检测");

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

QWidget* captureTask::initPageTextRule() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    CommonRulesRow common;
    layout->addWidget(makeCommonRulesFrame(page, QStringLiteral("Text"), QStringLiteral("常用章节规则"),
                                           {"DIV id=content", "DIV class=content", "<P>中所有内容"},
                                           QStringLiteral("章节页编码"),
                                           QStringList{STR_SAME_AS_TOC} + toStringList(STRS_COMBOBOX_CODE),
                                           10, loadIcon(m_ctx.folder.imagesDir(), "scode.ico"), common));
    ctrl_cbbTextRules = common.rules;
    ctrl_btnTextSuggest = common.suggest;
    ctrl_cbbTextCode = common.code;
    ctrl_btnTextSource = common.source;

    auto* rule = makeGroup(page, QStringLiteral("规则设定（必填）"), QStringLiteral("red"));
    auto* ruleRows = new QVBoxLayout(rule);
    ruleRows->setContentsMargins(4, 2, 4, 2);
    ruleRows->setSpacing(2);
    TagRuleRow tagRule;
    auto* row1 =
        makeTagRuleRow(rule, QStringLiteral("Text"), toStringList(STRS_COMBOBOX_MODEL).mid(0, 4), tagRule);
    ctrl_cbbTextModel = tagRule.model;
    ctrl_cbbTextTagName = tagRule.tag;
    ctrl_cbbTextAttrName = tagRule.attr;
    ctrl_entryTextValue = tagRule.value;
    ctrl_btnTextTest = makeTestButton(rule, QStringLiteral("ctrl_btnTextTest"), 4);
    row1->addWidget(ctrl_btnTextTest);
    ruleRows->addLayout(row1);
    ruleRows->addWidget(makeSeparator(rule));
    ctrl_spbTextPage = new ArrowRangeSpinBox(rule, 2, 12);
    ctrl_spbTextPage->setObjectName(QStringLiteral("ctrl_spbTextPage"));
    ctrl_spbTextPage->setValue(2);
    PagingRow paging;
    ruleRows->addLayout(makePagingRow(rule, QStringLiteral("Text"), ctrl_spbTextPage, paging));
    ctrl_chkTextPage = paging.check;
    ctrl_cbbTextPageModel = paging.model;
    ctrl_cbbTextPageUrl = paging.part;
    layout->addWidget(rule);
    layout->addWidget(makeNote(page, QStringLiteral("ctrl_textNote3"), STR_NOTE_TEXT_RULE, 10), 1);

    tip(ctrl_cbbTextRules, QStringLiteral("快速@2套用@2常见的章节规则\n建议尝试前两项无果后再手续设定规则"));
    tip(ctrl_cbbTextCode, QStringLiteral("章节页的编码，不建议改动\n一般会与目录页相同，但个别网站存在差异"));
    tip(ctrl_btnTextTest, QStringLiteral("测试@1章节页@1规则，与【@2下一步@2】按键同效果"));
    tip(ctrl_btnTextSuggest,
        QStringLiteral("读取选中的章节与下一章节，推荐@1章节规则@1、分页、文本修整与广告清除\n"
                       "推荐后用【@2测试@2】检查结果"));
    tipTagFields(ctrl_cbbTextModel, ctrl_cbbTextTagName, ctrl_cbbTextAttrName, ctrl_entryTextValue);
    tip(ctrl_chkTextPage,
        QStringLiteral("章节正文存在@1分页@1时需要启用，否则章节内容会缺失\n浏览器查看章节页时若出现“@"
                       "1一下页@1”等字样说明存在分页"));
    tip(ctrl_cbbTextPageModel, QStringLiteral("分页链接变化方式，需要分析@2第1页@2与@2分页@2链接的区别"));
    tip(ctrl_spbTextPage,
        QStringLiteral(
            "即@1分页总页数@1，需要在浏览器一直点@1下一页@"
            "1确认\n非固定分页数量的，可把值设大些，捕获不到内容后自动停止\n注意分页数会影响下载速度"));

    connect(ctrl_cbbTextModel, &QComboBox::activated, this, [this] { onSelectedTextModel(); });
    connect(ctrl_cbbTextRules, &QComboBox::activated, this, [this] { onSelectedTextRules(); });
    connect(ctrl_chkTextPage, &QCheckBox::toggled, this, [this] { onSetTextPage(); });
    connect(ctrl_cbbTextPageModel, &QComboBox::activated, this, [this] { onSetTextPage(); });
    connect(ctrl_spbTextPage, &QSpinBox::editingFinished, this, [this] { onSetPageCount(); });
    connect(ctrl_btnTextSource, &QPushButton::clicked, this, [this] { onSeeSourceCode(1); });
    connect(ctrl_btnTextSuggest, &QPushButton::clicked, this, [this] { onSuggestTextRules(); });
    connect(ctrl_btnTextTest, &QPushButton::clicked, this, [this] {
        if (m_intTaskTabIndex == 3) {
            onNext();
        } else {
            onTextTest();
        }
    });
    onSelectedTextModel();
    return page;
}

QWidget* captureTask::initPageTextTest() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    auto* group = makeGroup(page, QStringLiteral("章节正文页规则测试结果"), QStringLiteral("green"));
    auto* inner = new QVBoxLayout(group);
    inner->setContentsMargins(4, 2, 4, 2);
    ctrl_textTest = new StatusView(group);
    ctrl_textTest->setObjectName(QStringLiteral("ctrl_textTest"));
    ctrl_textTest->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(ctrl_textTest);
    layout->addWidget(group, 3);

    auto* bottom = new QHBoxLayout;
    ctrl_textNote4 = makeNote(page, QStringLiteral("ctrl_textNote4"), STR_NOTE_TEXT_TEST, 10);
    bottom->addWidget(ctrl_textNote4, 1);

    ctrl_frameTools = makeGroup(page, QStringLiteral("章节正文辅助工具"), QStringLiteral("black"));
    ctrl_frameTools->setObjectName(QStringLiteral("ctrl_frameTools"));
    auto* tools = new QVBoxLayout(ctrl_frameTools);
    tools->setContentsMargins(4, 2, 4, 2);
    auto* t1 = new QHBoxLayout;
    t1->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("文本修整方式")));
    ctrl_cbbTrim = makeCombo(ctrl_frameTools, QStringLiteral("ctrl_cbbTrim"),
                             toStringList(STRS_COMBOBOX_TRIM_TEXT), false);
    ctrl_cbbTrim->setMinimumWidth(charsWidth(ctrl_cbbTrim, 12));
    // "删除行首空格及空行" and "添加行首空格(4个)" shown whole, not cut after 删除行首空格及空.
    showEntriesWhole(ctrl_cbbTrim, true);
    t1->addWidget(ctrl_cbbTrim, 1);
    t1->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("删除前面非空行数")));
    ctrl_spbDelAhead = new ArrowRangeSpinBox(ctrl_frameTools, 0, 20);
    ctrl_spbDelAhead->setObjectName(QStringLiteral("ctrl_spbDelAhead"));
    ctrl_spbDelAhead->setValue(0);
    ctrl_spbDelAhead->setFixedWidth(charsWidth(ctrl_spbDelAhead, 3));
    t1->addWidget(ctrl_spbDelAhead);
    t1->addWidget(makeLabel(ctrl_frameTools, QStringLiteral("删除未尾非空行数")));
    ctrl_spbDelBehind = new ArrowRangeSpinBox(ctrl_frameTools, 0, 20);
    ctrl_spbDelBehind->setObjectName(QStringLiteral("ctrl_spbDelBehind"));
    ctrl_spbDelBehind->setValue(0);
    ctrl_spbDelBehind->setFixedWidth(charsWidth(ctrl_spbDelBehind, 3));
    t1->addWidget(ctrl_spbDelBehind);
    tools->addLayout(t1);
    auto* t2 = new QHBoxLayout;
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
    ctrl_btnTools = new QPushButton(QStringLiteral("工具"), page);
    ctrl_btnTools->setObjectName(QStringLiteral("ctrl_btnTools"));
    ctrl_btnTools->setFixedWidth(charsWidth(ctrl_btnTools, 4));
    ctrl_btnTools->setAutoDefault(false);
    ctrl_btnRefresh = new QPushButton(QStringLiteral("刷新"), page);
    ctrl_btnRefresh->setObjectName(QStringLiteral("ctrl_btnRefresh"));
    ctrl_btnRefresh->setFixedWidth(charsWidth(ctrl_btnRefresh, 4));
    ctrl_btnRefresh->setAutoDefault(false);
    column->addWidget(ctrl_btnTools);
    column->addWidget(ctrl_btnRefresh);
    column->addStretch(1);
    bottom->addLayout(column);
    layout->addLayout(bottom, 2);

    tip(ctrl_btnTools,
        QStringLiteral("切换@1标签页说明@1、@1文本工具@"
                       "1面板\n工具面板提供简单的文本处理功能\n可清除空行和广告信息（支持正则）"));
    tip(ctrl_btnRefresh, QStringLiteral("配合@2工具面板@2中的设定，@1刷新@1捕获章节文本后的处理结果"));
    tip(ctrl_cbbTrim, QStringLiteral("对捕获到的章节文本进行简单的后期处理"));
    tip(ctrl_spbDelAhead, QStringLiteral("清除章节正文@1前@1的@1行数@1（忽略空行）\n方便清除固定的前置广告"));
    tip(ctrl_spbDelBehind,
        QStringLiteral("清除章节正文@1后@1的@1行数@1（忽略空行）\n方便清除固定的末尾广告"));
    tip(ctrl_cbbCleanAd1,
        QStringLiteral("选择常用的@2正则式@2清除广告\n选择后自动转换为表达式，可手动修改\n也可以为不启用@"
                       "2正则@2的固定广告文本"));
    tip(ctrl_entryCleanAd2,
        QStringLiteral("清除广告表达式2，提供同时清除2个广告的功能\n与@2清除广告1@2一样支持@2正则式@2"));
    tip(ctrl_chkAdRegular, QStringLiteral("启用正则支持，同时生效于@2清除广告1、2@2"));

    connect(ctrl_btnTools, &QPushButton::clicked, this, &captureTask::onChangeTextPanel);
    connect(ctrl_btnRefresh, &QPushButton::clicked, this, [this] { onTextTest(); });
    connect(ctrl_spbDelAhead, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(); });
    connect(ctrl_spbDelBehind, &QSpinBox::editingFinished, this, [this] { onSetDeleteLines(); });
    connect(ctrl_cbbCleanAd1, &QComboBox::activated, this, [this] { onSelectedCleanAD(); });
    return page;
}

void captureTask::onSelectedTextModel() {
    enableTagRuleFields(ctrl_cbbTextModel->currentIndex(), ctrl_cbbTextTagName, ctrl_cbbTextAttrName,
                        ctrl_entryTextValue);
}

void captureTask::onSetTextPage() {
    const bool on = ctrl_chkTextPage->isChecked();
    ctrl_cbbTextPageModel->setEnabled(on);
    ctrl_spbTextPage->setEnabled(on);
    ctrl_cbbTextPageUrl->setEnabled(on && ctrl_cbbTextPageModel->currentIndex() == 0);
}

void captureTask::onSelectedTextRules() {
    const int entry = ctrl_cbbTextRules->currentIndex();
    if (entry == 0 || entry == 1) {
        ctrl_cbbTextModel->setCurrentIndex(3);
        ctrl_cbbTextTagName->setCurrentText(QStringLiteral("div"));
        ctrl_cbbTextAttrName->setCurrentText(entry == 0 ? QStringLiteral("id") : QStringLiteral("class"));
        ctrl_entryTextValue->setText(QStringLiteral("content"));
    } else if (entry == 2) {
        ctrl_cbbTextModel->setCurrentIndex(0);
        ctrl_cbbTextTagName->setCurrentText(QStringLiteral("p"));
    }
    onSelectedTextModel();
}

void captureTask::onSetPageCount() {
    ctrl_spbTextPage->setValue(clampChapterPageCount(ss(ctrl_spbTextPage->text())));
}

void captureTask::onSetDeleteLines() {
    for (QSpinBox* box : {ctrl_spbDelAhead, ctrl_spbDelBehind}) {
        box->setValue(clampDeleteLines(ss(box->text())));
    }
}

void captureTask::onSelectedCleanAD() {
    const int entry = ctrl_cbbCleanAd1->currentIndex();
    if (entry < 0) {
        return;
    }
    const AdExpression built = buildAdExpression(entry, ss(ctrl_entryCleanAd2->text()));
    switch (built.refusal) {
        case AdExpression::Refusal::TooShort:
            setStatus(QStringLiteral("【@2清除广告2@2】框中填写的数据@1太少@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::NoDigits:
            setStatus(QStringLiteral(
                "【@2清除广告2@2】框中的链接格式@1不正确@1或@1不存在数字部分@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::NoWordCharacters:
            setStatus(QStringLiteral("【@2清除广告2@2】框中的链接格式@1不正确@1，请检查更正后重试！"));
            return;
        case AdExpression::Refusal::None:
            break;
    }
    ctrl_cbbCleanAd1->setCurrentText(q(built.expression));
    ctrl_chkAdRegular->setChecked(true);
    if (entry >= 2) {
        ctrl_entryCleanAd2->clear();
        setStatus(
            QStringLiteral("已将【@2清除广告2@2】框中的链接格式转化为正则表达式填入【@2清除广告1@2】框内！"));
    }
}

void captureTask::onChangeTextPanel() {
    const bool notesShown = !ctrl_frameTools->isVisibleTo(ctrl_frameTools->parentWidget());
    ctrl_textNote4->setVisible(!notesShown);
    ctrl_frameTools->setVisible(notesShown);
    ctrl_btnTools->setText(notesShown ? QStringLiteral("说明") : QStringLiteral("工具"));
    ctrl_btnTools->setFocus();
}

void captureTask::insertText2Test(const QString& text, const QString& tag, bool clean) {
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

bool captureTask::isCorrectTextRule() {
    std::string message =
        checkTagRule(ctrl_cbbTextModel->currentIndex(), ss(ctrl_cbbTextTagName->currentText()),
                     ss(ctrl_cbbTextAttrName->currentText()), ss(ctrl_entryTextValue->text()), 0);
    if (message.empty() && ctrl_chkTextPage->isChecked() && ctrl_cbbTextPageModel->currentIndex() == 0 &&
        ctrl_cbbTextPageUrl->currentText().isEmpty()) {
        message = "@2分页设置@2中的@1插入链接部分@1填写不正确！";
    }
    if (message.empty()) {
        message = checkAdExpressions(ss(ctrl_cbbCleanAd1->currentText()), ss(ctrl_entryCleanAd2->text()),
                                     ctrl_chkAdRegular->isChecked() ? 1 : 0);
    }
    if (!message.empty()) {
        setStatus(q(message));
        return false;
    }
    return true;
}

bool captureTask::chapterCodeIsToc() const {
    return ctrl_cbbTextCode->currentIndex() == 0 && ctrl_cbbTextCode->currentText() == STR_SAME_AS_TOC;
}

std::string captureTask::chapterCodeChoice() const {
    // "同目录页" takes the contents page's encoding; a detection choice is resolved on the chapter
    // page itself before anything is decoded.
    return chapterCodeIsToc() ? ss(ctrl_cbbDirCode->currentText()) : ss(ctrl_cbbTextCode->currentText());
}

void captureTask::onSuggestTextRules() {
    if (m_busy) {
        return;
    }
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
    if (links.isEmpty() || links.front().size() < 5) {
        setStatus(QStringLiteral("自动识别需要一个章节链接，请先在【@2目录页测试@2】中选中一个章节。"));
        return;
    }
    std::vector<std::string> urls;
    for (const QString& link : links) {
        urls.push_back(ss(link));
    }
    const std::string code = chapterCodeChoice();
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    auto proposal = std::make_shared<RuleProposal>();
    if (!runJob(QStringLiteral("章节页"), false, [=](ProgressReporter&) {
            *proposal =
                suggestChapterRules(urls, code, timeout, tries, "相邻章节无法用于比较，只按选中的章节推荐：");
        })) {
        return;
    }
    applyProposal(*proposal);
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
    const bool sameAsToc = chapterCodeIsToc();
    const std::string code = chapterCodeChoice();
    const bool detect = code == ss(STR_DETECT);
    struct Out {
        std::string detected;
        ChapterTexts chapter;
        std::string why;  // which step emptied the first empty page
    };
    auto out = std::make_shared<Out>();
    const std::string url = ss(link);
    const int model = ctrl_cbbTextModel->currentIndex();
    const std::string tag = ss(ctrl_cbbTextTagName->currentText());
    const std::string attr = ss(ctrl_cbbTextAttrName->currentText());
    const std::string value = ss(ctrl_entryTextValue->text());
    const bool paging = ctrl_chkTextPage->isChecked();
    const int pageModel = ctrl_cbbTextPageModel->currentIndex();
    const int count = ctrl_spbTextPage->value();
    const std::string pagePart = ss(ctrl_cbbTextPageUrl->currentText());
    const int trim = ctrl_cbbTrim->currentIndex();
    int ahead = 0, behind = 0;
    parseCount(ss(ctrl_spbDelAhead->text()), ahead);
    parseCount(ss(ctrl_spbDelBehind->text()), behind);
    const std::string ad1 = ss(ctrl_cbbCleanAd1->currentText());
    const std::string ad2 = ss(ctrl_entryCleanAd2->text());
    const int regular = ctrl_chkAdRegular->isChecked() ? 1 : 0;
    const int timeout = m_ctx.settings.Timeout;
    const int tries = m_ctx.settings.TryTime;
    // "自动检测" is resolved by the capture on the first page itself: the page is fetched once.
    const bool finished = runJob(QStringLiteral("章节页"), false, [=](ProgressReporter&) {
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
            PageText page = readPageText(c.urls[i], code, INT_MAX_CHAPTER_BODY_BYTES, timeout, tries, hold);
            if (page.decoded) {
                const ChapterDiagnosis d = diagnoseChapterRule(page.html, model, tag, attr, value, trim,
                                                               ahead, behind, ad1, ad2, regular);
                if (d.step != ChapterStep::Found) {
                    out->why = d.message();
                }
            }
            break;
        }
    });
    if (!finished) {
        return false;
    }
    if (sameAsToc && !detect) {
        ctrl_cbbTextCode->setCurrentText(q(code));
    } else if (detect && !out->detected.empty()) {
        ctrl_cbbTextCode->setCurrentText(q(out->detected));
    }
    const ChapterTexts& chapter = out->chapter;

    insertText2Test(QStringLiteral("《%1》\n").arg(getChapterInfo(1)), QStringLiteral("purple"), true);
    const QFont buttonFont = programFont(QStringLiteral("宋体"), 9);
    for (std::size_t i = 0; i < chapter.urls.size(); ++i) {
        const QString address = q(chapter.urls[i]);
        insertText2Test(paging ? QStringLiteral("第%1页链接：").arg(i + 1) : QStringLiteral("章节链接："));
        insertText2Test(address, QStringLiteral("blue"));
        ctrl_textTest->appendButton(
            QStringLiteral("浏览"), [this, address] { openAddress(address); }, buttonFont);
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
        setStatus(QStringLiteral("打开链接错误，请检查“@1 %1 @1”链接是否正确！")
                      .arg(pages ? q(chapter.urls.front()) : link) +
                  answered);
        return false;
    }
    if (failed > 0) {
        setStatus(QStringLiteral("共尝试打开@1 %1 @1个分页链接，其中有 @1%2@1 个链接无法打开！")
                      .arg(pages)
                      .arg(failed) +
                  answered);
    } else if (!answered.isEmpty()) {
        setStatus(QStringLiteral("共捕获到@1 %1 @1个链接的章节正文信息，但有页面不存在").arg(pages) +
                  answered);
    } else {
        setStatus(QStringLiteral("共捕获到@1 %1 @1个链接的章节正文信息，请检查是否正确！").arg(pages));
    }
    if (!out->why.empty()) {
        setStatus(q(out->why), false);
    }
    setStatus(QStringLiteral("【@2工具@2】可对下载到的章节正文进行简单处理，方便@2清除广告@2信息。【@"
                             "2保存规则@2】可将规则存为@2预设网站@2。"),
              false);
    return true;
}

}  // namespace tomewick
