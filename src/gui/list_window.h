#pragma once

// What the list windows (download history, preset sites) are built of, made once for both: the
// window's frame, its list of records, the pop-up menu on a row and the keys every such list knows.

#include <QSize>
#include <QString>

#include <filesystem>
#include <functional>
#include <vector>

class QDialog;
class QKeyEvent;
class QMenu;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace tomewick {

// Title, icon (an image file name), size (also the smallest) and place over the parent; returns the
// window's column layout for the toolbar, the list and the status pane.
QVBoxLayout* frameListWindow(QDialog* window, const std::filesystem::path& imagesDir, const QString& title,
                             const QString& icon, QSize size);

// A list of several selectable rows with a vertical scroll bar always shown and a custom pop-up menu;
// `keys` receives its key events (the window's eventFilter).
QTreeWidget* makeRecordList(QWidget* parent, const QString& objectName, QObject* keys);

struct MenuEntry {
    const char* label;  // nullptr for a separator
    const char* image;
    std::function<void()> action;
};

// The rows' pop-up menu "ctrl_menu", owned by `owner`; a right click on a row of `list` posts it as
// prepareRowMenu leaves it.
QMenu* makeRowMenu(QTreeWidget* list, QWidget* owner, const std::filesystem::path& imagesDir,
                   const std::vector<MenuEntry>& entries);

// `menu` as a right click on `row` posts it: the row becomes current and the only selection.
QMenu* prepareRowMenu(QTreeWidget* list, QTreeWidgetItem* row, QMenu* menu);

// Delete runs `onDelete`, Escape clears the selection, Home and End scroll; true when it was one of them.
bool handleListKey(QTreeWidget* list, const QKeyEvent* key, const std::function<void()>& onDelete);

}  // namespace tomewick
