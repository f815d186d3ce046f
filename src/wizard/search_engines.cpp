#include "wizard/search_engines.h"

#include "engine/url.h"

namespace tomewick {

std::string buildSearchQuery(std::string_view text, std::string_view addition,
                             std::string_view presetDomain) {
    std::string query(text);
    if (!addition.empty()) {
        query += ' ';
        query += addition;
    }
    if (!presetDomain.empty()) {
        query += " site:";
        query += getDomainFromeUrl(presetDomain, 0);
    }
    return query;
}

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (keep) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string searchAddress(int engine, std::string_view query) {
    if (engine < 0 || engine >= static_cast<int>(STRS_SEARCH_ENGINES.size())) {
        return {};
    }
    return std::string(STRS_SEARCH_ENGINES[static_cast<std::size_t>(engine)].prefix) + percentEncode(query);
}

}  // namespace tomewick
