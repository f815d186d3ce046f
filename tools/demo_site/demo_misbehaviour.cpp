#include "demo_misbehaviour.h"

namespace tomewick::demo {

namespace {

// The <dl> books ("utf8", "big") list their chapters as <dd> lines in /<id>/index.html and keep
// chapter i at /<id>/<i>.html.
bool isDdBook(const std::string& id) {
    return id == "utf8" || id == "big";
}

std::string bookOf(const std::string& path) {
    if (path.size() < 2 || path[0] != '/') {
        return {};
    }
    const auto slash = path.find('/', 1);
    return slash == std::string::npos ? std::string() : path.substr(1, slash - 1);
}

// The contents page cut to its first `n` chapters.
std::string tocWithChapters(const std::string& body, int n) {
    static const std::string kEnd = "</dd>\n";
    std::size_t cut = body.find("<dd>");
    for (int i = 0; i < n && cut != std::string::npos; ++i) {
        const std::size_t end = body.find(kEnd, cut);
        cut = end == std::string::npos ? std::string::npos : end + kEnd.size();
    }
    const std::size_t listEnd = body.find("</dl>");
    if (cut == std::string::npos || listEnd == std::string::npos || cut > listEnd) {
        return body;
    }
    return body.substr(0, cut) + body.substr(listEnd);
}

// The contents page without its `n`th chapter line (from 1); unchanged when it has fewer.
std::string tocWithoutChapter(const std::string& body, int n) {
    static const std::string kEnd = "</dd>\n";
    std::size_t start = body.find("<dd>");
    for (int i = 1; i < n && start != std::string::npos; ++i) {
        start = body.find("<dd>", start + 1);
    }
    const std::size_t end = start == std::string::npos ? std::string::npos : body.find(kEnd, start);
    if (end == std::string::npos || end > body.find("</dl>")) {
        return body;
    }
    return body.substr(0, start) + body.substr(end + kEnd.size());
}

DemoPage shortPage(const std::string& text) {
    return DemoPage{200,
                    "text/html; charset=utf-8",
                    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>演示小说网</title></head>\n"
                    "<body><div id=\"content\">" +
                        text + "</div></body></html>\n",
                    {}};
}

// The other book's contents, in the <dl> books' layout, linking its chapters by absolute paths.
std::string otherBookToc() {
    std::string toc = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                      std::string(DEMO_OTHER_BOOK) +
                      "_演示小说网</title></head>\n<body><div id=\"info\"><h1>" + DEMO_OTHER_BOOK +
                      "</h1></div>\n<div id=\"list\"><dl>\n";
    for (int i = 1; i <= DEMO_OTHER_BOOK_CHAPTERS; ++i) {
        toc += "<dd><a href=\"/other/" + std::to_string(i) + ".html\">第" + std::to_string(i) + "章 客路" +
               std::to_string(i) + "</a></dd>\n";
    }
    return toc + "</dl></div></body></html>\n";
}

// A chapter of the other book: as long as the demo books' chapters, different in every chapter.
DemoPage otherBookChapter(int chapter) {
    std::string text;
    for (int k = 1; k <= 30; ++k) {
        text += "&nbsp;&nbsp;&nbsp;&nbsp;客路漫漫，他在异乡的第" + std::to_string(chapter) +
                "个清晨又一次出发（" + std::to_string(chapter) + "-" + std::to_string(k) + "）<br/><br/>\n";
    }
    return shortPage(text);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A <dl> book's page as the redesigned site serves it.
DemoPage relaidOut(DemoLayout layout, bool contents, const DemoPage& page) {
    DemoPage out = page;
    switch (layout) {
        case DemoLayout::Original:
            break;
        case DemoLayout::NoChapterList:
            if (contents) {
                out.body = replaced(
                    replaced(replaced(replaced(out.body, "<dd>", "<li>"), "</dd>", "</li>"), "<dl>", "<ul>"),
                    "</dl>", "</ul>");
            }
            break;
        case DemoLayout::NoBookName:
            if (contents) {
                out.body =
                    replaced(replaced(out.body, "<h1>", "<div class=\"bookname\">"), "</h1>", "</div>");
            }
            break;
        case DemoLayout::NoChapterText:
            if (!contents) {
                out.body = replaced(out.body, "<div id=\"content\">", "<div id=\"chaptertext\">");
            }
            break;
        case DemoLayout::ShortChapters:
            if (!contents) {
                return shortPage(DEMO_SHORT_CHAPTER_TEXT);
            }
            break;
    }
    return out;
}

}  // namespace

Misbehaviour::Misbehaviour(const DemoOptions& options) : m_options(options), m_layout(options.layout) {}

void Misbehaviour::setLayout(DemoLayout layout) {
    std::lock_guard lock(m_mutex);
    m_layout = layout;
}

int Misbehaviour::limitedCount() const {
    std::lock_guard lock(m_mutex);
    return m_limited;
}

bool Misbehaviour::overRateLocked() {
    const auto now = m_options.clock ? m_options.clock() : std::chrono::steady_clock::now();
    const long long second = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    if (second != m_second) {
        m_second = second;
        m_inSecond = 0;
    }
    if (++m_inSecond <= m_options.ratePerSecond) {
        return false;
    }
    ++m_limited;
    return true;
}

std::optional<int> Misbehaviour::ddChapterOf(const std::string& path) const {
    const std::string id = bookOf(path);
    if (!isDdBook(id)) {
        return std::nullopt;
    }
    const std::string file = path.substr(id.size() + 2);
    const auto dot = file.find(".html");
    if (dot == std::string::npos || dot == 0 || dot + 5 != file.size()) {
        return std::nullopt;
    }
    const std::string digits = file.substr(0, dot);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 6) {
        return std::nullopt;
    }
    return std::stoi(digits);
}

DemoPage Misbehaviour::answer(int n, const std::string& path, const DemoPage& page) {
    std::lock_guard lock(m_mutex);
    if (m_options.ratePerSecond > 0 && overRateLocked()) {
        DemoPage limited{429, "text/html", "<html><body><h1>429 Too Many Requests</h1></body></html>\n", {}};
        limited.retryAfter = std::to_string(m_options.retryAfterSeconds);
        return limited;
    }
    if (m_options.refuseEvery > 0 && n % m_options.refuseEvery == 0) {
        return DemoPage{429, "text/html", "<html><body><h1>429 Too Many Requests</h1></body></html>\n", {}};
    }
    if (m_options.emptyEvery > 0 && n % m_options.emptyEvery == 0) {
        return DemoPage{200, "text/html; charset=utf-8", "", {}};
    }
    if (m_options.banEvery > 0 && n % m_options.banEvery == 0) {
        return shortPage(DEMO_BAN_TEXT);
    }
    if (m_options.anotherBookFrom > 0 && path.starts_with("/other/") && path.ends_with(".html")) {
        const std::string digits = path.substr(7, path.size() - 12);
        if (!digits.empty() && digits.size() < 4 &&
            digits.find_first_not_of("0123456789") == std::string::npos && std::stoi(digits) >= 1 &&
            std::stoi(digits) <= DEMO_OTHER_BOOK_CHAPTERS) {
            return otherBookChapter(std::stoi(digits));
        }
    }
    if (page.status != 200) {
        return page;
    }
    if (m_layout != DemoLayout::Original && isDdBook(bookOf(path))) {
        const bool contents = path == "/" + bookOf(path) + "/index.html";
        if (contents || ddChapterOf(path) || path.find('_') != std::string::npos) {
            return relaidOut(m_layout, contents, page);
        }
    }
    if (m_options.adEvery > 0) {
        const auto chapter = ddChapterOf(path);
        if (chapter && *chapter % m_options.adEvery == 0 && m_visited.insert(path).second) {
            return shortPage(DEMO_AD_TEXT);
        }
    }
    if ((m_options.growBy > 0 || m_options.dropOnRevisit > 0 || m_options.anotherBookFrom > 0) &&
        isDdBook(bookOf(path)) && path == "/" + bookOf(path) + "/index.html") {
        const int visit = m_tocVisits[path]++;
        DemoPage changed = page;
        if (m_options.anotherBookFrom > 0 && visit + 1 >= m_options.anotherBookFrom) {
            changed.body = otherBookToc();
            return changed;
        }
        if (m_options.growBy > 0) {
            const int first = m_options.growFrom > 0 ? m_options.growFrom : m_options.growBy;
            changed.body = tocWithChapters(changed.body, first + visit * m_options.growBy);
        }
        if (m_options.dropOnRevisit > 0 && visit > 0) {
            changed.body = tocWithoutChapter(changed.body, m_options.dropOnRevisit);
        }
        return changed;
    }
    return page;
}

}  // namespace tomewick::demo
