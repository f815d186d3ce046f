#pragma once

// The wizard's " 目录页测试" page: the contents test's result list (the book row, then every chapter
// found) from which the test chapter is chosen, with its pop-up menu.

#include <QStringList>
#include <QWidget>

#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace tomewick {

class WizardHost;
class WizardTocRulePage;

class WizardTocTestPage : public QWidget {
    Q_OBJECT
public:
    explicit WizardTocTestPage(WizardHost& host, QWidget* parent = nullptr);

    // The list's columns and row height.
    void setupColumns();
    // Walks the contents of `url` by the rule page's rules (one fetch of page 1) and lists what it
    // found; false, with the reason in the status line, when no chapter came.
    bool runTest(const std::string& url, WizardTocRulePage& rule);
    // The chosen chapter: empty when the list is; column 0 its link, 1 its name, other "name\nlink".
    QString getChapterInfo(int column = 0) const;
    void onChapterListClicked();
    // The row's pop-up entries 1-4 on the selected chapter.
    void onChapterMenuAction(int entry);
    // The chosen chapter's link and its neighbour's, for comparing the two.
    QStringList comparisonLinks() const;
    QList<QWidget*> fetchStarters() const;

signals:
    // 查看网页源代码 on a chapter.
    void sourceRequested(const QString& link);

protected:
    // The row under the keyboard's move becomes the test chapter as a click makes it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showChapterMenu(const QPoint& pos);

    WizardHost& m_host;
    QTreeWidgetItem* m_lastSelected = nullptr;

    QTreeWidget* ctrl_treeChapters = nullptr;
};

}  // namespace tomewick
