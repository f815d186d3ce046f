// The table-of-contents rule page.

#include "wizard/window/wizard_toc_rule_page.h"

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

#include <iterator>

namespace tomewick {

using namespace wizard_texts;

namespace {

struct TocRule {
    const char* text;
    int model;
    const char* tag;    // nullptr: unchanged
    const char* value;  // nullptr: unchanged
    int chapterAttr;    // 0 none, 1 "id", 2 "class"
    bool bookName;
    const char* status;
};

const char* const kStatusBoth = "已将目录、章节规则设定为 @2{}@2 ，同时书名规则也设为常用的 @2h2@2  。";
const char* const kStatusBoth2 = "已将目录、章节规则设定为 @2{}@2 ，同时书名规则也设为 @2h2@2  。";
const char* const kStatusDir = "已将目录规则设定为 @2{}@2 ，同时书名规则也设为 @2h2@2  。";
const char* const kStatusLink = "已将目录规则设定为 @2{}@2 ，为正则表达式，可在@1值@1中手动调整。";
const char* const kStatusLength =
    "已将目录规则设定为 @2{}@2 ，其中@2大括号@2中的@1 3 @1和@1 6 "
    "@1分别是指数字位数@1最小长度@1和@1最大长度@1，可根据情况调整。";
const char* const kStatusTitle = "已将目录规则设定为 @1{}@1 ，为正则表达式，适用于带有@2章节序号@2的标题。";

const TocRule STRS_COMBOBOX_TOC_RULES[] = {
    {"目录+正文  目录:dd,内容:DIV id=content", 0, "dd", nullptr, 1, true, kStatusBoth},
    {"目录+正文  目录:dd,内容:DIV class=content", 0, "dd", nullptr, 2, true, kStatusBoth2},
    {"仅目录  dd,不设定内容", 0, "dd", nullptr, 0, true, kStatusDir},
    {"仅目录  按链接 如:12345.html", 4, nullptr, "\\d+\\.html", 0, false, kStatusLink},
    {"仅目录  按链接 如:123/12345.html", 4, nullptr, "\\d+/\\d+\\.html", 0, false, kStatusLink},
    {"仅目录  按链接 如:/123/12345.html(两级纯数字)", 4, nullptr, "/\\d+/\\d+\\.html", 0, false, kStatusLink},
    {"仅目录  按链接 如:888/12345.html(上级限制长度)", 4, nullptr, "\\d{3,6}/\\d+\\.html", 0, false,
     kStatusLength},
    {"仅目录  按链接 如:123/888.html(末级限制长度)", 4, nullptr, "\\d+/\\d{3,6}\\.html", 0, false,
     kStatusLength},
    {"仅目录  按链接 如:888/888.html(两级限制长度)", 4, nullptr, "\\d{3,6}/\\d{3,6}\\.html", 0, false,
     kStatusLength},
    {"仅目录  按链接 如:123_456.html", 4, nullptr, "\\d+_\\d+\\.html", 0, false, kStatusLink},
    {"仅目录  按关键字：第xx章", 5, nullptr, nullptr, 0, false, kStatusTitle},
};

}  // namespace

WizardTocRulePage::WizardTocRulePage(WizardHost& host, QWidget* parent) : QWidget(parent), m_host(host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);

    QStringList rules;
    for (const TocRule& rule : STRS_COMBOBOX_TOC_RULES) {
        rules << QString::fromUtf8(rule.text);
    }
    CommonRulesRow common;
    layout->addWidget(makeCommonRulesFrame(this, QStringLiteral("Dir"), QStringLiteral("常用规则"), rules,
                                           QStringLiteral("编码"), toStringList(STRS_COMBOBOX_CODE), 8,
                                           loadIcon(m_host.context().folder.imagesDir(), "scode.ico"),
                                           common));
    ctrl_cbbDirRules = common.rules;
    ctrl_btnDirSuggest = common.suggest;
    ctrl_cbbDirCode = common.code;
    ctrl_btnDirSource = common.source;

