#include "engine/url.h"

#include <algorithm>
#include <vector>

#include "engine/ascii.h"

namespace tomewick {
namespace {

// Length of "http:" or "https:" at the start, or 0.
std::size_t schemeLength(std::string_view url) {
    if (startsWithNoCase(url, "http:")) {
        return 5;
    }
    if (startsWithNoCase(url, "https:")) {
        return 6;
    }
    return 0;
}

// "http://" or "https://" as written at the start of `url`; "http://" when it has neither.
std::string schemeOf(std::string_view url) {
    if (startsWithNoCase(url, "http://")) {
        return std::string(url.substr(0, 7));
    }
    if (startsWithNoCase(url, "https://")) {
        return std::string(url.substr(0, 8));
    }
    return "http://";
}

std::size_t hostEnd(std::string_view url, std::size_t from) {
    const auto end = url.find_first_of("/^", from);
    return end == std::string_view::npos ? url.size() : end;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

// Dot-segment removal on a path that begins with "/".
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> kept;
    std::size_t pos = 1;
    bool endsInFolder = false;
    while (pos <= path.size()) {
        auto slash = path.find('/', pos);
        const bool last = slash == std::string_view::npos;
        if (last) {
            slash = path.size();
        }
        const std::string_view seg = path.substr(pos, slash - pos);
        endsInFolder = false;
        if (seg == ".") {
            endsInFolder = true;
        } else if (seg == "..") {
            if (!kept.empty()) {
                kept.pop_back();
            }
            endsInFolder = true;
        } else {
            kept.push_back(seg);
        }
        pos = slash + 1;
        if (last) {
            break;
        }
    }
    std::string out;
    for (const auto& seg : kept) {
        out += '/';
        out += seg;
    }
    if (endsInFolder || out.empty()) {
        out += '/';
    }
    return out;
}

// A reference that begins with "./" or "../" resolved against the page's address as browsers do.
std::string resolveDotted(std::string_view ref, std::string_view base) {
    std::size_t authorityStart = 0;
    std::string prefix;
    if (startsWithNoCase(base, "http://") || startsWithNoCase(base, "https://")) {
        authorityStart = base.find("//") + 2;
        prefix = std::string(base.substr(0, authorityStart));
    } else {
        prefix = "http://";
    }
    const auto authorityEnd = std::min(base.find_first_of("/?#", authorityStart), base.size());
    prefix += base.substr(authorityStart, authorityEnd - authorityStart);

    std::string_view basePath = base.substr(authorityEnd);
    basePath = basePath.substr(0, std::min(basePath.find_first_of("?#"), basePath.size()));
    std::string merged;
    if (basePath.empty() || basePath.front() != '/') {
        merged = "/";
    } else {
        merged = std::string(basePath.substr(0, basePath.rfind('/') + 1));
    }
    const auto tailStart = std::min(ref.find_first_of("?#"), ref.size());
    merged += ref.substr(0, tailStart);
    return prefix + removeDotSegments(merged) + std::string(ref.substr(tailStart));
}

bool isDotted(std::string_view url) {
    return url == "." || url == ".." || url.starts_with("./") || url.starts_with("../");
}

}  // namespace

std::string getDomainFromeUrl(std::string_view url, int hold) {
    const std::size_t scheme = schemeLength(url);
    if (scheme > 0) {
        // Normally "//" follows; a missing or single slash is tolerated.
        std::size_t hostStart = scheme;
        for (int i = 0; i < 2 && hostStart < url.size() && url[hostStart] == '/'; ++i) {
            ++hostStart;
        }
        const std::size_t end = hostEnd(url, hostStart);
        const std::string_view host = url.substr(hostStart, end - hostStart);
        if (!hold) {
            return std::string(host);
        }
        if (hostStart == scheme + 2) {
            return std::string(url.substr(0, end));
        }
        return std::string(url.substr(0, scheme)) + "//" + std::string(host);
    }
    const std::string_view host = url.substr(0, hostEnd(url, 0));
    return hold ? "http://" + std::string(host) : std::string(host);
}

std::string joinURL(std::string_view url, std::string_view path) {
    std::string_view base = url;
    if (endsWith(base, "/")) {
        base.remove_suffix(1);
    } else if (endsWith(base, ".html") || endsWith(base, ".htm") || endsWith(base, ".php") ||
               endsWith(base, ".asp")) {
        const auto slash = base.rfind('/');
        // Never cut into the "//" of the scheme: there the name is the host's.
        const auto schemeSlashes = base.find("//");
        if (slash != std::string_view::npos &&
            (schemeSlashes == std::string_view::npos || slash > schemeSlashes + 1)) {
            base = base.substr(0, slash);
        }
    }
    if (path.empty()) {
        return std::string(base);
    }
    if (path.front() == '/') {
        return getDomainFromeUrl(base, 1) + std::string(path);
    }
    return std::string(base) + "/" + std::string(path);
}

std::string trimLink(std::string_view link) {
    auto isEdge = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!link.empty() && isEdge(link.front())) {
        link.remove_prefix(1);
    }
    while (!link.empty() && isEdge(link.back())) {
        link.remove_suffix(1);
    }
    std::string out(link);
    std::erase_if(out, [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    return out;
}

std::string getWholeURL(std::string_view link, std::string_view baseURL) {
    const std::string trimmed = trimLink(link);
    const std::string_view url = trimmed;
    if (url.empty()) {
        return {};
    }
    if (startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://")) {
        return std::string(url);
    }
    if (url.starts_with("//")) {
        return schemeOf(baseURL) + std::string(url.substr(2));
    }
    if (url.front() == '/') {
        return joinURL(getDomainFromeUrl(baseURL), url.substr(1));
    }
    if (isDotted(url)) {
        return resolveDotted(url, baseURL);
    }
    if (std::count(url.begin(), url.end(), '.') > 1) {
        return schemeOf(baseURL) + std::string(url);
    }
    return joinURL(baseURL, url);
}

}  // namespace tomewick
