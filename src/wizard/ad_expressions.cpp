#include "wizard/ad_expressions.h"

#include "engine/utf8.h"

#include <vector>

namespace tomewick {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Letters, digits and underscore; any non-ASCII byte counts as a letter, as \w does in Unicode.
bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return isDigit(c) || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || c == '_' || u >= 0x80;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

struct Run {
    std::size_t begin, end;
};

std::vector<Run> runsOf(std::string_view text, bool (*inRun)(char)) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < text.size();) {
        if (!inRun(text[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && inRun(text[j])) {
            ++j;
        }
        runs.push_back({i, j});
        i = j;
    }
    return runs;
}

std::string replaceRuns(std::string_view text, const std::vector<Run>& runs, std::string_view pattern) {
    std::string out;
    std::size_t at = 0;
    for (const Run& run : runs) {
        out += escapePatternText(text.substr(at, run.begin - at));
        out += pattern;
        at = run.end;
    }
    out += escapePatternText(text.substr(at));
    return out;
}

}  // namespace

std::string escapePatternText(std::string_view text) {
    static constexpr std::string_view kSpecial = "\\^$.|?*+()[]{}/";
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (kSpecial.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

AdExpression buildAdExpression(int entry, std::string_view link) {
    AdExpression result;
    if (entry == 0) {
        result.expression = STR_AD_LINK_EXPRESSION;
        return result;
    }
    if (entry == 1) {
        result.expression = STR_AD_SHORT_LINK_EXPRESSION;
        return result;
    }
    if (countCodePoints(link) <= 3) {
        result.refusal = AdExpression::Refusal::TooShort;
        return result;
    }
    // The page ending is not a run of its own: "cd.html" ends in the run "cd".
    std::string_view body = link;
    std::string_view ending;
    for (std::string_view e : {".html"sv, ".htm"sv}) {
        if (endsWith(link, e)) {
            body = link.substr(0, link.size() - e.size());
            ending = link.substr(body.size());
            break;
        }
    }
    std::vector<Run> runs = runsOf(body, entry == 4 ? isWordByte : isDigit);
    if (runs.empty()) {
        result.refusal =
            entry == 4 ? AdExpression::Refusal::NoWordCharacters : AdExpression::Refusal::NoDigits;
        return result;
    }
    if (entry != 3) {
        runs.erase(runs.begin(), runs.end() - 1);
    }
    result.expression = replaceRuns(body, runs, entry == 4 ? "\\w+" : "\\d+") + escapePatternText(ending);
    return result;
}

}  // namespace tomewick
