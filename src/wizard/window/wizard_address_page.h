#pragma once

// The wizard's first page, " 目录链接": the table-of-contents address, the preset lookup button and
// the search tool (a novel searched for in the browser, on one preset site or anywhere).

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tomewick {

class WizardHost;

class WizardAddressPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardAddressPage(WizardHost& host, QWidget* parent = nullptr);

    QString address() const;
    void setAddress(const QString& url);
    // Preset-edit mode: the address is the preset's and the lookup is not offered.
    void lockAddress();
    // The preset list of the search tool: every preset's name, with its domain in step.
    void loadPresets();
    void onSearchInBrowser();
    // What starts a fetch from this page.
    QList<QWidget*> fetchStarters() const;

signals:
    void queryRequested();
    void addressEntered();

private:
    WizardHost& m_host;
    QStringList m_presetNames;
    QStringList m_presetDomains;

    QLineEdit* ctrl_entryUrl = nullptr;
    QPushButton* ctrl_btnQuery = nullptr;
    QLineEdit* ctrl_entrySearch = nullptr;
    QComboBox* ctrl_cbbAddition = nullptr;
    QComboBox* ctrl_cbbEngine = nullptr;
    QComboBox* ctrl_cbbPresets = nullptr;
    QPushButton* ctrl_btnSearch = nullptr;
};

}  // namespace tomewick
