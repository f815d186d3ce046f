#include "gui/images.h"

#include "engine/log.h"

#include <QImageReader>

// Resources of a static library must be registered by name from outside any namespace.
static void initTomewickResources() {
    Q_INIT_RESOURCE(tomewick);
}

namespace tomewick {

void initEmbeddedResources() {
    initTomewickResources();
}

QPixmap loadImage(const std::filesystem::path& imagesDir, const QString& name) {
    const QString path = QString::fromStdString((imagesDir / name.toStdString()).string());
    QPixmap p;
    if (!p.load(path)) {
        logLine(("loadImage: cannot read image " + path).toStdString());
    }
    return p;
}

QIcon loadIcon(const std::filesystem::path& imagesDir, const QString& name) {
    const QString path = QString::fromStdString((imagesDir / name.toStdString()).string());
    QImageReader reader(path);
    if (!reader.canRead()) {
        logLine(("loadIcon: cannot read image " + path + ": " + reader.errorString()).toStdString());
        return QIcon();
    }
    return QIcon(path);
}

}  // namespace tomewick
