#include "engine/directory.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/fetch.h"
#include "engine/html_tree.h"
#include "engine/log.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"
#include "engine/tag_select.h"
#include "engine/url.h"

namespace tomewick {

namespace {

// Unicode whitespace at both ends goes (U+3000 and U+00A0 included, as site pages indent with them).
std::string stripUnicode(std::string_view text) {
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t begin = 0;
    while (begin < length) {
        std::int32_t next = begin;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        begin = next;
    }
    std::int32_t end = length;
    while (end > begin) {
        std::int32_t prev = end;
        UChar32 c;
// ICU's U8_PREV casts its argument C-style inside the macro.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wold-style-cast"
        U8_PREV(s, 0, prev, c);
#pragma GCC diagnostic pop
        if (c < 0 || !u_isUWhiteSpace(c)) {
            break;
        }
        end = prev;
    }
    return std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin)));
}

std::string withoutLineEnds(std::string text) {
    std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    return text;
}

}  // namespace

// An href of nothing but blanks is no link either.
std::string chapterLinkOf(const HtmlNode& part) {
    if (part.isElement()) {
        if (auto href = part.attribute("href"); href && !trimLink(*href).empty()) {
            return *href;
        }
    }
    std::string link = part.isElement() ? getDownSubtagContent(part) : std::string();
    if (trimLink(link).empty()) {
        link.clear();
        if (auto parent = part.parent()) {
            link = getUpSubtagContent(*parent);
        }
    }
    return trimLink(link);
}

