#pragma once

// What the editor's list load asks of the contents walk, by name: built from the rule list the wizard
// hands over, so no caller counts positions in the list or in the walk's arguments.

#include <string>

#include "engine/directory.h"
#include "engine/progress.h"
#include "storage/rule_set.h"

namespace tomewick {

// Where the table-of-contents encoding stands in a RuleList (the chapter pages' follows it).
inline constexpr std::size_t INT_RULE_LIST_TOC_CODE = 21;
inline constexpr std::size_t INT_RULE_LIST_CHAPTER_CODE = 22;

struct ContentsRequest {
    std::string url;    // the table of contents as typed
    std::string code;   // its pages' encoding ("自动检测": each page's own)
    int pageCount = 1;  // 1 one page, 0 found by the walk, N pages
    int pageModel = 0;
    std::string pageUrl;
    // The contents rule.
    int model = 3;
    std::string tagName;
    std::string attrName;
    std::string attrValue;
    int regular = 0;
    // The book name rule; all empty: no book name is read.
    std::string bookTag;
    std::string bookAttr;
    std::string bookValue;
    BookInfoRules infoRules;  // the author, description and cover rules (the page's meta tags need none)
    int timeout = 15;
    int tries = 3;
};

// `readBookName` false leaves the book name rule empty (a refresh keeps the user's name).
ContentsRequest makeContentsRequest(const std::string& url, const RuleList& rules, bool readBookName,
                                    int timeout, int tries);

// The walk over every contents page; `progress` may be null.
DirectoryResult readContents(const ContentsRequest& request, ProgressReporter* progress);

}  // namespace tomewick
