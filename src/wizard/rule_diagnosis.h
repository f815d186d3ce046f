#pragma once

// Why a rule test found nothing: which step of the rule matched nothing, with counts, so the status
// line can say more than "重设规则".
//
// Contents test (after getChapterHyperlinks / the walk found no chapter, or to explain links that are
// all useless):
//     ContentsDiagnosis d = diagnoseContentsRule(html, url, model, name, attribute, value, regular);
//     if (d.step != ContentsStep::Found) appendStatus(d.message());
// Chapter test (a page whose text came out empty):
//     ChapterDiagnosis d = diagnoseChapterRule(html, model, name, attribute, value, op, ahead, behind,
//                                              ad1, ad2, adRegular);
//     if (d.step != ChapterStep::Found) appendStatus(d.message());
// `html` is the page as the test decoded it (getHtmlContent with blanks between tags removed), `url`
// the address its links are resolved against. The values are the rule fields as typed. Messages carry
// the status line's "@1"/"@2" emphasis. Plain C++; the selection is the engine's own.

#include <cstddef>
#include <string>
#include <string_view>

namespace tomewick {

// How far the rule got before the result became empty.
struct SelectionCounts {
    std::size_t named = 0;          // models 0 and 3: elements with the tag name
    std::size_t withAttribute = 0;  // models 1-3 (of the named ones for 3); model 4: elements with href
    std::size_t selected = 0;       // what the whole rule selects
};

enum class ContentsStep {
    Found,         // at least one link on this site
    BadRule,       // the value's regular expression does not compile
    NoElement,     // the rule selects nothing
    NoLinkInside,  // elements selected, but no link in, under or above any of them
    AllFiltered,   // links found, but every one leads to another host or is a script or empty link
};

struct ContentsDiagnosis {
    ContentsStep step = ContentsStep::Found;
    std::string error;  // BadRule: the compiler's message
    SelectionCounts counts;
    std::size_t links = 0;       // selected parts that carry a link
    std::size_t linksBelow = 0;  // NoLinkInside: links deeper inside the selected parts (a list's frame)
    std::size_t otherHost = 0;   // links to another host
    std::size_t script = 0;      // javascript:, mailto: and the like, or "#" back to the page itself
    std::size_t usable = 0;      // links on this site
    // Rule values, kept for the message.
    int model = 0;
    std::string name, attribute, value;
    int regular = 0;

    std::string message() const;
};

ContentsDiagnosis diagnoseContentsRule(const std::string& html, const std::string& url, int model,
                                       std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular);

enum class ChapterStep {
    Found,                   // text is left after every clean-up step
    BadRule,                 // the rule cannot select
    NoElement,               // the rule selects nothing
    NoTextInside,            // elements selected, but they hold no text
    EmptiedByLineRemoval,    // deleting lines ahead / behind removed every line
    EmptiedByAdvertisement,  // an advertisement expression removed everything
};

struct ChapterDiagnosis {
    ChapterStep step = ChapterStep::Found;
    std::string error;
    SelectionCounts counts;
    // Characters after each step: selected text, trimmed, lines deleted, advertisements removed.
    // (Trimming only removes blanks and blank lines, so it never empties a text that has any.)
    std::size_t rawChars = 0, trimmedChars = 0, cutChars = 0, cleanedChars = 0;
    std::size_t nonBlankLines = 0;  // of the trimmed text, before the line deletion
    int ahead = 0, behind = 0;
    std::string expression;  // EmptiedByAdvertisement: the expression that emptied it
    int model = 0;
    std::string name, attribute, value;

    std::string message() const;
};

// Said after a diagnosis of a page that holds scripts (a <script> with a source or code of its own) and
// whose rule found nothing: the text may be built by them, and 浏览器渲染 would show it. Empty otherwise.
std::string scriptedPageNote(std::string_view html);

ChapterDiagnosis diagnoseChapterRule(const std::string& html, int model, std::string_view name,
                                     std::string_view attribute, std::string_view value, int op, int ahead,
                                     int behind, std::string_view expression1, std::string_view expression2,
                                     int adRegular);

}  // namespace tomewick