namespace {

// A page that only sends the browser elsewhere (a script setting the location, or a refresh), as sites
// answer robots: worth saying, since no rule can find chapters on it. Such a page holds a link or two
// at most; an ordinary page full of links whose scripts mention the location (a search box) is not one.
bool isRedirectPage(const std::shared_ptr<const HtmlDocument>& doc) {
    constexpr std::size_t kMostLinks = 5;
    if (auto links = selectTags(doc, 1, "", "href"); !links || links->size() > kMostLinks) {
        return false;
    }
    if (auto scripts = selectTags(doc, 0, "script")) {
        for (const HtmlNode& script : *scripts) {
            for (const HtmlNode& child : script.children()) {
                if (child.isText() && child.text().find("location") != std::string::npos) {
                    return true;
                }
            }
        }
    }
    if (auto metas = selectTags(doc, 1, "", "http-equiv")) {
        for (const HtmlNode& meta : *metas) {
            if (upperAscii(meta.attribute("http-equiv").value_or("")) == "REFRESH") {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string stripSiteSuffixes(std::string_view name) {
    // Longer words first, so that 最新章节列表 goes whole.
    static const std::string_view kSuffixes[] = {
        "最新章节列表", "最新章節列表", "全文免费阅读", "全文免費閱讀", "最新章节", "最新章節",
        "章节目录",     "章節目錄",     "章节列表",     "章節列表",     "全文阅读", "全文閱讀",
        "免费阅读",     "免費閱讀",     "在线阅读",     "線上閱讀",     "在線閱讀", "txt下载",
        "TXT下载",      "txt下載",      "TXT下載",      "无弹窗",       "無彈窗"};
    static const std::string_view kSeparators[] = {
        " ", "\t", "_", "-", "|", "\xE3\x80\x80", "\xEF\xBC\x8C", "\xEF\xBD\x9C", "\xE2\x80\x94", "\xC2\xA0"};
    std::string_view rest = name;
    bool cut = true;
    while (cut) {
        cut = false;
        for (std::string_view suffix : kSuffixes) {
            if (rest.size() > suffix.size() && rest.ends_with(suffix)) {
                rest.remove_suffix(suffix.size());
                cut = true;
                break;
            }
        }
        for (bool more = true; more;) {
            more = false;
            for (std::string_view sep : kSeparators) {
                if (rest.size() > sep.size() && rest.ends_with(sep)) {
                    rest.remove_suffix(sep.size());
                    more = true;
                }
            }
        }
    }
    return std::string(rest);
}

std::string trimName(std::string_view text) {
    return stripUnicode(text);
}

Result<PageLinks> getChapterHyperlinks(const std::shared_ptr<const HtmlDocument>& doc, const std::string& url,
                                       int model, std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular) {
    auto parts = selectTags(doc, model, name, attribute, value, regular);
    if (!parts) {
        return Result<PageLinks>::failure(parts.error());
    }
    PageLinks links;
    links.names.reserve(parts->size());
    links.urls.reserve(parts->size());
    for (const HtmlNode& part : *parts) {
        std::string link = chapterLinkOf(part);
        if (link.empty()) {
            continue;
        }
        links.urls.push_back(getWholeURL(link, url));
        links.names.push_back(withoutLineEnds(part.text()));
    }
    return links;
}

Result<PageLinks> getChapterHyperlinks(const std::string& html, const std::string& url, int model,
                                       std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular) {
    return getChapterHyperlinks(HtmlDocument::parse(html), url, model, name, attribute, value, regular);
}

std::string getBookName(const std::shared_ptr<const HtmlDocument>& doc, std::string_view name,
                        std::string_view attr, std::string_view value) {
    if (name.empty() && attr.empty() && value.empty()) {
        return {};
    }
    std::string text;
    if (auto tag = firstTag(doc, name, attr, value)) {
        text = tag->text();
    }
    if (name == "h2" && attr.empty() && value.empty() && text.empty()) {
        for (std::string_view other : {"h1", "h3"}) {
            if (auto tag = firstTag(doc, other, "", "")) {
                text = tag->text();
            }
            if (!text.empty()) {
                break;
            }
        }
    }
    return stripUnicode(text);
}

std::string getBookName(const std::string& html, std::string_view name, std::string_view attr,
                        std::string_view value) {
    if (name.empty() && attr.empty() && value.empty()) {
        return {};
    }
    return getBookName(HtmlDocument::parse(html), name, attr, value);
}

bool isRepeatedLinks(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    const std::size_t n = a.size();
    const std::size_t begin = n > 5 ? (n - 5) / 2 : 0;
    const std::size_t count = n > 5 ? 5 : n;
    return std::equal(a.begin() + static_cast<std::ptrdiff_t>(begin),
                      a.begin() + static_cast<std::ptrdiff_t>(begin + count),
                      b.begin() + static_cast<std::ptrdiff_t>(begin));
}

DirectoryResult getPageChapterHyperlinks(const std::string& url, std::string_view code, int pageCount,
                                         int pageModel, std::string_view pageUrl, int model,
                                         std::string_view name, std::string_view attribute,
                                         std::string_view value, int regular, ProgressReporter* parent,
                                         int timeout, int _try, std::string_view bookTag,
                                         std::string_view bookAttr, std::string_view bookValue,
                                         const BookInfoRules& infoRules) {
    PageKindScope kind(PageKind::Contents);
    DirectoryResult result;
    const int limit = pageCount <= 0 ? INT_MAX_DIR_PAGE : pageCount;
    const std::string_view suffix = pageCount <= 0 ? "，因未确定总页数，进度无实际意义" : "";
    if (parent) {
        parent->open("捕获分页目录章节信息", limit);
    }

    bool stop = false;
    // Links are read against page 1 where it really is: a table of contents reached through a
    // redirect (reader.php?id=5 to /5/) has links relative to the address it was redirected to.
    std::string base = url;
    // Addresses already fetched: a site whose "next" page is one already walked must not loop.
    std::set<std::string> fetched;
    for (int page = 1; !stop && page <= limit; ++page) {
        if (parent) {
            parent->update(page, "第" + std::to_string(page) + "页" + std::string(suffix));
            if (parent->cancelled()) {
                stop = true;
            }
        }
        auto address = getDirPageUrl(url, page, pageModel, pageUrl);
        if (!address) {
            logLine("目录第" + std::to_string(page) + "页的网址无法生成：" + url);
            break;
        }
        if (!fetched.insert(*address).second) {
            break;
        }

        MemoryHold hold;
        ReadPage read = readPage(*address, code, INT_MAX_BODY_BYTES, timeout, _try, hold);
        if (!read.refusal.empty()) {
            if (page == 1) {
                result.error = read.refusal;
            } else {
                result.warning =
                    "目录第" + std::to_string(page) + "页未能读取，目录可能不完整：" + read.refusal;
            }
            break;
        }
        const std::optional<HttpResponse>& response = read.response;
        if (page == 1 && response) {
            result.status = response->status;
        }
        // A page that did not arrive ends the walk like the end of the book would; say so, because
        // the pages after it may hold chapters.
        if (pageDidNotArrive(response)) {
            const std::string why = response ? "（服务器返回 " + std::to_string(response->status) + "）" : "";
            if (page == 1) {
                result.error = "未能获取目录页";
                result.error.append(why).append("：").append(url);
            } else {
                result.warning =
                    "目录第" + std::to_string(page) + "页未能获取" + why + "，目录可能不完整：" + *address;
            }
            break;
        }
        // A later page redirected to one already walked is the same page again.
        if (response->url != *address && !fetched.insert(response->url).second) {
            break;
        }
        const std::string& pageCode = read.code;
        const std::shared_ptr<const HtmlDocument>& doc = read.doc;
        if (page == 1 && !response->url.empty() && response->url != url) {
            // A query the redirect added (a session id) is not part of the folder links live in.
            base = response->url.substr(0, response->url.find_first_of("?#"));
        }
        auto links = getChapterHyperlinks(doc, base, model, name, attribute, value, regular);
        if (!links) {
            result.error = links.error();
            break;
        }
        if (page == 1) {
            result.code = pageCode;
            result.bookName = stripSiteSuffixes(trimName(getBookName(doc, bookTag, bookAttr, bookValue)));
            result.bookStatus = readBookStatus(*doc);
            result.info = readBookInfo(doc, base, infoRules);
        }
        if (links->names.empty()) {
            if (page == 1) {
                result.firstPageHtml = doc->source();
                if (response->status >= 400) {
                    result.error =
                        "未能获取目录页（服务器返回 " + std::to_string(response->status) + "）：" + url;
                } else {
                    result.error = isRedirectPage(doc)
                                       ? "目录页是一个跳转页（多为网站的反爬虫验证），其中没有章节链接。"
                                       : "未能捕获到章节链接，请重设规则。";
                }
            }
            break;
        }
        if (page >= 2 && isRepeatedLinks(links->urls, result.pages.back().urls)) {
            break;
        }
        if (page >= 3 && isRepeatedLinks(links->urls, result.pages.front().urls)) {
            break;
        }
        result.pages.push_back(std::move(*links));
        result.pageUrls.push_back(*address);
    }
    if (parent) {
        parent->close();
    }
    return result;
}

}  // namespace tomewick
