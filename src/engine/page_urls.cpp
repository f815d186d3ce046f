#include "engine/page_urls.h"

namespace tomewick {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where the path of an address begins: numbers in the host or port are never page numbers.
std::size_t pathStart(std::string_view url) {
    std::size_t from = 0;
    if (auto scheme = url.find("://"); scheme != std::string_view::npos) {
        from = scheme + 3;
    }
    std::size_t slash = url.find('/', from);
    return slash == std::string_view::npos ? url.size() : slash;
}

// The last digit run of the address's path.
std::optional<std::pair<std::size_t, std::size_t>> lastPathDigitRun(std::string_view url) {
    const std::size_t start = pathStart(url);
    auto run = lastDigitRun(url.substr(start));
    if (!run) {
        return std::nullopt;
    }
    return std::make_pair(run->first + start, run->second + start);
}

// Replaces the digit run `run` of `text` by itself plus `delta`.
std::string countUp(std::string_view text, std::pair<std::size_t, std::size_t> run, long long delta) {
    std::string out(text.substr(0, run.first));
    out += addToDigits(text.substr(run.first, run.second - run.first), delta);
    out += text.substr(run.second);
    return out;
}

// Replaces the last digit run of `text` by itself plus `delta`; nothing when there is no digit.
std::optional<std::string> countLastNumberUp(std::string_view text, long long delta) {
    auto run = lastDigitRun(text);
    if (!run) {
        return std::nullopt;
    }
    return countUp(text, *run, delta);
}

// Position of the extension's dot when the address ends with "." and word characters.
std::optional<std::size_t> extensionDot(std::string_view url) {
    std::size_t i = url.size();
    while (i > 0) {
        char c = url[i - 1];
        bool word = isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!word) {
            break;
        }
        --i;
    }
    if (i == url.size() || i <= pathStart(url) || url[i - 1] != '.') {
        return std::nullopt;
    }
    return i - 1;
}

}  // namespace

std::optional<std::pair<std::size_t, std::size_t>> lastDigitRun(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && !isDigit(text[end - 1])) {
        --end;
    }
    if (end == 0) {
        return std::nullopt;
    }
    std::size_t begin = end;
    while (begin > 0 && isDigit(text[begin - 1])) {
        --begin;
    }
    return std::make_pair(begin, end);
}

std::string addToDigits(std::string_view digits, long long delta) {
    // Decimal arithmetic on the text itself, so a run longer than any integer type still counts right.
    std::string value(digits.empty() ? std::string_view("0") : digits);
    unsigned long long carry = delta > 0 ? static_cast<unsigned long long>(delta) : 0;
    for (std::size_t i = value.size(); i-- > 0 && carry > 0;) {
        unsigned long long sum = static_cast<unsigned long long>(value[i] - '0') + carry;
        value[i] = static_cast<char>('0' + sum % 10);
        carry = sum / 10;
    }
    if (carry > 0) {
        value.insert(0, std::to_string(carry));
    }
    return value;
}

std::optional<std::string> getDirPageUrl(const std::string& url, int page, int pageModel,
                                         std::string_view pageUrl) {
    if (page <= 1) {
        return url;
    }
    auto run = lastPathDigitRun(url);
    if (!run) {
        return std::nullopt;
    }
    if (pageModel != 0) {
        return countUp(url, *run, static_cast<long long>(page) - 1);
    }
    std::string address = url;
    address.insert(run->second, pageUrl);
    // The inserted part's own number counts when it has one, else the address's number. The path
    // begins where it began before the insertion: a part holding "://" must not move it.
    const std::size_t start = pathStart(url);
    auto counted = lastDigitRun(std::string_view(address).substr(start));
    if (!counted) {
        return std::nullopt;
    }
    return countUp(address, {counted->first + start, counted->second + start},
                   static_cast<long long>(page) - 2);
}

std::optional<std::string> getChapterPageUrl(const std::string& url, int page, int pageModel,
                                             std::string_view pagePart) {
    if (page <= 1) {
        return url;
    }
    if (pageModel != 0) {
        auto run = lastPathDigitRun(url);
        if (!run) {
            return std::nullopt;
        }
        return countUp(url, *run, static_cast<long long>(page) - 1);
    }
    std::string part;
    if (auto counted = countLastNumberUp(pagePart, static_cast<long long>(page) - 2)) {
        part = std::move(*counted);
    } else if (page == 2) {
        // A part without a number still names page 2 as typed; later pages cannot be told apart.
        part = std::string(pagePart);
    } else {
        return std::nullopt;
    }
    std::string address = url;
    if (auto dot = extensionDot(address)) {
        address.insert(*dot, part);
    } else {
        address += part;
    }
    return address;
}

std::vector<std::string> chapterPageUrls(const std::string& url, int count, int pageModel,
                                         std::string_view pagePart) {
    std::vector<std::string> urls{url};
    for (int k = 2; k <= count; ++k) {
        auto next = getChapterPageUrl(url, k, pageModel, pagePart);
        if (!next) {
            return {};
        }
        urls.push_back(std::move(*next));
    }
    return urls;
}

}  // namespace tomewick
