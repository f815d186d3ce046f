#include "editor/link_check.h"

#include "engine/encoding.h"
#include "engine/url.h"

namespace tomewick {
namespace {

// Host without user part and port, upper case.
std::string hostOf(std::string_view url) {
    std::string host = upperAscii(getDomainFromeUrl(url, 0));
    if (auto at = host.rfind('@'); at != std::string::npos) {
        host.erase(0, at + 1);
    }
    if (auto colon = host.rfind(':'); colon != std::string::npos && host.find(']') == std::string::npos) {
        host.erase(colon);
    }
    return host;
}

bool isSubdomainOf(std::string_view host, std::string_view parent) {
    return host.size() > parent.size() && host.ends_with(parent) &&
           host[host.size() - parent.size() - 1] == '.';
}

std::string_view parentDomain(std::string_view host) {
    const auto dot = host.find('.');
    if (dot == std::string_view::npos) {
        return {};
    }
    std::string_view parent = host.substr(dot + 1);
    // A parent must itself hold a dot: www.x.com -> x.com, but x.com -> nothing.
    return parent.find('.') == std::string_view::npos ? std::string_view{} : parent;
}

bool isDigitsAndDots(std::string_view host) {
    return !host.empty() && host.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool sameSite(std::string_view a, std::string_view b) {
    if (a == b || isSubdomainOf(a, b) || isSubdomainOf(b, a)) {
        return true;
    }
    if (isDigitsAndDots(a) || isDigitsAndDots(b)) {
        return false;
    }
    const std::string_view pa = parentDomain(a);
    return !pa.empty() && pa == parentDomain(b);
}

std::string_view beforeFragment(std::string_view url) {
    return url.substr(0, url.find('#'));
}

}  // namespace

bool isUnreachableLink(std::string_view url, const LinkScope& scope) {
    const std::string address = upperAscii(url);
    if (!address.starts_with("HTTP://") && !address.starts_with("HTTPS://")) {
        return true;
    }
    if (address.find("JAVASCRIPT:") != std::string::npos || address.find("MAILTO:") != std::string::npos) {
        return true;
    }
    if (address.find('#') != std::string::npos) {
        // "#" alone resolves to the contents page or its folder: the link leads nowhere else.
        const std::string_view target = beforeFragment(url);
        for (const std::string& page : scope.contentsUrls) {
            if (target == beforeFragment(page) || target == joinURL(beforeFragment(page), "") + "/") {
                return true;
            }
        }
    }
    if (scope.contentsUrls.empty()) {
        return false;
    }
    const std::string host = hostOf(url);
    const std::string contentsHost = hostOf(scope.contentsUrls.front());
    if (host.empty() || contentsHost.empty() || sameSite(host, contentsHost)) {
        return false;
    }
    constexpr int kLinkKeywordModel = 4;
    // The keyword may be a regular expression: "mirror\.test" names the host mirror.test.
    std::string keyword = upperAscii(scope.dirValue);
    std::erase(keyword, '\\');
    return !(scope.dirModel == kLinkKeywordModel && keyword.find(host) != std::string::npos);
}

std::size_t markUnreachableLinks(ChapterList& list, const LinkScope& scope) {
    std::size_t count = 0;
    for (ChapterItem& item : list.mutableRows()) {
        item.unreachable = isUnreachableLink(item.url, scope);
        count += item.unreachable ? 1 : 0;
    }
    return count;
}

}  // namespace tomewick
