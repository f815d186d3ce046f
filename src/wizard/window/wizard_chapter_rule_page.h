#pragma once

// The wizard's " 章节规则" page: the chapter text rule (common rules, encoding, tag rule, paging).

#include "wizard/window/show_source_code.h"

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace tomewick {

struct RuleSet;
class WizardHost;

class WizardChapterRulePage : public QWidget {
    Q_OBJECT
public:
    explicit WizardChapterRulePage(WizardHost& host, QWidget* parent = nullptr);

    void onSelectedTextModel();
    void onSetTextPage();
    void onSelectedTextRules();
    void onSetPageCount();
    // The chapter text in `div` with `attribute`="content", as the contents page's first common rules say.
    void useContentDiv(const QString& attribute);
    // Why the tag rule or its paging cannot be used; empty when they can.
    std::string ruleProblem() const;
    // "同目录页" chosen: the contents page's encoding is the chapters' too.
    bool chapterCodeIsToc() const;
    // The chapter pages' encoding, "同目录页" read as `tocCode`.
    std::string chapterCodeChoice(const QString& tocCode) const;
    QString codeText() const;
    void setCodeText(const QString& code);
    bool codeIsFirstEntry() const;
    // A stored encoding; an empty one is "同目录页".
    void selectCode(const QString& code);

    // The page's part of the rule set (the page count as stored: 1 when paging is off).
    void writeRules(RuleSet& rules) const;
    void showRules(const RuleSet& rules);
    bool pagingOn() const;
    int pageCount() const;
    void showValueFromStart();
    ViewerRule viewerRule() const;
    void receiveTag(int model, const QString& name, const QString& attribute, const QString& value);

    QList<QWidget*> fetchStarters() const;
    QPushButton* sourceButton() const { return ctrl_btnTextSource; }

signals:
    void testRequested();
    void suggestRequested();
    void sourceRequested();
    void ruleEdited();

private:
    WizardHost& m_host;

    QComboBox* ctrl_cbbTextRules = nullptr;
    QComboBox* ctrl_cbbTextCode = nullptr;
    QPushButton* ctrl_btnTextSuggest = nullptr;
    QPushButton* ctrl_btnTextSource = nullptr;
    QComboBox* ctrl_cbbTextModel = nullptr;
    QComboBox* ctrl_cbbTextTagName = nullptr;
    QComboBox* ctrl_cbbTextAttrName = nullptr;
    QLineEdit* ctrl_entryTextValue = nullptr;
    QPushButton* ctrl_btnTextTest = nullptr;
    QCheckBox* ctrl_chkTextPage = nullptr;
    QComboBox* ctrl_cbbTextPageModel = nullptr;
    QSpinBox* ctrl_spbTextPage = nullptr;
    QComboBox* ctrl_cbbTextPageUrl = nullptr;
};

}  // namespace tomewick
