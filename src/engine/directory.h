#pragma once

// The chapter directory of a book: links of one table-of-contents page, the book name, and the walk
// over a table of contents spread over several pages.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/book_info.h"
#include "engine/book_status.h"
#include "engine/page_urls.h"
#include "engine/progress.h"
#include "engine/result.h"

namespace tomewick {

class HtmlDocument;
struct HtmlNode;

struct PageLinks {
    std::vector<std::string> names;
    std::vector<std::string> urls;
};
using Directory = std::vector<PageLinks>;

// Links of one decoded page, made absolute against `url`. Failure only for a bad regular expression.
Result<PageLinks> getChapterHyperlinks(const std::string& html, const std::string& url, int model,
                                       std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular);
Result<PageLinks> getChapterHyperlinks(const std::shared_ptr<const HtmlDocument>& doc, const std::string& url,
                                       int model, std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular);

// The link a selected part stands for, as written (trimmed): its own href, else the first link down its
// first-child chain, else one on it or its ancestors; empty when there is none.
std::string chapterLinkOf(const HtmlNode& part);

// Book name by the book-name rule; empty when the rule is empty or finds nothing.
std::string getBookName(const std::string& html, std::string_view name, std::string_view attr,
                        std::string_view value);
std::string getBookName(const std::shared_ptr<const HtmlDocument>& doc, std::string_view name,
                        std::string_view attr, std::string_view value);

// A book name as a page's heading or title gives it, without the words sites add after it
// ("从零开始最新章节" is 从零开始): 最新章节, 章节目录, 全文阅读, 无弹窗 … (simplified and traditional),
// any of them repeated, with the separators and blanks before them. A name that is nothing but
// such words is kept as it is.
std::string stripSiteSuffixes(std::string_view name);

// A name as shown: Unicode whitespace (U+3000 and U+00A0 included) stripped from both ends.
std::string trimName(std::string_view text);

// Same links as an earlier page: equal length and equal middle five entries (all entries when n <= 5).
bool isRepeatedLinks(const std::vector<std::string>& a, const std::vector<std::string>& b);

struct DirectoryResult {
    Directory pages;
    std::vector<std::string> pageUrls;            // address of each kept page
    std::string bookName;                         // read from page 1, site suffixes stripped
    BookInfo info;                                // page 1's meta tags and book-info rules
    BookStatus bookStatus = BookStatus::Unknown;  // page 1's og:novel:status
    std::string code;                             // encoding page 1 was decoded with
    std::string error;                            // why the directory is empty (empty text when it is not)
    std::string warning;                          // why the walk may have ended before the real last page
    long status = 0;                              // page 1's HTTP status; 0 when it did not answer
    // Page 1 as decoded, kept only when it yielded no links: the caller can say why without
    // fetching it again.
    std::string firstPageHtml;
};

// The walk. `code` may be "自动检测": detected on each fetched page. `pageCount` 1 = one page,
// 0 = found by the walk (at most INT_MAX_DIR_PAGE), N = N pages. Links are resolved against page 1
// (its address after redirects).
DirectoryResult getPageChapterHyperlinks(
    const std::string& url, std::string_view code, int pageCount, int pageModel, std::string_view pageUrl,
    int model, std::string_view name, std::string_view attribute, std::string_view value, int regular,
    ProgressReporter* parent = nullptr, int timeout = 15, int _try = 3, std::string_view bookTag = "",
    std::string_view bookAttr = "", std::string_view bookValue = "", const BookInfoRules& infoRules = {});

}  // namespace tomewick
