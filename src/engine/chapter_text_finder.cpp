// Where a chapter page keeps its text, and how it links to the next page of the same chapter.

#include <algorithm>
#include <unordered_map>

#include "engine/chapter_proposal_parts.h"
#include "engine/directory.h"
#include "engine/page_urls.h"
#include "engine/proposal_support.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick::proposal {

namespace {

// Less than this is no chapter text.
constexpr std::size_t kLeastText = 30;

bool isInline(const GumboNode* node) {
    for (std::string_view tag : {"p", "span", "font", "b", "strong", "i", "em", "u"}) {
        if (html::hasName(node, tag)) {
            return true;
        }
    }
    return false;
}

// Comment boxes and reader reviews hold paragraphs of text too; they are never the chapter.
bool isCommentBox(const GumboNode* node) {
    std::string names(attributeOf(node, "id"));
    names += ' ';
    names += attributeOf(node, "class");
    for (std::string_view word : {"comment", "review", "reply", "pinglun"}) {
        if (names.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

const GumboNode* findTextElement(const std::shared_ptr<const HtmlDocument>& doc,
                                 const std::vector<const GumboNode*>& elements) {
    // The visible length of every element's text, from the last element up: each node is counted once,
    // however deep the page nests (asking each element for its text would walk its subtree again).
    std::unordered_map<const GumboNode*, std::size_t> visible;
    visible.reserve(elements.size());
    auto textLength = [&](const GumboNode* node) -> std::size_t {
        if (html::isTextNode(node)) {
            return node->type == GUMBO_NODE_COMMENT ? 0 : visibleLength(node->v.text.text);
        }
        if (!html::isElementNode(node) || html::isHiddenTextElement(node)) {
            return 0;
        }
        const auto found = visible.find(node);
        return found != visible.end() ? found->second : visibleLength(HtmlNode{doc, node}.text());
    };
    for (auto e = elements.rbegin(); e != elements.rend(); ++e) {
        std::size_t length = 0;
        if (const GumboVector* children = html::childrenOf(*e)) {
            for (unsigned i = 0; i < children->length; ++i) {
                length += textLength(static_cast<const GumboNode*>(children->data[i]));
            }
        }
        visible.emplace(*e, length);
    }

    const GumboNode* best = nullptr;
    double bestScore = 0;
    for (const GumboNode* e : elements) {
        if (html::isHiddenTextElement(e) || html::hasName(e, "a") || html::hasName(e, "head") ||
            html::hasName(e, "title") || html::hasName(e, "textarea") || html::hasName(e, "select")) {
            continue;
        }
        const GumboVector* children = html::childrenOf(e);
        if (!children) {
            continue;
        }
        std::size_t own = 0, linked = 0, breaks = 0;
        for (unsigned i = 0; i < children->length; ++i) {
            auto* child = static_cast<const GumboNode*>(children->data[i]);
            if (html::isTextNode(child) && child->type != GUMBO_NODE_COMMENT) {
                own += visibleLength(child->v.text.text);
            } else if (html::hasName(child, "br")) {
                ++breaks;
            } else if (html::hasName(child, "a")) {
                linked += textLength(child);
            } else if (isInline(child)) {
                own += textLength(child);
                breaks += html::hasName(child, "p") ? 1 : 0;
            }
        }
        if (own < kLeastText) {
            continue;
        }
        // Running text has line breaks; a caption or a single long title does not.
        double score = static_cast<double>(own) - 3.0 * static_cast<double>(linked);
        score *= breaks > 0 ? 1.0 : 0.5;
        if (isCommentBox(e)) {
            score *= 0.2;
        }
        if (score > bestScore) {
            bestScore = score;
            best = e;
        }
    }
    return best;
}

std::optional<ChapterPaging> chapterPagingFor(const std::string& url, const std::string& next) {
    if (next.empty() || next == url) {
        return std::nullopt;
    }
    // The chapter's own number counted up is the next chapter, not its next page; a page number
    // counted up is small.
    const auto [begin, end] = lastDigitRun(url).value_or(std::pair<std::size_t, std::size_t>{0, 0});
    if (begin < end && end - begin <= 2 && std::stoi(url.substr(begin, end - begin)) <= 20 &&
        getChapterPageUrl(url, 2, 1, "") == next) {
        return ChapterPaging{1, "_2"};
    }
    // A part put before the extension (or at the end).
    std::size_t cut = url.size();
    if (const std::size_t dot = url.rfind('.'); dot != std::string::npos && dot > url.rfind('/')) {
        const bool extension =
            std::all_of(url.begin() + static_cast<std::ptrdiff_t>(dot) + 1, url.end(),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
        if (extension) {
            cut = dot;
        }
    }
    const std::string_view head = std::string_view(url).substr(0, cut);
    const std::string_view tail = std::string_view(url).substr(cut);
    if (next.size() <= url.size() || !next.starts_with(head) || !next.ends_with(tail)) {
        return std::nullopt;
    }
    const std::string part = next.substr(cut, next.size() - url.size());
    if (std::ranges::none_of(part, isAsciiDigit) || part.find('/') != std::string::npos) {
        return std::nullopt;
    }
    if (getChapterPageUrl(url, 2, 0, part) != next) {
        return std::nullopt;
    }
    return ChapterPaging{0, part};
}

std::string nextPageLink(const std::shared_ptr<const HtmlDocument>& doc,
                         const std::vector<const GumboNode*>& elements, const std::string& url) {
    for (const GumboNode* e : elements) {
        if (!html::hasName(e, "a")) {
            continue;
        }
        const std::string raw = trimLink(attributeOf(e, "href"));
        if (raw.empty() || raw.front() == '#' || raw.starts_with("javascript:")) {
            continue;
        }
        if (isNextPageText(cleanText(HtmlNode{doc, e}.text()))) {
            return getWholeURL(raw, url);
        }
    }
    return {};
}

std::string siteNameOf(const std::shared_ptr<const HtmlDocument>& doc,
                       const std::vector<const GumboNode*>& elements) {
    for (const GumboNode* e : elements) {
        if (!html::hasName(e, "title")) {
            continue;
        }
        const std::string title = cleanText(HtmlNode{doc, e}.text());
        std::size_t cut = std::string::npos;
        for (std::string_view mark : {"_", "-", "|", "－", "——"}) {
            const std::size_t at = title.rfind(mark);
            if (at != std::string::npos && (cut == std::string::npos || at + mark.size() > cut)) {
                cut = at + mark.size();
            }
        }
        if (cut == std::string::npos) {
            return {};
        }
        std::string name = trimName(std::string_view(title).substr(cut));
        const std::size_t length = countCodePoints(name);
        return length >= 2 && length <= 12 ? name : std::string();
    }
    return {};
}

}  // namespace tomewick::proposal
