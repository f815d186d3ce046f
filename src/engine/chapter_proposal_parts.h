#pragma once

// The parts of a chapter rule proposal: the element that holds the text, the chapter paging, and the
// advertisement expressions.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/html_tree.h"

namespace tomewick::proposal {

// The element of a chapter page with the most running text of its own (text nodes and paragraphs
// among its children, links counted against it); nullptr when no element holds enough text.
const GumboNode* findTextElement(const std::shared_ptr<const HtmlDocument>& doc,
                                 const std::vector<const GumboNode*>& elements);

struct ChapterPaging {
    int model = 0;  // as PageModel
    std::string part = "_2";
};

// How the chapter at `url` addresses its page 2, when `next` (the page's "下一页" link) is that page.
std::optional<ChapterPaging> chapterPagingFor(const std::string& url, const std::string& next);

// The absolute address of the page's "下一页" link, or empty text.
std::string nextPageLink(const std::shared_ptr<const HtmlDocument>& doc,
                         const std::vector<const GumboNode*>& elements, const std::string& url);

// The site's name as the page title ends with it ("…_笔趣阁"), or empty text.
std::string siteNameOf(const std::shared_ptr<const HtmlDocument>& doc,
                       const std::vector<const GumboNode*>& elements);

struct AdProposal {
    std::string clean1;  // lines naming the site or an address
    std::string clean2;  // lines standing in several pages
    std::size_t siteLines = 0;
    std::size_t sharedLines = 0;
};

// Expressions that remove whole advertising lines from the cleaned texts of the pages: lines naming the
// site, an address or a site phrase, and lines that stand in two or more of the pages.
AdProposal proposeAdExpressions(const std::vector<std::string>& pageTexts, std::string_view siteName);

}  // namespace tomewick::proposal