    auto* rule = makeGroup(this, QStringLiteral("规则设定（必填）"), QStringLiteral("red"));
    auto* ruleRows = new QVBoxLayout(rule);
    ruleRows->setContentsMargins(4, 2, 4, 2);
    ruleRows->setSpacing(2);
    TagRuleRow tagRule;
    auto* row1 = makeTagRuleRow(rule, QStringLiteral("Dir"), toStringList(STRS_COMBOBOX_MODEL), tagRule);
    ctrl_cbbDirModel = tagRule.model;
    ctrl_cbbDirTagName = tagRule.tag;
    ctrl_cbbDirAttrName = tagRule.attr;
    ctrl_entryDirValue = tagRule.value;
    ctrl_chkDirRegular = new QCheckBox(QStringLiteral("正则"), rule);
    ctrl_chkDirRegular->setObjectName(QStringLiteral("ctrl_chkDirRegular"));
    row1->addWidget(ctrl_chkDirRegular);
    ruleRows->addLayout(row1);

    ctrl_spbDirPage = new QSpinBox(rule);
    ctrl_spbDirPage->setObjectName(QStringLiteral("ctrl_spbDirPage"));
    ctrl_spbDirPage->setRange(0, 300);
    ctrl_spbDirPage->setValue(1);
    PagingRow paging;
    ruleRows->addLayout(makePagingRow(rule, QStringLiteral("Dir"), ctrl_spbDirPage, paging));
    ctrl_chkDirPage = paging.check;
    ctrl_cbbDirPageModel = paging.model;
    ctrl_cbbDirPageUrl = paging.part;

    ruleRows->addWidget(makeSeparator(rule));

    auto* row3 = new QHBoxLayout;
    row3->addWidget(makeLabel(rule, QStringLiteral("书籍名称："), QStringLiteral("blue")));
    row3->addWidget(makeLabel(rule, QStringLiteral("标签名称")));
    ctrl_cbbBookTag = makeCombo(rule, QStringLiteral("ctrl_cbbBookTag"), STRS_COMBOBOX_NAMES, true, 8);
    ctrl_cbbBookTag->setCurrentText(QStringLiteral("h2"));
    row3->addWidget(ctrl_cbbBookTag);
    row3->addWidget(makeLabel(rule, QStringLiteral("属性名称")));
    ctrl_cbbBookAttr = makeCombo(rule, QStringLiteral("ctrl_cbbBookAttr"), STRS_COMBOBOX_ATTRIBUTES, true, 8);
    ctrl_cbbBookAttr->setCurrentText(QString());
    row3->addWidget(ctrl_cbbBookAttr);
    row3->addWidget(makeLabel(rule, QStringLiteral("值")));
    ctrl_entryBookValue = new QLineEdit(rule);
    ctrl_entryBookValue->setObjectName(QStringLiteral("ctrl_entryBookValue"));
    row3->addWidget(ctrl_entryBookValue, 1);
    ctrl_btnDirTest = makeTestButton(rule, QStringLiteral("ctrl_btnDirTest"), 6);
    row3->addWidget(ctrl_btnDirTest);
    ruleRows->addLayout(row3);
    layout->addWidget(rule);
    layout->addWidget(makeNote(this, QStringLiteral("ctrl_textNote1"), STR_NOTE_DIR_RULE, 10), 1);

    tip(m_host, ctrl_cbbDirRules,
        QStringLiteral("适用于使用较广的一类小说网站模板的@2常用规则@2\n前两项会同时设定@"
                       "1章节规则@1，其余只改动@1目录规则@1"));
    tip(m_host, ctrl_cbbDirCode, QStringLiteral("目录页编码设定，不建议改动\n在测试时发现有乱码可切换尝试"));
    tip(m_host, ctrl_btnDirSource, QStringLiteral("可打开查看目录页的@2HTML源代码@2"));
    tip(m_host, ctrl_btnDirSuggest,
        QStringLiteral("读取目录页，推荐@1目录规则@1、书名规则与分页设定\n"
                       "推荐后用【@2测试@2】检查结果"));
    tipTagFields(m_host, ctrl_cbbDirModel, ctrl_cbbDirTagName, ctrl_cbbDirAttrName, ctrl_entryDirValue);
    tipTagFields(m_host, nullptr, ctrl_cbbBookTag, ctrl_cbbBookAttr, ctrl_entryBookValue);
    tip(m_host, ctrl_chkDirRegular,
        QStringLiteral("标签名、属性、值支持正则表达\n常用在@2链接@2、@2关键字@2方式中"));
    tip(m_host, ctrl_chkDirPage,
        QStringLiteral("章节目录存在@1分页@1时需要启用，否则无法下载完整小说\n浏览器查看目录页时若出现“@"
                       "1一下页@1”等字样说明存在分页"));
    tip(m_host, ctrl_cbbDirPageModel,
        QStringLiteral("分页链接变化方式，需要分析@2第1页@2与@2分页@2链接的区别"));
    tip(m_host, ctrl_spbDirPage,
        QStringLiteral("即@1分页总页数@1，为@1 0 @1时表示自动判断\n注意：为@2 1 "
                       "@2时视同@2不分页@2\n手动设定时需要在浏览器中查看总页数"));
    tip(m_host, ctrl_cbbDirPageUrl,
        QStringLiteral("当@2分页链接变化@2为@1插入链接部分@"
                       "1时，需要填写增加的链接部分\n填写时不用填写网页的扩展名，如：“@2."
                       "html@2”\n多个分页的将自动转化为后续分页的链接"));
    tip(m_host, ctrl_btnDirTest, QStringLiteral("对设定好的规则进行@1测试@1\n测试正确后会跳到下一导航页"));

