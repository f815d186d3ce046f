// A page read by a rule: tag selection, the parts' text and links, the directory's links and book
// name, and the chapter text with its clean-up.
// Controls: selection model, regular flag, trim model, lines cut ahead, lines cut behind,
// shortening length, shortening model.
// Fields: tag name, attribute name, value, page address, advertisement 1, advertisement 2, page.

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/html_tree.h"
#include "engine/tag_select.h"
#include "engine/text_cleanup.h"
#include "engine/url.h"
#include "fuzz_input.h"

using namespace tomewick;
using tomewick::fuzz::require;

namespace {

// Enough parts to reach every node operation; a page of ten thousand links adds nothing more.
constexpr std::size_t kPartsLooked = 64;

void lookAtParts(const std::vector<HtmlNode>& parts) {
    for (std::size_t i = 0; i < parts.size() && i < kPartsLooked; ++i) {
        const HtmlNode& part = parts[i];
        part.name();
        part.attributes();
        part.children();
        trimName(part.text());
        nodeTextWithBreaks(part);
        getDownSubtagContent(part);
        getUpSubtagContent(part);
        const std::string written = part.outerHtml();
        if (part.isElement()) {
            auto infos = getTagInfos(written);
            require(infos.has_value(), "an element written back reads as an element");
            require(infos->attrNames.size() == infos->attrValues.size(), "one value list per attribute");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::FuzzInput in(data, size, 7, 7);
    const int model = in.small(0, 7);
    const int regular = in.small(1, 2);
    const std::string& name = in.field(0);
    const std::string& attrs = in.field(1);
    const std::string& value = in.field(2);
    const std::string& url = in.field(3);
    const std::string& page = in.field(6);

    auto doc = HtmlDocument::parse(page);
    if (auto parts = selectTags(doc, model, name, attrs, value, regular)) {
        lookAtParts(*parts);
    }
    firstTag(doc, name, attrs, value);
    getBookName(doc, name, attrs, value);
    if (auto links = getChapterHyperlinks(doc, url, model, name, attrs, value, regular)) {
        require(links->names.size() == links->urls.size(), "one name per link");
        require(isRepeatedLinks(links->urls, links->urls), "links repeat themselves");
    }
    getTagInfos(page);

    auto text = pageTextFromHtml(page, model, name, attrs, value, in.small(2, 8), in.small(3, 6),
                                 in.small(4, 6), in.field(4), in.field(5), regular);
    if (text) {
        interceptText(*text, in.small(5, 64) - 8, in.small(6, 3), 0.5 + in.small(6, 4));
    }
    deleteHtmlTag(page);
    return 0;
}
