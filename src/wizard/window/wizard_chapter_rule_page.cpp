// The chapter rule page.

#include "wizard/window/wizard_chapter_rule_page.h"

#include "engine/constants.h"
#include "gui/app_context.h"
#include "gui/images.h"
#include "gui/qt_strings.h"
#include "storage/rule_set.h"
#include "wizard/rule_checks.h"
#include "wizard/window/capture_task_texts.h"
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
#include <QTextEdit>
#include <QVBoxLayout>

namespace tomewick {

using namespace wizard_texts;

WizardChapterRulePage::WizardChapterRulePage(WizardHost& host, QWidget* parent)
    : QWidget(parent), m_host(host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    CommonRulesRow common;
    layout->addWidget(makeCommonRulesFrame(
        this, QStringLiteral("Text"), QStringLiteral("常用章节规则"),
        {"DIV id=content", "DIV class=content", "<P>中所有内容"}, QStringLiteral("章节页编码"),
        QStringList{STR_SAME_AS_TOC} + toStringList(STRS_COMBOBOX_CODE), 10,
        loadIcon(m_host.context().folder.imagesDir(), "scode.ico"), common));
    ctrl_cbbTextRules = common.rules;
    ctrl_btnTextSuggest = common.suggest;
    ctrl_cbbTextCode = common.code;
    ctrl_btnTextSource = common.source;

    auto* rule = makeGroup(this, QStringLiteral("规则设定（必填）"), QStringLiteral("red"));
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
    layout->addWidget(makeNote(this, QStringLiteral("ctrl_textNote3"), STR_NOTE_TEXT_RULE, 10), 1);

    tip(m_host, ctrl_cbbTextRules,
        QStringLiteral("快速@2套用@2常见的章节规则\n建议尝试前两项无果后再手续设定规则"));
    tip(m_host, ctrl_cbbTextCode,
        QStringLiteral("章节页的编码，不建议改动\n一般会与目录页相同，但个别网站存在差异"));
    tip(m_host, ctrl_btnTextTest, QStringLiteral("测试@1章节页@1规则，与【@2下一步@2】按键同效果"));
    tip(m_host, ctrl_btnTextSuggest,
        QStringLiteral("读取选中的章节与下一章节，推荐@1章节规则@1、分页、文本修整与广告清除\n"
                       "推荐后用【@2测试@2】检查结果"));
    tipTagFields(m_host, ctrl_cbbTextModel, ctrl_cbbTextTagName, ctrl_cbbTextAttrName, ctrl_entryTextValue);
    tip(m_host, ctrl_chkTextPage,
        QStringLiteral("章节正文存在@1分页@1时需要启用，否则章节内容会缺失\n浏览器查看章节页时若出现“@"
                       "1一下页@1”等字样说明存在分页"));
    tip(m_host, ctrl_cbbTextPageModel,
        QStringLiteral("分页链接变化方式，需要分析@2第1页@2与@2分页@2链接的区别"));
    tip(m_host, ctrl_spbTextPage,
        QStringLiteral(
            "即@1分页总页数@1，需要在浏览器一直点@1下一页@"
            "1确认\n非固定分页数量的，可把值设大些，捕获不到内容后自动停止\n注意分页数会影响下载速度"));

    connect(ctrl_cbbTextModel, &QComboBox::activated, this, [this] { onSelectedTextModel(); });
    connect(ctrl_cbbTextRules, &QComboBox::activated, this, [this] { onSelectedTextRules(); });
    connect(ctrl_chkTextPage, &QCheckBox::toggled, this, [this] { onSetTextPage(); });
    connect(ctrl_cbbTextPageModel, &QComboBox::activated, this, [this] { onSetTextPage(); });
    connect(ctrl_spbTextPage, &QSpinBox::editingFinished, this, [this] { onSetPageCount(); });
    connect(ctrl_btnTextSource, &QPushButton::clicked, this, &WizardChapterRulePage::sourceRequested);
    connect(ctrl_btnTextSuggest, &QPushButton::clicked, this, &WizardChapterRulePage::suggestRequested);
    connect(ctrl_btnTextTest, &QPushButton::clicked, this, &WizardChapterRulePage::testRequested);
    // An open source viewer marks what the rule selects as the rule is edited.
    for (QComboBox* box : {ctrl_cbbTextModel, ctrl_cbbTextTagName, ctrl_cbbTextAttrName}) {
        connect(box, &QComboBox::currentTextChanged, this, &WizardChapterRulePage::ruleEdited);
    }
    connect(ctrl_entryTextValue, &QLineEdit::textChanged, this, &WizardChapterRulePage::ruleEdited);
    onSelectedTextModel();
}

void WizardChapterRulePage::onSelectedTextModel() {
    enableTagRuleFields(ctrl_cbbTextModel->currentIndex(), ctrl_cbbTextTagName, ctrl_cbbTextAttrName,
                        ctrl_entryTextValue);
}

void WizardChapterRulePage::onSetTextPage() {
    const bool on = ctrl_chkTextPage->isChecked();
    ctrl_cbbTextPageModel->setEnabled(on);
    ctrl_spbTextPage->setEnabled(on);
    ctrl_cbbTextPageUrl->setEnabled(on && ctrl_cbbTextPageModel->currentIndex() == 0);
}

void WizardChapterRulePage::onSelectedTextRules() {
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

void WizardChapterRulePage::onSetPageCount() {
    ctrl_spbTextPage->setValue(clampChapterPageCount(ss(ctrl_spbTextPage->text())));
}

void WizardChapterRulePage::useContentDiv(const QString& attribute) {
    ctrl_cbbTextModel->setCurrentIndex(3);
    ctrl_cbbTextTagName->setCurrentText(QStringLiteral("div"));
    ctrl_cbbTextAttrName->setCurrentText(attribute);
    ctrl_entryTextValue->setText(QStringLiteral("content"));
    onSelectedTextModel();
}

std::string WizardChapterRulePage::ruleProblem() const {
    std::string message =
        checkTagRule(ctrl_cbbTextModel->currentIndex(), ss(ctrl_cbbTextTagName->currentText()),
                     ss(ctrl_cbbTextAttrName->currentText()), ss(ctrl_entryTextValue->text()), 0);
    if (message.empty() && ctrl_chkTextPage->isChecked() && ctrl_cbbTextPageModel->currentIndex() == 0 &&
        ctrl_cbbTextPageUrl->currentText().isEmpty()) {
        message = "@2分页设置@2中的@1插入链接部分@1填写不正确！";
    }
    return message;
}

bool WizardChapterRulePage::chapterCodeIsToc() const {
    return ctrl_cbbTextCode->currentIndex() == 0 && ctrl_cbbTextCode->currentText() == STR_SAME_AS_TOC;
}

std::string WizardChapterRulePage::chapterCodeChoice(const QString& tocCode) const {
    // "同目录页" takes the contents page's encoding; a detection choice is resolved on the chapter
    // page itself before anything is decoded.
    return chapterCodeIsToc() ? ss(tocCode) : ss(ctrl_cbbTextCode->currentText());
}

QString WizardChapterRulePage::codeText() const {
    return ctrl_cbbTextCode->currentText();
}

void WizardChapterRulePage::setCodeText(const QString& code) {
    ctrl_cbbTextCode->setCurrentText(code);
}

bool WizardChapterRulePage::codeIsFirstEntry() const {
    return ctrl_cbbTextCode->currentIndex() == 0;
}

void WizardChapterRulePage::selectCode(const QString& code) {
    tomewick::selectCode(ctrl_cbbTextCode, code, 0);
}

void WizardChapterRulePage::writeRules(RuleSet& r) const {
    r.ContentModel = ctrl_cbbTextModel->currentIndex();
    r.ContentTagName = ss(ctrl_cbbTextTagName->currentText());
    r.ContentAttrName = ss(ctrl_cbbTextAttrName->currentText());
    r.ContentAttrValue = ss(ctrl_entryTextValue->text());
    r.ContentPage = ctrl_chkTextPage->isChecked() ? ctrl_spbTextPage->value() : 1;
    r.PageModel = ctrl_cbbTextPageModel->currentIndex();
    r.PageUrl = ss(ctrl_cbbTextPageUrl->currentText());
}

void WizardChapterRulePage::showRules(const RuleSet& r) {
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
}

bool WizardChapterRulePage::pagingOn() const {
    return ctrl_chkTextPage->isChecked();
}

int WizardChapterRulePage::pageCount() const {
    return ctrl_spbTextPage->value();
}

void WizardChapterRulePage::showValueFromStart() {
    ctrl_entryTextValue->setCursorPosition(0);
}

ViewerRule WizardChapterRulePage::viewerRule() const {
    return {ctrl_cbbTextModel->currentIndex(), ss(ctrl_cbbTextTagName->currentText()),
            ss(ctrl_cbbTextAttrName->currentText()), ss(ctrl_entryTextValue->text()), 0};
}

void WizardChapterRulePage::receiveTag(int model, const QString& name, const QString& attribute,
                                       const QString& value) {
    fillPickedTag({ctrl_cbbTextModel, ctrl_cbbTextTagName, ctrl_cbbTextAttrName, ctrl_entryTextValue}, model,
                  name, attribute, value);
    onSelectedTextModel();
}

QList<QWidget*> WizardChapterRulePage::fetchStarters() const {
    return {ctrl_btnTextTest, ctrl_btnTextSuggest, ctrl_btnTextSource};
}

}  // namespace tomewick
