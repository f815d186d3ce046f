#include "wizard/pick_preview.h"

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/utf8.h"

#include <cstddef>
#include <vector>

namespace tomewick {

namespace {

constexpr int INT_PREVIEW_LINES = 2;
constexpr std::size_t INT_PREVIEW_LINE_CHARS = 24;

std::string linkShown(const PageLinks& links, std::size_t i) {
    return "“" + links.names[i] + "”（" + links.urls[i] + "）";
}

// Code points that are not blanks (U+3000 and U+00A0 count as blanks).
std::size_t countNonBlank(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = nextCodePoint(text, i);
        const bool blank =
            cp == U' ' || cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == 0x3000 || cp == 0xA0;
        count += blank ? 0 : 1;
    }
    return count;
}

std::string firstLines(const std::string& text) {
    std::string out;
    int taken = 0;
    std::size_t start = 0;
    while (start < text.size() && taken < INT_PREVIEW_LINES) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = trimName(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            continue;
        }
        if (countCodePoints(line) > INT_PREVIEW_LINE_CHARS) {
            line = line.substr(0, offsetOfCodePoint(line, INT_PREVIEW_LINE_CHARS)) + "…";
        }
        out += taken == 0 ? "" : " / ";
        out += line;
        ++taken;
    }
    return out;
}

}  // namespace

std::string pickPreview(int kind, const std::string& html, const std::string& url, int model,
                        std::string_view name, std::string_view attribute, std::string_view value,
                        int regular) {
    // Read as the tests read a fetched page: without blanks between tags.
    const std::string page = removeBlankBetweenTags(html);
    if (kind == 0) {
        auto links = getChapterHyperlinks(page, url, model, name, attribute, value, regular);
        if (!links) {
            return "该规则无法使用：" + links.error();
        }
        const std::size_t n = links->names.size();
        std::string out = "选中@1" + std::to_string(n) + "@1个链接";
        if (n >= 1) {
            out += "，第一个" + linkShown(*links, 0);
        }
        if (n >= 2) {
            out += "，最后一个" + linkShown(*links, n - 1);
        }
        return out + "。";
    }
    auto text = pageTextFromHtml(page, model, name, attribute, value, 0, 0, 0, "", "", 1);
    if (!text) {
        return "该规则无法使用：" + text.error();
    }
    std::string out = "正文@1" + std::to_string(countNonBlank(*text)) + "@1字";
    const std::string lines = firstLines(*text);
    if (!lines.empty()) {
        out += "：" + lines;
    }
    return out + "。";
}

}  // namespace tomewick
