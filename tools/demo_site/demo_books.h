#pragma once

// The pages of the demo site, generated once: every book, its table of contents and its chapters.

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "demo_site.h"

namespace tomewick::demo {

struct DemoPage {
    int status = 200;
    std::string contentType;
    std::string body;        // bytes in the book's encoding
    std::string retryAfter;  // the Retry-After header's value; none when empty
};

struct DemoContent {
    std::vector<DemoBook> books;
    // Clean text of each chapter, per book id.
    std::map<std::string, std::vector<std::string>> texts;
    std::unordered_map<std::string, DemoPage> pages;  // by path
};

DemoContent buildDemoContent(int bigChapters);

// The page answered for an unknown path: an error page without chapter links.
DemoPage notFoundPage();

}  // namespace tomewick::demo
