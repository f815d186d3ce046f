#include "wizard/source_tools.h"

#include "engine/constants.h"
#include "engine/regex.h"
#include "engine/url.h"
#include "wizard/source_search.h"

namespace tomewick {

namespace {

// The tools' own patterns are fixed and known to compile.
Regex fixedRegex(std::string_view pattern, unsigned flags) {
    return std::move(Regex::compile(pattern, flags)).value();
}

// Blanks as the tidy tools mean them: blank, ideographic space, tab and the two no-break entities.
constexpr std::string_view kBlankRun = R"((?:[ \x{3000}\t]|&nbsp;|&#160;)+)";

// Every non-metacharacter kept, every metacharacter escaped: the host is literal text.
std::string escapeRegex(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(R"(\^$.|?*+()[]{}-/#)").find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

}  // namespace

std::string breakAfterParagraphTags(std::string_view html) {
    static const Regex tags = fixedRegex("</?(p|br)>", Regex::IgnoreCase);
    std::string out;
    out.reserve(html.size() + html.size() / 32);
    std::size_t from = 0;
    for (const TextRange& r : findRegexMatches(tags, html, std::string_view::npos).ranges) {
        out.append(html, from, r.end - from);
        out += '\n';
        from = r.end;
    }
    out.append(html, from);
    return out;
}

std::optional<std::string> splitTags(std::string_view html) {
    static const Regex pair = fixedRegex(R"((</[^>]+>)\s*(<\w[^>]+>))", Regex::MultiLine);
    const SourceMatches matches = findRegexMatches(pair, html, std::string_view::npos);
    if (matches.ranges.empty()) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(html.size() + matches.ranges.size());
    std::size_t from = 0;
    for (const TextRange& r : matches.ranges) {
        // The closing tag ends at the match's first ">"; the opening tag begins at the next "<".
        const std::size_t closeEnd = html.find('>', r.begin) + 1;
        const std::size_t openBegin = html.find('<', closeEnd);
        out.append(html, from, closeEnd - from);
        out += '\n';
        out.append(html, openBegin, r.end - openBegin);
        from = r.end;
    }
    out.append(html, from);
    return out;
}

std::string trimBetweenTags(std::string_view html) {
    static const Regex runs = fixedRegex(">" + std::string(kBlankRun) + "<", Regex::MultiLine);
    return runs.replaceAll(html, "> <");
}

std::string removeTagIndent(std::string_view html) {
    static const Regex indents = fixedRegex("^" + std::string(kBlankRun) + "(?=<)", Regex::MultiLine);
    return indents.replaceAll(html, "");
}

ReducedSource removeUselessTags(std::string_view html) {
    ReducedSource out{std::string(html), 0};
    for (std::string_view pattern :
         {R"(<head\b[^>]*>.*?</head\b[^>]*>)", R"(<script\b[^>]*>.*?</script\b[^>]*>)"}) {
        const Regex block = fixedRegex(pattern, Regex::IgnoreCase | Regex::DotAll);
        if (block.search(out.html)) {
            out.html = block.replaceAll(out.html, "");
            ++out.count;
        }
    }
    return out;
}

std::string sourceLinkPattern(std::string_view pageUrl) {
    const std::string domain = escapeRegex(getDomainFromeUrl(pageUrl, 1));
    return R"(<a\b[^>\n]*?href=['"]+((?!http)|)" + domain + R"()[^>\n]*>[^\n]*?</a>)";
}

std::string sourceChapterTitlePattern() {
    return std::string(STR_REGULAR_CHAPTER_TITLE) + "[^<]*";
}

std::string tagSearchPattern(std::string_view name) {
    if (name == "H系列") {
        return R"(<(h\d)\b[^>]*>.*?(</\1\b>)+)";
    }
    const std::string n(name);
    return "<" + n + R"(\b[^>]*>.*?(</)" + n + R"(\b>)+)";
}

std::string tagOnlyPattern(std::string_view name) {
    const std::string n = name == "H系列" ? std::string(R"(h\d)") : std::string(name);
    return "</? *" + n + R"(\b[^>]*>)";
}

std::string attributeSearchPattern(std::string_view name) {
    return R"(<\w+[^>]*?)" + std::string(name) + R"(=['"]?.*?['"][^>]*>)";
}

}  // namespace tomewick
