#include "engine/page_reader.h"

#include "engine/html_tree.h"
#include "engine/log.h"
#include "engine/memory_budget.h"

namespace tomewick {

namespace {

constexpr std::size_t kFirstPageBytes = std::size_t{256} * 1024;
constexpr std::size_t kCopiesOfTheText = 4;  // body, decoded text, text without blanks, extracted text
constexpr std::size_t kBytesPerTagByte = 100;
constexpr std::size_t kBytesPerTag = 160;

}  // namespace

std::size_t pageParseEstimate(std::string_view body) {
    std::size_t tags = 0, tagBytes = 0;
    bool inTag = false;
    for (char c : body) {
        if (c == '<') {
            ++tags;
            inTag = true;
        }
        tagBytes += inTag ? 1 : 0;
        if (c == '>') {
            inTag = false;
        }
    }
    return body.size() * kCopiesOfTheText + tagBytes * kBytesPerTagByte + tags * kBytesPerTag;
}

ReadPage readPage(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                  int _try, MemoryHold& hold) {
    ReadPage page;
    // Taken before the fetch, so an ordinary page never waits for the budget in the middle of a transfer.
    if (!hold.reserve(kFirstPageBytes)) {
        page.refusal = "内存预算不足，页面未读取：" + url;
        return page;
    }
    FetchLimits limits;
    limits.maxBodyBytes = maxBodyBytes;
    limits.hold = &hold;
    limits.refusal = &page.refusal;
    page.response = getHtmlRequests(url, timeout, _try, limits);
    if (!page.refusal.empty() || pageDidNotArrive(page.response)) {
        return page;
    }
    page.code = resolvePageCode(page.response, code);
    const std::string& body = page.response->body;
    if (!hold.reserve(body.capacity() + pageParseEstimate(body))) {
        page.refusal = "页面过大，超出内存预算，未解析：" + url;
        logLine(page.refusal);
        return page;
    }
    std::string html = getHtmlContent(*page.response, 1, page.code);
    std::string().swap(page.response->body);
    page.doc = HtmlDocument::parse(std::move(html));
    return page;
}

}  // namespace tomewick
