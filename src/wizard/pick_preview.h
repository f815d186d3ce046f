#pragma once

// What a tag picked in the source viewer selects on its page, said at once in the status lines.

#include <string>
#include <string_view>

namespace tomewick {

// kind 0 (a contents rule): "选中N个链接" with the first and the last link; kind 1 (a chapter rule):
// "正文M字" (blanks not counted) with the text's first two lines (each cut to 24 characters). `html` is the
// page as the viewer holds it, `url` its address (links are shown absolute). Carries the status line's "@1"
// emphasis.
std::string pickPreview(int kind, const std::string& html, const std::string& url, int model,
                        std::string_view name, std::string_view attribute, std::string_view value,
                        int regular = 0);

}  // namespace tomewick
