#pragma once

// The EPUB save forms need the chapter page template and the style sheet of the resources folder.

#include <QString>

#include <filesystem>

class QWidget;

namespace tomewick {

class Prompter;

// Says in a box (one each, titled `title`) which of the two files is missing; true when both are there.
bool epubTemplatesPresent(Prompter* prompter, QWidget* parent, const std::filesystem::path& resources,
                          const QString& title = QStringLiteral("保存输出模式"));

}  // namespace tomewick