    connect(ctrl_cbbDirModel, &QComboBox::activated, this, [this] { onSelectedDirModel(); });
    connect(ctrl_cbbDirRules, &QComboBox::activated, this, [this] { onSelectedDirRules(); });
    connect(ctrl_chkDirPage, &QCheckBox::toggled, this, [this] { onSetDirPage(); });
    connect(ctrl_cbbDirPageModel, &QComboBox::activated, this, [this] { onSetDirPage(); });
    connect(ctrl_btnDirSource, &QPushButton::clicked, this, &WizardTocRulePage::sourceRequested);
    connect(ctrl_btnDirSuggest, &QPushButton::clicked, this, &WizardTocRulePage::suggestRequested);
    connect(ctrl_btnDirTest, &QPushButton::clicked, this, &WizardTocRulePage::testRequested);
    // An open source viewer marks what the rule selects as the rule is edited.
    for (QComboBox* box : {ctrl_cbbDirModel, ctrl_cbbDirTagName, ctrl_cbbDirAttrName}) {
        connect(box, &QComboBox::currentTextChanged, this, &WizardTocRulePage::ruleEdited);
    }
    connect(ctrl_entryDirValue, &QLineEdit::textChanged, this, &WizardTocRulePage::ruleEdited);
    connect(ctrl_chkDirRegular, &QCheckBox::toggled, this, &WizardTocRulePage::ruleEdited);
    onSelectedDirModel();
}

void WizardTocRulePage::onSelectedDirModel() {
    enableTagRuleFields(ctrl_cbbDirModel->currentIndex(), ctrl_cbbDirTagName, ctrl_cbbDirAttrName,
                        ctrl_entryDirValue, ctrl_chkDirRegular);
    // Fields the model does not read shrink so the value field gets the room.
    ctrl_cbbDirTagName->setFixedWidth(
        charsWidth(ctrl_cbbDirTagName, ctrl_cbbDirTagName->isEnabled() ? 7 : 1));
    ctrl_cbbDirAttrName->setFixedWidth(
        charsWidth(ctrl_cbbDirAttrName, ctrl_cbbDirAttrName->isEnabled() ? 7 : 1));
}

void WizardTocRulePage::onSetDirPage() {
    const bool on = ctrl_chkDirPage->isChecked();
    ctrl_cbbDirPageModel->setEnabled(on);
    ctrl_spbDirPage->setEnabled(on);
    ctrl_cbbDirPageUrl->setEnabled(on && ctrl_cbbDirPageModel->currentIndex() == 0);
    if (on && ctrl_spbDirPage->value() == 1) {
        ctrl_spbDirPage->setValue(0);
    } else if (!on && ctrl_spbDirPage->value() == 0) {
        ctrl_spbDirPage->setValue(1);
    }
}

void WizardTocRulePage::onSelectedDirRules() {
    const int entry = ctrl_cbbDirRules->currentIndex();
    if (entry < 0 || entry >= static_cast<int>(std::size(STRS_COMBOBOX_TOC_RULES))) {
        return;
    }
    const TocRule& rule = STRS_COMBOBOX_TOC_RULES[entry];
    ctrl_cbbDirModel->setCurrentIndex(rule.model);
    if (rule.tag) {
        ctrl_cbbDirTagName->setCurrentText(QString::fromUtf8(rule.tag));
    }
    if (rule.model == 5) {
        ctrl_entryDirValue->setText(QString::fromUtf8(
            STR_REGULAR_CHAPTER_TITLE.data(), static_cast<qsizetype>(STR_REGULAR_CHAPTER_TITLE.size())));
    } else if (rule.value) {
        ctrl_entryDirValue->setText(QString::fromUtf8(rule.value));
    }
    if (rule.model >= 4) {
        ctrl_chkDirRegular->setChecked(true);
    }
    if (rule.bookName) {
        ctrl_cbbBookTag->setCurrentText(QStringLiteral("h2"));
        ctrl_cbbBookAttr->setCurrentText(QString());
        ctrl_entryBookValue->clear();
    }
    if (rule.chapterAttr != 0) {
        emit chapterRuleChosen(rule.chapterAttr == 1 ? QStringLiteral("id") : QStringLiteral("class"));
    }
    m_host.setStatus(
        QString::fromUtf8(rule.status).replace(QStringLiteral("{}"), QString::fromUtf8(rule.text)));
    onSelectedDirModel();
}

