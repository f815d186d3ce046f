#include "demo_guarded.h"

#include <string>
#include <vector>

namespace tomewick::demo {
namespace {

constexpr std::string_view kIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";

std::string num(int n) {
    return std::to_string(n);
}

DemoPage htmlPage(std::string html) {
    return DemoPage{200, "text/html; charset=utf-8", std::move(html), {}, {}, {}};
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        out += (out.empty() ? "" : "\n") + line;
    }
    return out;
}

std::string contentsPage(const std::string& name, const std::vector<std::string>& titles) {
    std::string toc = demoHead("utf-8", name) + "<div id=\"info\">\n<h1>" + name +
                      "</h1>\n</div>\n<div id=\"list\">\n<dl>\n";
    for (std::size_t i = 0; i < titles.size(); ++i) {
        toc += "<dd><a href=\"" + num(static_cast<int>(i) + 1) + ".html\">" + titles[i] + "</a></dd>\n";
    }
    return toc + "</dl>\n</div>\n" + demoFoot();
}

void addGuardBook(DemoContent& c) {
    const std::string id = "guard";
    const std::string name = "深巷来信";
    DemoBook book{id, name, "UTF-8", {}, "/guard/index.html", demoDdBookRules(1)};
    std::vector<std::string> texts;
    for (int i = 1; i <= 3; ++i) {
        const std::string title = "第" + num(i) + "章 " + (i == 1 ? "信封" : i == 2 ? "来处" : "门禁");
        book.chapterTitles.push_back(title);
        std::vector<std::string> lines;
        std::string html = demoHead("utf-8", title) + "<h1>" + title + "</h1>\n<div id=\"content\">\n";
        for (int k = 1; k <= 4; ++k) {
            lines.push_back(demoParagraph(11, i, 1, k));
            html += std::string(kIndent) + lines.back() + "<br/><br/>\n";
        }
        html += "</div>\n<div class=\"page-links\"><a href=\"index.html\">目录</a></div>\n" + demoFoot();
        DemoPage page = htmlPage(std::move(html));
        if (i == 2) {
            page.needReferer = book.tocPath;
        } else if (i == 3) {
            page.needCookie = std::string(STR_DEMO_COOKIE_NAME) + "=" + STR_DEMO_COOKIE_VALUE;
        }
        c.pages["/guard/" + num(i) + ".html"] = std::move(page);
        texts.push_back(joinLines(lines));
    }
    c.pages[book.tocPath] = htmlPage(contentsPage(name, book.chapterTitles));
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

// The text arrives a moment after the page has loaded, as on sites that fetch it once the reader
// is seen: a reader of the page as sent finds the text element empty.
void addScriptBook(DemoContent& c) {
    const std::string id = "script";
    const std::string name = "灯下拾遗";
    DemoBook book{id, name, "UTF-8", {}, "/script/index.html", demoDdBookRules(1)};
    std::vector<std::string> texts;
    for (int i = 1; i <= 8; ++i) {
        const std::string title = "第" + num(i) + "章 拾遗" + num(i);
        book.chapterTitles.push_back(title);
        std::vector<std::string> lines;
        std::string json = "{\"title\":\"" + title + "\",\"paragraphs\":[";
        for (int k = 1; k <= 4; ++k) {
            lines.push_back(demoParagraph(13, i, 1, k));
            json += (k > 1 ? "," : "") + std::string("\"") + lines.back() + "\"";
        }
        json += "]}";
        c.pages["/script/api/" + num(i) + ".json"] =
            DemoPage{200, "application/json; charset=utf-8", std::move(json), {}, {}, {}};
        std::string html = demoHead("utf-8", title) + "<h1>" + title + "</h1>\n<div id=\"content\"></div>\n" +
                           "<script>\nsetTimeout(function () {\n  fetch('/script/api/" + num(i) +
                           ".json').then(function (r) { return r.json(); }).then(function (d) {\n"
                           "    document.getElementById('content').innerHTML = d.paragraphs.map(function (p) "
                           "{\n      return '" +
                           std::string(kIndent) +
                           "' + p;\n    }).join('<br/><br/>');\n  });\n}, 100);\n</script>\n" + demoFoot();
        c.pages["/script/" + num(i) + ".html"] = htmlPage(std::move(html));
        texts.push_back(joinLines(lines));
    }
    c.pages[book.tocPath] = htmlPage(contentsPage(name, book.chapterTitles));
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

bool cookieHolds(const std::string& header, const std::string& wanted) {
    // "a=1; reader=demo-7f3a; b=2"
    std::size_t at = 0;
    while (at <= header.size()) {
        const auto end = header.find(';', at);
        std::string part = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!part.empty() && part.front() == ' ') {
            part.erase(part.begin());
        }
        if (part == wanted) {
            return true;
        }
        if (end == std::string::npos) {
            break;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

void addGuardedBooks(DemoContent& c) {
    addGuardBook(c);
    addScriptBook(c);
}

bool demoRequestAllowed(const DemoPage& page, const std::string& host, const std::string& referer,
                        const std::string& cookie) {
    if (!page.needReferer.empty() && referer != "http://" + host + page.needReferer) {
        return false;
    }
    return page.needCookie.empty() || cookieHolds(cookie, page.needCookie);
}

DemoPage demoRefusedPage() {
    return DemoPage{403,
                    "text/html; charset=utf-8",
                    "<!DOCTYPE html>\n<html><head><title>403 Forbidden</title></head>\n"
                    "<body><h1>403 Forbidden</h1><p>请登录后从目录页阅读。</p></body></html>\n",
                    {},
                    {},
                    {}};
}

}  // namespace tomewick::demo
