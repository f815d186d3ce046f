#pragma once

// Images by name: those held inside the program and those of the images folder.

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <filesystem>

namespace tomewick {

// The images held inside the program (program icon, logo, note image); call once at start.
void initEmbeddedResources();

// From the images folder; a missing or unreadable file gives a null image and one diagnostic line.
QPixmap loadImage(const std::filesystem::path& imagesDir, const QString& name);
QIcon loadIcon(const std::filesystem::path& imagesDir, const QString& name);

}  // namespace tomewick
