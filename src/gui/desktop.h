#pragma once

// Handing things to the desktop: files, folders, web addresses, the clipboard.

#include <QString>

namespace tomewick {

// Opens a file with its associated program, or a folder in the file manager; nothing when missing.
bool openPath(const QString& path);
bool openFolder(const QString& path);

enum class FolderOpening { Opened, Missing, NoFileManager };
// As openFolder, telling a folder that is gone from a desktop that has nothing to show it with.
FolderOpening openFolderTelling(const QString& path);
// The status line's words for a folder that did not open; empty when it opened.
QString folderNotOpenedText(FolderOpening outcome, const QString& path);
// Opens an address in the browser, only when it is http or https (addresses come from downloaded data).
bool openAddress(const QString& url);
void copyToClipboard(const QString& text);

}  // namespace tomewick
