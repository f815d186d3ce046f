#include "engine/page_reader.h"

#include "engine/book_images.h"
#include "engine/html_tree.h"
#include "engine/log.h"
#include "engine/markup_bounds.h"
#include "engine/memory_budget.h"

namespace tomewick {

namespace {

constexpr std::size_t kFirstPageBytes = std::size_t{256} * 1024;
// Body, decoded text (its buffer may double), the text without blanks between tags, and the markup kept
// within the parser's bounds.
constexpr std::size_t kCopiesOfTheText = 4;

}  // namespace

std::size_t pageParseEstimate(std::string_view body) {
    MarkupShape shape = measureMarkup(body);
    // Decoded, text beyond ASCII may grow by half (two bytes of GBK or UTF-16 become three of UTF-8).
    shape.bytes += shape.bytes / 2;
    return body.size() * kCopiesOfTheText + parseTreeEstimate(shape);
}

PageText readPageText(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                      int _try, MemoryHold& hold) {
    PageText page;
    // A hold may already hold other pages of the same caller; this one comes on top.
    const std::size_t base = hold.held();
    // Taken before the fetch, so an ordinary page never waits for the budget in the middle of a transfer.
    if (!hold.reserve(base + kFirstPageBytes)) {
        page.refusal = "内存预算不足，页面未读取：" + url;
        return page;
    }
    FetchLimits limits;
    limits.maxBodyBytes = maxBodyBytes;
    limits.hold = &hold;
    limits.holdBase = base;
    limits.refusal = &page.refusal;
    page.response = getHtmlRequests(url, timeout, _try, limits);
    if (!page.refusal.empty() || pageDidNotArrive(page.response)) {
        return page;
    }
    const std::string& body = page.response->body;
    // A picture pasted where a page belongs would otherwise read as a page without links.
    if (!imageMediaType(body).empty()) {
        page.refusal = "网址指向一张图片，不是网页：" + url;
        return page;
    }
    if (!hold.reserve(base + body.capacity() + pageParseEstimate(body))) {
        page.refusal = "页面过大，超出内存预算，未解析：" + url;
        logLine(page.refusal);
        return page;
    }
    page.html = decodePageContent(*page.response, code, page.code);
    std::string().swap(page.response->body);
    page.decoded = true;
    return page;
}

ReadPage readPage(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                  int _try, MemoryHold& hold) {
    PageText text = readPageText(url, code, maxBodyBytes, timeout, _try, hold);
    ReadPage page;
    page.response = std::move(text.response);
    page.code = std::move(text.code);
    page.refusal = std::move(text.refusal);
    if (text.decoded) {
        page.doc = HtmlDocument::parse(std::move(text.html));
    }
    return page;
}

}  // namespace tomewick
