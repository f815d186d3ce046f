#pragma once

// The wizard's " 目录规则" page: the table-of-contents rule (common rules, encoding, tag rule, paging)
// and the book name rule.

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

class WizardTocRulePage : public QWidget {
    Q_OBJECT
public:
    explicit WizardTocRulePage(WizardHost& host, QWidget* parent = nullptr);

    void onSelectedDirModel();
    void onSetDirPage();
    void onSelectedDirRules();
    // False, with the reason in the status line, when the tag rule cannot select anything.
    bool isCorrectDirRule();
    // The chosen encoding: a name or "自动检测".
    std::string tocCodeChoice() const;
    QString codeText() const;
    void setCodeText(const QString& code);
    // A stored encoding: its list entry, or the name as typed when the list has none.
    void selectCode(const QString& code);

    // The page's part of the rule set (the page count as stored: 1 when paging is off).
    void writeRules(RuleSet& rules) const;
    void showRules(const RuleSet& rules);
    bool pagingOn() const;
    int pageCount() const;
    void setPageCount(int count);
    // A long value shows from its start.
    void showValueFromStart();
    ViewerRule viewerRule() const;
    // The source viewer's pick, by tag selection model.
    void receiveTag(int model, const QString& name, const QString& attribute, const QString& value);

    QList<QWidget*> fetchStarters() const;
    QPushButton* sourceButton() const { return ctrl_btnDirSource; }

signals:
    void testRequested();
    void suggestRequested();
    void sourceRequested();
    // The tag rule changed in any of its fields.
    void ruleEdited();
    // A common rule that also sets the chapter text to `div` with `attribute`="content".
    void chapterRuleChosen(const QString& attribute);

private:
    WizardHost& m_host;

    QComboBox* ctrl_cbbDirRules = nullptr;
    QComboBox* ctrl_cbbDirCode = nullptr;
    QPushButton* ctrl_btnDirSuggest = nullptr;
    QPushButton* ctrl_btnDirSource = nullptr;
    QComboBox* ctrl_cbbDirModel = nullptr;
    QComboBox* ctrl_cbbDirTagName = nullptr;
    QComboBox* ctrl_cbbDirAttrName = nullptr;
    QLineEdit* ctrl_entryDirValue = nullptr;
    QCheckBox* ctrl_chkDirRegular = nullptr;
    QCheckBox* ctrl_chkDirPage = nullptr;
    QComboBox* ctrl_cbbDirPageModel = nullptr;
    QSpinBox* ctrl_spbDirPage = nullptr;
    QComboBox* ctrl_cbbDirPageUrl = nullptr;
    QComboBox* ctrl_cbbBookTag = nullptr;
    QComboBox* ctrl_cbbBookAttr = nullptr;
    QLineEdit* ctrl_entryBookValue = nullptr;
    QPushButton* ctrl_btnDirTest = nullptr;
};

}  // namespace tomewick
