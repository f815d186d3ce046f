#pragma once

// The wizard's " 章节页测试" page: the chapter test's text, and the text tools (trim, lines cut at
// either end, two advertisement expressions) that the test applies.

#include <QWidget>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace tomewick {

struct RuleSet;
class StatusView;
class WizardChapterRulePage;
class WizardHost;

class WizardChapterTestPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardChapterTestPage(WizardHost& host, QWidget* parent = nullptr);

    // Fetches the chapter `link` (named `name`) by the rule page's rules and this page's tools and
    // shows its text; false, with the reason in the status line, when no page could be read.
    bool runTest(const QString& link, const QString& name, WizardChapterRulePage& rule,
                 const QString& tocCode);
    void onSetDeleteLines();
    void onSelectedCleanAD();
    void onChangeTextPanel();
    void insertText2Test(const QString& text, const QString& tag = {}, bool clean = false);
    // Why the advertisement expressions cannot be used; empty when they can.
    std::string toolsProblem() const;

    // The tools' part of the rule set.
    void writeRules(RuleSet& rules) const;
    void showRules(const RuleSet& rules);
    QList<QWidget*> fetchStarters() const;

signals:
    void refreshRequested();

private:
    WizardHost& m_host;

    StatusView* ctrl_textTest = nullptr;
    QPushButton* ctrl_btnTools = nullptr;
    QPushButton* ctrl_btnRefresh = nullptr;
    QTextEdit* ctrl_textNote4 = nullptr;
    QGroupBox* ctrl_frameTools = nullptr;
    QComboBox* ctrl_cbbTrim = nullptr;
    QSpinBox* ctrl_spbDelAhead = nullptr;
    QSpinBox* ctrl_spbDelBehind = nullptr;
    QComboBox* ctrl_cbbCleanAd1 = nullptr;
    QLineEdit* ctrl_entryCleanAd2 = nullptr;
    QCheckBox* ctrl_chkAdRegular = nullptr;
};

}  // namespace tomewick
