#include "wizard/source_search.h"

#include <algorithm>
#include <numeric>

#include "engine/utf8.h"

namespace tomewick {

SourceMatches findRegexMatches(const Regex& regex, std::string_view text, std::size_t limit) {
    SourceMatches out;
    std::size_t from = 0;
    while (from <= text.size()) {
        if (out.ranges.size() + out.emptyMatches >= limit) {
            out.capped = true;
            break;
        }
        auto match = regex.find(text, from);
        if (!match) {
            break;
        }
        if (match->end > match->begin) {
            out.ranges.push_back({match->begin, match->end});
            from = match->end;
            continue;
        }
        ++out.emptyMatches;
        if (match->begin >= text.size()) {
            break;
        }
        std::size_t next = match->begin;
        nextCodePoint(text, next);
        from = next;
    }
    return out;
}

Result<SourceMatches> searchSource(std::string_view text, std::string_view pattern, bool regular,
                                   std::size_t limit) {
    if (pattern.empty()) {
        return SourceMatches{};
    }
    if (regular) {
        auto regex = Regex::compile(pattern, Regex::IgnoreCase | Regex::MultiLine | Regex::DotAll);
        if (!regex) {
            return Result<SourceMatches>::failure(regex.error());
        }
        return findRegexMatches(*regex, text, limit);
    }
    SourceMatches out;
    for (std::size_t at = text.find(pattern); at != std::string_view::npos;
         at = text.find(pattern, at + pattern.size())) {
        if (out.ranges.size() >= limit) {
            out.capped = true;
            break;
        }
        out.ranges.push_back({at, at + pattern.size()});
    }
    return out;
}

std::vector<std::size_t> utf16Positions(std::string_view text, const std::vector<std::size_t>& byteOffsets) {
    std::vector<std::size_t> order(byteOffsets.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return byteOffsets[a] < byteOffsets[b]; });
    std::vector<std::size_t> out(byteOffsets.size());
    std::size_t byte = 0;
    std::size_t units = 0;
    for (std::size_t index : order) {
        const std::size_t target = std::min(byteOffsets[index], text.size());
        while (byte < target) {
            const char32_t cp = nextCodePoint(text, byte);
            units += cp > 0xFFFF ? 2 : 1;
        }
        out[index] = units;
    }
    return out;
}

std::vector<std::pair<std::size_t, std::size_t>> utf16Ranges(std::string_view text,
                                                             const std::vector<TextRange>& ranges) {
    std::vector<std::size_t> offsets;
    offsets.reserve(ranges.size() * 2);
    for (const TextRange& r : ranges) {
        offsets.push_back(r.begin);
        offsets.push_back(r.end);
    }
    const std::vector<std::size_t> positions = utf16Positions(text, offsets);
    std::vector<std::pair<std::size_t, std::size_t>> out;
    out.reserve(ranges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        out.emplace_back(positions[2 * i], positions[2 * i + 1] - positions[2 * i]);
    }
    return out;
}

}  // namespace tomewick
