#include "gui/desktop.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

namespace tomewick {

bool openPath(const QString& path) {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return false;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool openFolder(const QString& path) {
    return openFolderTelling(path) == FolderOpening::Opened;
}

FolderOpening openFolderTelling(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        return FolderOpening::Missing;
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? FolderOpening::Opened
                                                                : FolderOpening::NoFileManager;
}

QString folderNotOpenedText(FolderOpening outcome, const QString& path) {
    switch (outcome) {
        case FolderOpening::Opened:
            return QString();
        case FolderOpening::Missing:
            return QStringLiteral("目录“@1%1@1”已不存在！").arg(path);
        case FolderOpening::NoFileManager:
            break;
    }
    return QStringLiteral("无法打开目录“@1%1@1”：系统中没有可打开文件夹的程序（如文件管理器）。").arg(path);
}

bool openAddress(const QString& url) {
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        u.host().isEmpty()) {
        return false;
    }
    return QDesktopServices::openUrl(u);
}

void copyToClipboard(const QString& text) {
    QGuiApplication::clipboard()->setText(text);
}

}  // namespace tomewick
