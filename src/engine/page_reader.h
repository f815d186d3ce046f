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

// Fetches `url` (`code` "自动检测" or an encoding name), and unless the page did not arrive
// (pageDidNotArrive) decodes it with blanks between tags removed and parses it. The memory stays
// in `hold` until the caller is done with the page.
ReadPage readPage(const std::string& url, std::string_view code, std::size_t maxBodyBytes, int timeout,
                  int _try, MemoryHold& hold);

// Most bytes decoding and parsing `body` may take: the decoded copies, and the parser's nodes by the
// bytes inside tags and the number of tags (measured on Gumbo with hostile pages of nothing but tags).
std::size_t pageParseEstimate(std::string_view body);

}  // namespace tomewick
