// Address arithmetic: domains, joined and absolute links, contents and chapter page addresses.
// Controls: page number, page model, chapter page count, hold flag, digit delta.
// Fields: page address, page part (DirPageUrl / PageUrl), link found on the page, digits.

#include <algorithm>

#include "engine/page_urls.h"
#include "engine/url.h"
#include "fuzz_input.h"

using namespace tomewick;
using tomewick::fuzz::require;

namespace {

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
               return p == (t >= 'A' && t <= 'Z' ? static_cast<char>(t - 'A' + 'a') : t);
           });
}

void checkLinks(const std::string& url, const std::string& link, int hold) {
    getDomainFromeUrl(url, hold);
    getDomainFromeUrl(link, hold);
    joinURL(url, link);

    const std::string trimmed = trimLink(link);
    require(trimmed.find_first_of("\t\n\r") == std::string::npos, "a trimmed link holds no tab or line end");
    require(trimmed.empty() || (static_cast<unsigned char>(trimmed.front()) > 0x20 &&
                                static_cast<unsigned char>(trimmed.back()) > 0x20),
            "a trimmed link has no blank at its ends");

    const std::string whole = getWholeURL(link, url);
    require(trimmed.empty() == whole.empty(), "only a blank link has no absolute form");
    if (startsWithNoCase(trimmed, "http://") || startsWithNoCase(trimmed, "https://")) {
        require(whole == trimmed, "an absolute link stays as written");
    }
}

void checkPageAddresses(const std::string& url, const std::string& part, int page, int pageModel, int count) {
    auto first = getDirPageUrl(url, 1, pageModel, part);
    require(first && *first == url, "contents page 1 is the address itself");
    getDirPageUrl(url, page, pageModel, part);

    auto chapterFirst = getChapterPageUrl(url, 1, pageModel, part);
    require(chapterFirst && *chapterFirst == url, "chapter page 1 is the address itself");
    getChapterPageUrl(url, page, pageModel, part);

    const auto pages = chapterPageUrls(url, count, pageModel, part);
    if (count <= 1) {
        require(pages.size() == 1 && pages[0] == url, "a one-page chapter is its address");
    } else {
        require(pages.empty() || (pages.size() == static_cast<std::size_t>(count) && pages[0] == url),
                "every page of a chapter or none");
    }
}

void checkDigits(std::string digits, long long delta) {
    std::erase_if(digits, [](char c) { return c < '0' || c > '9'; });
    const std::string sum = addToDigits(digits, delta);
    require(!sum.empty() && std::all_of(sum.begin(), sum.end(), [](char c) { return c >= '0' && c <= '9'; }),
            "a counted number is digits");
    require(sum.size() >= std::max<std::size_t>(digits.size(), 1), "counting keeps the width");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput in(data, size, 5, 4);
    const std::string& url = in.field(0);
    const std::string& part = in.field(1);
    const std::string& link = in.field(2);

    checkLinks(url, link, in.small(3, 2));
    checkPageAddresses(url, part, in.small(0, 40), in.small(1, 3), in.small(2, 12));
    checkDigits(in.field(3), static_cast<long long>(in.control(4)) * 1000003LL);
    return 0;
}
