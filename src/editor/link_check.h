#pragma once

// Chapter links that no capture can ever fetch: script and mail links, links back to the contents
// page itself ("#"), and links to another site than the contents unless the rule asked for them.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "editor/chapter_list.h"

namespace tomewick {

struct LinkScope {
    std::vector<std::string> contentsUrls;  // the table-of-contents pages read (page 1 first)
    int dirModel = 0;                       // the table-of-contents rule's TagSelectModel
    std::string dirValue;                   // its value (the link keyword under model 4)
};

// Another host is allowed only when the rule picks links by a link keyword that names that host.
// Hosts count as the same site when equal without port and letter case, when one is a subdomain of
// the other, or when both are subdomains of the same parent (www.x.com and m.x.com).
bool isUnreachableLink(std::string_view url, const LinkScope& scope);

// Sets the unreachable mark of every row; returns how many rows carry it.
std::size_t markUnreachableLinks(ChapterList& list, const LinkScope& scope);

}  // namespace tomewick
