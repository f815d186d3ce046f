#pragma once

// Handing things to the desktop: files, folders, web addresses, the clipboard.

#include <QString>

namespace tomewick {

// Opens a file with its associated program, or a folder in the file manager; nothing when missing.
bool openPath(const QString& path);
bool openFolder(const QString& path);
// Opens an address in the browser, only when it is http or https (addresses come from downloaded data).
bool openAddress(const QString& url);
void copyToClipboard(const QString& text);

}  // namespace tomewick
