#pragma once

// A page fetched, decoded and parsed within the page memory budget: the body is taken from the
// budget as it arrives, then what decoding and parsing it may cost, before either is done.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/fetch.h"

namespace tomewick {

class HtmlDocument;
class MemoryHold;

struct ReadPage {
    std::optional<HttpResponse> response;     // its body is released once the page is parsed
    std::string code;                         // the encoding the page was decoded with
    std::shared_ptr<const HtmlDocument> doc;  // set when the page arrived and was parsed
    std::string refusal;                      // why the page was not read (too large for the limits)
};

// The same page decoded, for callers that parse it themselves (the proposals): the memory for its
// parse is held in `hold` all the same. A hold that already holds other pages takes this one on top,
// so one caller's pages never wait on each other: past the budget the page is refused.
struct PageText {
    std::optional<HttpResponse> response;  // its body is released once decoded
    std::string code;
    std::string html;  // with blanks between tags removed
    bool decoded = false;
    std::string refusal;
};

PageText readPageText(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                      int _try, MemoryHold& hold);

// Fetches `url` (`code` "自动检测" or an encoding name), and unless the page did not arrive
// (pageDidNotArrive) decodes it with blanks between tags removed and parses it. The memory stays
// in `hold` until the caller is done with the page.
ReadPage readPage(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                  int _try, MemoryHold& hold);

// Most bytes decoding and parsing `body` may take: the decoded copies, and the parser's tree by the
// page's elements, attributes, texts and bytes (parseTreeEstimate).
std::size_t pageParseEstimate(std::string_view body);

}  // namespace tomewick
