#pragma once

// The parts the list windows (download history, preset sites) share: their list, their pop-up menu
// entries and the keys every such list knows.

#include <QString>

#include <filesystem>
#include <functional>

class QKeyEvent;
class QMenu;
class QObject;
class QTreeWidget;
class QWidget;

namespace tomewick {

// A list of several selectable rows with a vertical scroll bar always shown and a custom pop-up menu;
// `keys` receives its key events (the window's eventFilter).
QTreeWidget* makeRecordList(QWidget* parent, const QString& objectName, QObject* keys);

// Adds an entry with its image to a menu; `owner` lives as long as the connection.
void addMenuEntry(QMenu* menu, const std::filesystem::path& imagesDir, const char* label, const char* image,
                  QObject* owner, std::function<void()> action);

// Delete runs `onDelete`, Escape clears the selection, Home and End scroll; true when it was one of them.
bool handleListKey(QTreeWidget* list, const QKeyEvent* key, const std::function<void()>& onDelete);

}  // namespace tomewick
