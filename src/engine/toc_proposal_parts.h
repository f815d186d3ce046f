#pragma once

// The parts of a contents rule proposal beside the chapter list: the book-name rule and the paging.

#include <memory>
#include <string>
#include <vector>

#include "engine/book_info.h"
#include "engine/html_tree.h"

namespace tomewick::proposal {

struct BookNameProposal {
    std::string tag = "h2";
    std::string attr;
    std::string value;
    std::string reason;
};

// The rule whose element holds the book name as the page's title and headings give it.
BookNameProposal proposeBookName(const std::shared_ptr<const HtmlDocument>& doc,
                                 const std::vector<const GumboNode*>& elements);

struct BookInfoProposal {
    BookInfoRules rules;  // a rule only for what the page's meta tags do not give
    std::string reason;   // empty when nothing was needed or found
};

// Rules for the author, the description and the cover where the page has no og:novel tags for them:
// the element that reads "作者：…" or is named author, the one named intro or description, the img
// named cover (or standing in an element so named). Each rule is checked to choose the same element.
BookInfoProposal proposeBookInfoRules(const std::shared_ptr<const HtmlDocument>& doc,
                                      const std::vector<const GumboNode*>& elements, const std::string& url);

struct TocPagingProposal {
    int page = 1;  // as DirPage: 1 one page, 0 found by the walk, N pages
    int model = 0;
    std::string part = "_2";
    std::string reason;
};

// Paging from the page's links to later contents pages ("下一页", numbered pages, "尾页"), counted from
// `url`; links read against `base`.
TocPagingProposal proposeTocPaging(const std::shared_ptr<const HtmlDocument>& doc,
                                   const std::vector<const GumboNode*>& elements, const std::string& url,
                                   const std::string& base);

}  // namespace tomewick::proposal
