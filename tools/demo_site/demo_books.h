#pragma once

// The pages of the demo site, generated once: every book, its table of contents and its chapters.

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "demo_site.h"

namespace tomewick::demo {

struct DemoPage {
    int status = 200;
    std::string contentType;
    std::string body;        // bytes in the book's encoding
    std::string retryAfter;  // the Retry-After header's value; none when empty
    // Guarded pages: answered only when the Referer is this path on the site / the Cookie holds this
    // name=value; empty: anyone.
    std::string needReferer;
    std::string needCookie;
};

struct DemoContent {
    std::vector<DemoBook> books;
    // Clean text of each chapter, per book id.
    std::map<std::string, std::vector<std::string>> texts;
    std::unordered_map<std::string, DemoPage> pages;  // by path
};

DemoContent buildDemoContent(int bigChapters, bool guardedBooks = false);

// The shared page helpers of the books.
std::string demoHead(std::string_view charset, std::string_view title);
std::string demoFoot();
// Links in <dd>, the book name in <h1>, text in div#content over `pages` pages, with the site's text rules.
std::vector<DemoRule> demoDdBookRules(int pages);
std::string demoParagraph(int salt, int chapter, int page, int k);

// The page answered for an unknown path: an error page without chapter links.
DemoPage notFoundPage();

}  // namespace tomewick::demo
