#pragma once

// Rules found for the user: from a fetched contents page or chapter page, the rule values that read it,
// in the program's own rule keys, with one line saying why. The windows fill their fields from it; the
// command line prints it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tomewick {

struct RuleProposal {
    // Rule key -> value text, in the order of the rule keys; empty when nothing fits.
    std::vector<std::pair<std::string, std::string>> rules;
    // One line for the status line: what was found and why, or why nothing fits.
    std::string reason;
    // Contents pages only: links at the start of the list that repeat later ones (a "最新章节" block
    // inside the same list, which no rule can leave out); removing duplicates keeping the last undoes it.
    int repeatedAtStart = 0;
    // The (first) page read, when nothing fits: the wizard looks in it for scripts that may write the text.
    std::string pageHtml;

    bool found() const { return !rules.empty(); }
    // The value proposed for `key`, or nullopt when the proposal leaves it alone.
    std::optional<std::string> value(std::string_view key) const;
};

// A decoded page as the engine reads it (whitespace between tags removed), or nullopt when it did not
// arrive. Used to follow the later pages of a chapter.
using PageFetch = std::function<std::optional<std::string>(const std::string& url)>;

// The contents rule, the book-name rule and the contents paging of one decoded contents page. `url` is
// the page's address (paging is counted from it); `base` the address its links are read against
// (after a redirect), `url` when empty.
RuleProposal proposeTocRules(const std::string& html, const std::string& url, const std::string& base = "");

struct ChapterPage {
    std::string url;
    std::string html;  // decoded as the engine reads it
};

// The chapter rule, chapter paging and text settings from the first pages of one or two chapters.
// With `fetch`, the later pages of a split chapter are followed to count them (and to compare their
// lines); without it the count is read from the page or taken as 2.
RuleProposal proposeChapterRules(const std::vector<ChapterPage>& chapters, const PageFetch& fetch = {});

// The same, fetching the pages: `code` is an encoding name or "自动检测".
RuleProposal suggestTocRules(const std::string& url, std::string_view code = "自动检测", int timeout = 15,
                             int _try = 3);
// When a second page does not load or the pages together give nothing, the first page alone is
// tried and its reason starts with `aloneNote`.
RuleProposal suggestChapterRules(const std::vector<std::string>& urls, std::string_view code = "自动检测",
                                 int timeout = 15, int _try = 3,
                                 std::string_view aloneNote = "另一章节无法用于比较，只按第一个章节推荐：");

}  // namespace tomewick
