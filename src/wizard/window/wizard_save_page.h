#pragma once

// The wizard's " 保存预设网站" page: the preset's name and note beside a summary of the rules.

#include <QWidget>

#include <string>

class QComboBox;
class QTextEdit;

namespace tomewick {

struct RequestProfile;
struct RuleSet;
class WizardHost;

class WizardSavePage : public QWidget {
    Q_OBJECT
public:
    explicit WizardSavePage(WizardHost& host, QWidget* parent = nullptr);

    // The rules as labelled lines; the page counts as the boxes show them, paging on or off.
    // The rules and the request settings the preset keeps.
    void showSummary(const RuleSet& rules, const std::string& toc, bool tocPaging, bool chapterPaging,
                     const RequestProfile& request);
    // Offers names made of the contents page's title (read with encoding `code`), keeping what was typed.
    void makeNameSuggestions(const std::string& url, const std::string& code);
    QString siteName() const;
    QString siteNote() const;
    // A stored preset's name, and its note after any note already there.
    void showSite(const QString& name, const QString& note);
    // An applied preset: its name and note are shown, not edited.
    void lockSite();

private:
    WizardHost& m_host;

    QComboBox* ctrl_cbbSiteName = nullptr;
    QTextEdit* ctrl_textSiteNote = nullptr;
    QTextEdit* ctrl_textSummary = nullptr;
};

}  // namespace tomewick
