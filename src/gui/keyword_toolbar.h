#pragma once

// The toolbar of the list windows (download history, preset sites): image buttons with tooltips,
// separators, then "关键字", a keyword entry and a search button; Enter in the entry searches.

#include <QList>
#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tomewick {

struct ToolbarButton {
    const char* name;  // objectName; nullptr for a separator
    const char* image;
    const char* tip;
    std::function<void()> action;
};

struct KeywordToolbar {
    QWidget* bar = nullptr;
    QList<QToolButton*> buttons;  // in the order given, separators left out
    QLineEdit* keyword = nullptr;
    QToolButton* search = nullptr;
};

// `keywordName` and `searchName` are the object names of the entry and the search button; the
// search action runs on the button and on Enter when the entry is not empty.
KeywordToolbar makeKeywordToolbar(QWidget* parent, const std::filesystem::path& imagesDir,
                                  const std::vector<ToolbarButton>& buttons, const QString& keywordName,
                                  const char* keywordTip, const QString& searchName, const char* searchTip,
                                  const std::function<void()>& search,
                                  const std::function<int()>& tipSeconds);

}  // namespace tomewick
