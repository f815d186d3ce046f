#include "gui/epub_templates.h"

#include "engine/constants.h"
#include "gui/prompter.h"
#include "gui/qt_strings.h"

namespace tomewick {

bool epubTemplatesPresent(Prompter* prompter, QWidget* parent, const std::filesystem::path& resources,
                          const QString& title) {
    struct Needed {
        std::string_view path;
        QString what;
    };
    const Needed needed[] = {{STR_HTML_TEMPLATE_PATH, QStringLiteral("模板文件")},
                             {STR_CSS_TEMPLATE_PATH, QStringLiteral("风格样式文件")}};
    bool present = true;
    for (const auto& n : needed) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(resources / n.path, ec)) {
            continue;
        }
        present = false;
        if (prompter) {
            prompter->error(
                parent, title,
                QStringLiteral(
                    "生成电子书的%1丢失，无法生成 epub 电子书！\n%2\n建议重新下本软件，关于中有下载地址！")
                    .arg(n.what, q(n.path)));
        }
    }
    return present;
}

}  // namespace tomewick