bool WizardTocRulePage::isCorrectDirRule() {
    const std::string message =
        checkTagRule(ctrl_cbbDirModel->currentIndex(), ss(ctrl_cbbDirTagName->currentText()),
                     ss(ctrl_cbbDirAttrName->currentText()), ss(ctrl_entryDirValue->text()),
                     ctrl_chkDirRegular->isChecked() ? 1 : 0);
    if (!message.empty()) {
        m_host.setStatus(q(message));
        return false;
    }
    return true;
}

std::string WizardTocRulePage::tocCodeChoice() const {
    return ctrl_cbbDirCode->currentIndex() == 0 &&
                   ctrl_cbbDirCode->currentText() == QString::fromUtf8(STR_CODE_DETECT.data())
               ? std::string(STR_CODE_DETECT)
               : ss(ctrl_cbbDirCode->currentText());
}

QString WizardTocRulePage::codeText() const {
    return ctrl_cbbDirCode->currentText();
}

void WizardTocRulePage::setCodeText(const QString& code) {
    ctrl_cbbDirCode->setCurrentText(code);
}

void WizardTocRulePage::selectCode(const QString& code) {
    tomewick::selectCode(ctrl_cbbDirCode, code, -1);
}

void WizardTocRulePage::writeRules(RuleSet& r) const {
    r.DirModel = ctrl_cbbDirModel->currentIndex();
    r.DirTagName = ss(ctrl_cbbDirTagName->currentText());
    r.DirAttrName = ss(ctrl_cbbDirAttrName->currentText());
    r.DirAttrValue = ss(ctrl_entryDirValue->text());
    r.DirRegular = ctrl_chkDirRegular->isChecked() ? 1 : 0;
    r.BookNameTag = ss(ctrl_cbbBookTag->currentText());
    r.BookNameAttr = ss(ctrl_cbbBookAttr->currentText());
    r.BookNameValue = ss(ctrl_entryBookValue->text());
    r.DirPage = ctrl_chkDirPage->isChecked() ? ctrl_spbDirPage->value() : 1;
    r.DirPageModel = ctrl_cbbDirPageModel->currentIndex();
    r.DirPageUrl = ss(ctrl_cbbDirPageUrl->currentText());
}

void WizardTocRulePage::showRules(const RuleSet& r) {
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
}

bool WizardTocRulePage::pagingOn() const {
    return ctrl_chkDirPage->isChecked();
}

int WizardTocRulePage::pageCount() const {
    return ctrl_spbDirPage->value();
}

void WizardTocRulePage::setPageCount(int count) {
    ctrl_spbDirPage->setValue(count);
}

void WizardTocRulePage::showValueFromStart() {
    ctrl_entryDirValue->setCursorPosition(0);
}

ViewerRule WizardTocRulePage::viewerRule() const {
    return {ctrl_cbbDirModel->currentIndex(), ss(ctrl_cbbDirTagName->currentText()),
            ss(ctrl_cbbDirAttrName->currentText()), ss(ctrl_entryDirValue->text()),
            ctrl_chkDirRegular->isChecked() ? 1 : 0};
}

void WizardTocRulePage::receiveTag(int model, const QString& name, const QString& attribute,
                                   const QString& value) {
    fillPickedTag({ctrl_cbbDirModel, ctrl_cbbDirTagName, ctrl_cbbDirAttrName, ctrl_entryDirValue}, model,
                  name, attribute, value);
    onSelectedDirModel();
}

QList<QWidget*> WizardTocRulePage::fetchStarters() const {
    return {ctrl_btnDirTest, ctrl_btnDirSuggest, ctrl_btnDirSource};
}

}  // namespace tomewick
