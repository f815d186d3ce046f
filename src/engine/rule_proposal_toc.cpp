// The contents rule found for the user: group the page's links by the list they stand in, take the
// group that reads as the chapter list, then find the simplest rule whose selection gives those links.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "engine/ascii.h"
#include "engine/directory.h"
#include "engine/proposal_support.h"
#include "engine/regex.h"
#include "engine/rule_proposal.h"
#include "engine/toc_proposal_parts.h"
#include "engine/url.h"

namespace tomewick {

namespace {

using namespace proposal;

// Lists a shorter list is compared with to find a newest-chapters block; class words and attributes
// tried per element for a rule. Each bounds work that would otherwise grow with the square of the page.
constexpr std::size_t kLongestListsCompared = 64;
constexpr std::size_t kMostWordsTried = 8;
constexpr std::size_t kMostAttributesTried = 4;

struct Link {
    const GumboNode* node;
    std::string raw;  // href as written
    std::string url;  // absolute
    std::string text;
    std::string list;         // where it stands: the path from its list down to it
    const GumboNode* anchor;  // that list
    const GumboNode* named;   // the nearest named element above it (for the reason)
};

// Links no rule should read as chapters: scripts, places on the same page, mail.
bool isNoPageLink(std::string_view link) {
    return link.empty() || link.front() == '#' || startsWithNoCase(link, "javascript:") ||
           startsWithNoCase(link, "mailto:");
}

bool isNamed(const GumboNode* node) {
    return isStableName(attributeOf(node, "id")) ||
           std::ranges::any_of(html::splitWords(attributeOf(node, "class")), isStableName);
}

// How an element above links is written in their list paths, worked out once per element: a link's
// ancestors are shared with every other link of the list.
struct ListLevel {
    bool several = false;
    bool named = false;
    std::string name;         // tag name
    std::string description;  // as describeElement, when named
};

using ListLevels = std::unordered_map<const GumboNode*, ListLevel>;

const ListLevel& listLevelOf(const GumboNode* node, ListLevels& levels) {
    auto [at, added] = levels.try_emplace(node);
    if (added) {
        std::string buffer;
        ListLevel& level = at->second;
        level.several = elementChildCount(node, 2) >= 2;
        level.named = isNamed(node);
        level.name = html::elementName(node, buffer);
        if (level.named) {
            level.description = describeElement(node);
        }
    }
    return at->second;
}

// The path from the list a link stands in down to the link. The list is the nearest named element that
// holds several elements; the two levels just above the link (li, dd, td and the like) are written by
// tag name only, so that an item marked "active" stays in its list.
void placeLink(Link& link, ListLevels& levels) {
    link.list = "a";
    link.anchor = nullptr;
    link.named = nullptr;
    const GumboNode* node = parentElement(link.node);
    for (int depth = 1; node && depth <= 8 && !html::hasName(node, "body");
         ++depth, node = parentElement(node)) {
        const ListLevel& level = listLevelOf(node, levels);
        const bool describe = level.named && (depth >= 3 || level.several);
        if (describe && !link.named) {
            link.named = node;
        }
        link.list = (describe ? level.description : level.name) + ">" + link.list;
        if (describe && level.several) {
            link.anchor = node;
            return;
        }
    }
    link.anchor = node;
}

struct Group {
    std::vector<std::size_t> links;  // indices into the page's links, document order
    std::size_t distinct = 0;
    double chapterShare = 0;
    bool latestHeading = false;
    bool dropped = false;
    double score = 0;
};

// Text of the nodes in `top` before `stop`, at most `limit` bytes.
void textBefore(const GumboNode* top, const GumboNode* stop, std::string& out, std::size_t limit) {
    std::vector<const GumboNode*> stack{top};
    while (!stack.empty() && out.size() < limit) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node == stop) {
            return;
        }
        if (html::isTextNode(node)) {
            // A long text is cut: the heading is looked for near the start.
            out += std::string_view(node->v.text.text).substr(0, limit);
            continue;
        }
        if (!html::isElementNode(node) || html::isHiddenTextElement(node)) {
            continue;
        }
        const GumboVector* children = html::childrenOf(node);
        for (unsigned i = children ? children->length : 0; i > 0; --i) {
            stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
        }
    }
}

// What is written over a list: the text in it before its first link and the element just above it
// (or above its parent, when the list is the first thing in there).
std::string headingOf(const Link& first) {
    std::string heading;
    const GumboNode* list = first.anchor;
    if (!list || html::hasName(list, "body")) {
        return heading;
    }
    textBefore(list, first.node, heading, 300);
    const GumboNode* node = list;
    for (int up = 0; up < 2 && node; ++up, node = parentElement(node)) {
        const GumboNode* parent = node->parent;
        if (!parent || !html::isElementNode(parent)) {
            break;
        }
        const GumboVector& siblings = parent->v.element.children;
        for (unsigned i = node->index_within_parent; i > 0; --i) {
            auto* sibling = static_cast<const GumboNode*>(siblings.data[i - 1]);
            if (html::isElementNode(sibling)) {
                std::string text;
                textBefore(sibling, nullptr, text, 120);
                heading += text.substr(0, 120);
                return heading;
            }
        }
    }
    return heading;
}

// One rule tried against the chapter list.
struct Candidate {
    int model = 0;
    std::string tag;
    std::string attr;
    std::string value;
    int regular = 0;
    double cost = 0;  // simpler rules first when two read the list equally well
    // How well it reads the list.
    std::size_t hits = 0;
    std::size_t extras = 0;   // links outside the list
    std::size_t repeats = 0;  // links outside the list to chapters of the list (a newest-chapters block)
    std::size_t misses = 0;
    // A repeat costs little: removing duplicates keeping the last gives the list back.
    double score() const {
        return static_cast<double>(hits) - 2.0 * static_cast<double>(extras) -
               0.25 * static_cast<double>(repeats) - static_cast<double>(misses);
    }
};

bool classHasWord(const GumboNode* node, std::string_view word) {
    return std::ranges::any_of(html::splitWords(attributeOf(node, "class")),
                               [&](std::string_view w) { return w == word; });
}

// Counts what the rule selects, the way the engine reads it, against the list's links.
void measure(Candidate& c, const std::vector<const GumboNode*>& elements,
             const std::unordered_set<const GumboNode*>& wanted,
             const std::unordered_set<std::string>& wantedUrls, const std::string& base) {
    std::optional<Regex> pattern;
    if (c.model == 4) {
        auto compiled = Regex::compile(c.value);
        if (!compiled) {
            c.misses = wanted.size();
            return;
        }
        pattern.emplace(std::move(compiled).value());
    }
    std::unordered_set<const GumboNode*> seen;
    for (const GumboNode* e : elements) {
        bool selected = false;
        switch (c.model) {
            case 0:
                selected = html::hasName(e, c.tag);
                break;
            case 3:
                selected = html::hasName(e, c.tag) && html::findAttribute(e, c.attr) &&
                           (c.attr == "class" ? classHasWord(e, c.value) : attributeOf(e, c.attr) == c.value);
                break;
            case 4:
                selected = html::findAttribute(e, "href") && pattern->search(attributeOf(e, "href"));
                break;
            default:
                break;
        }
        if (!selected) {
            continue;
        }
        const GumboNode* link = linkElementOf(e);
        if (!link) {
            continue;
        }
        if (wanted.contains(link) && seen.insert(link).second) {
            ++c.hits;
        } else if (wantedUrls.contains(getWholeURL(trimLink(attributeOf(link, "href")), base))) {
            ++c.repeats;
        } else {
            ++c.extras;
        }
    }
    c.misses = wanted.size() - c.hits;
}

// An href as a pattern: digit runs become \d+ (or stay as written when `keepConstant` and every link has
// the same digits there), the rest is literal.
struct Skeleton {
    std::vector<std::string> parts;  // literal text and digit runs, alternating from a literal
};

Skeleton skeletonOf(std::string_view text) {
    Skeleton s;
    s.parts.emplace_back();
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool inDigits = s.parts.size() % 2 == 0;
        if (digit != inDigits) {
            s.parts.emplace_back();
        }
        s.parts.back() += c;
    }
    return s;
}

std::optional<std::string> linkPattern(const std::vector<std::string_view>& hrefs, bool keepConstant,
                                       bool anchorStart) {
    if (hrefs.empty()) {
        return std::nullopt;
    }
    std::vector<Skeleton> skeletons;
    skeletons.reserve(hrefs.size());
    for (std::string_view h : hrefs) {
        skeletons.push_back(skeletonOf(h));
    }
    const Skeleton& first = skeletons.front();
    for (const Skeleton& s : skeletons) {
        if (s.parts.size() != first.parts.size()) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < s.parts.size(); i += 2) {
            if (s.parts[i] != first.parts[i]) {
                return std::nullopt;
            }
        }
    }
    if (first.parts.size() < 2) {
        return std::nullopt;  // no digits: no pattern worth proposing
    }
    std::string out = anchorStart ? "^" : "";
    for (std::size_t i = 0; i < first.parts.size(); ++i) {
        if (i % 2 == 0) {
            out += escapeForRegex(first.parts[i]);
            continue;
        }
        const bool constant =
            std::ranges::all_of(skeletons, [&](const Skeleton& s) { return s.parts[i] == first.parts[i]; });
        out += keepConstant && constant ? first.parts[i] : "\\d+";
    }
    return out + "$";
}

// The part of a link after its scheme and host: absolute, protocol-relative and root-relative links of
// one list agree there.
std::string_view pathOfLink(std::string_view href) {
    std::size_t start = 0;
    if (const std::size_t scheme = href.find("://"); scheme != std::string_view::npos && scheme < 10) {
        start = scheme + 3;
    } else if (href.starts_with("//")) {
        start = 2;
    } else {
        return href;
    }
    const std::size_t slash = href.find('/', start);
    return slash == std::string_view::npos ? std::string_view() : href.substr(slash);
}

std::string_view lastSegment(std::string_view href) {
    const std::size_t slash = href.rfind('/');
    return slash == std::string_view::npos ? href : href.substr(slash + 1);
}

std::vector<Candidate> candidatesFor(const std::vector<const GumboNode*>& targets,
                                     const std::vector<Link>& links,
                                     const std::vector<std::size_t>& members) {
    std::vector<Candidate> out;
    std::string buffer;
    // The link itself and up to three elements above it, when every link of the list has the same one.
    for (int level = 0; level <= 3; ++level) {
        std::vector<const GumboNode*> items;
        for (const GumboNode* link : targets) {
            const GumboNode* item = link;
            for (int i = 0; i < level && item; ++i) {
                item = parentElement(item);
            }
            if (!item) {
                break;
            }
            items.push_back(item);
        }
        if (items.size() != targets.size()) {
            break;
        }
        const std::string tag(html::elementName(items.front(), buffer));
        if (std::ranges::any_of(items, [&](const GumboNode* n) { return !html::hasName(n, tag); })) {
            break;
        }
        if (tag == "body" || tag == "html") {
            break;
        }
        out.push_back({0, tag, "", "", 0, tag == "a" ? 6.0 : 1.0 + level * 0.1});
        std::size_t wordsTried = 0;
        for (std::string_view word : html::splitWords(attributeOf(items.front(), "class"))) {
            if (!isStableName(word) || wordsTried++ >= kMostWordsTried) {
                continue;
            }
            if (std::ranges::all_of(items, [&](const GumboNode* n) { return classHasWord(n, word); })) {
                out.push_back({3, tag, "class", std::string(word), 0, 2.0 + level * 0.1});
            }
        }
        const GumboVector& attrs = items.front()->v.element.attributes;
        std::size_t attributesTried = 0;
        for (unsigned i = 0; i < attrs.length && attributesTried < kMostAttributesTried; ++i) {
            auto* attr = static_cast<const GumboAttribute*>(attrs.data[i]);
            const std::string_view name = attr->name;
            if (name == "class" || name == "href" || name == "title" || name == "onclick" ||
                name == "style") {
                continue;
            }
            const std::string_view value = attr->value;
            attributesTried += value.empty() ? 0 : 1;
            if (!value.empty() && std::ranges::all_of(items, [&](const GumboNode* n) {
                    return attributeOf(n, name) == value;
                })) {
                out.push_back({3, tag, std::string(name), std::string(value), 0, 2.5 + level * 0.1});
            }
        }
    }
    // Link patterns: the links as written, their paths, their last parts.
    std::vector<std::string_view> raw, paths, lasts;
    for (std::size_t i : members) {
        raw.push_back(links[i].raw);
        paths.push_back(pathOfLink(links[i].raw));
        lasts.push_back(lastSegment(links[i].raw));
    }
    auto addPattern = [&](std::optional<std::string> pattern, double cost) {
        if (pattern && std::ranges::none_of(
                           out, [&](const Candidate& c) { return c.model == 4 && c.value == *pattern; })) {
            out.push_back({4, "", "", *pattern, 1, cost});
        }
    };
    addPattern(linkPattern(raw, false, true), 3.0);
    addPattern(linkPattern(raw, true, true), 3.2);
    addPattern(linkPattern(paths, false, false), 3.4);
    addPattern(linkPattern(paths, true, false), 3.5);
    addPattern(linkPattern(lasts, false, false), 3.6);
    addPattern(linkPattern(lasts, true, false), 3.7);
    return out;
}

// Leading links that stand again further down: a newest-chapters block the rule reads with the list.
int repeatedAtStart(const std::vector<std::string>& urls) {
    std::unordered_map<std::string, std::size_t> last;
    for (std::size_t k = 0; k < urls.size(); ++k) {
        last[urls[k]] = k;
    }
    std::size_t k = 0;
    while (k < urls.size() / 2 && last[urls[k]] > k) {
        ++k;
    }
    // A block worth the name; a stray repeat at the top is left alone.
    return k >= 3 ? static_cast<int>(k) : 0;
}

bool isNewestFirst(const std::vector<Link>& links, const std::vector<std::size_t>& members,
                   std::size_t from) {
    int down = 0, up = 0;
    long long previous = -1;
    for (std::size_t k = from; k < members.size(); ++k) {
        const long long n = chapterNumberOf(links[members[k]].text);
        if (n < 0) {
            continue;
        }
        if (previous >= 0) {
            (n < previous ? down : up) += n == previous ? 0 : 1;
        }
        previous = n;
    }
    return down >= 3 && down > 2 * up;
}

void addRule(RuleProposal& p, std::string key, std::string value) {
    p.rules.emplace_back(std::move(key), std::move(value));
}

std::string describeRule(const Candidate& c) {
    switch (c.model) {
        case 0:
            return "标签 " + c.tag;
        case 3:
            return c.tag + " " + c.attr + "=" + c.value;
        default:
            return "链接 " + c.value;
    }
}

using Document = std::shared_ptr<const HtmlDocument>;

// The page's links to other pages, each placed in its list.
struct FoundLinks {
    std::vector<Link> links;
    std::size_t scriptLinks = 0;  // javascript: links left out
};

FoundLinks collectLinks(const Document& doc, const std::vector<const GumboNode*>& elements,
                        const std::string& linkBase) {
    FoundLinks found;
    ListLevels levels;
    for (const GumboNode* e : elements) {
        if (!html::hasName(e, "a") || !html::findAttribute(e, "href")) {
            continue;
        }
        const std::string raw = trimLink(attributeOf(e, "href"));
        if (isNoPageLink(raw)) {
            found.scriptLinks += startsWithNoCase(raw, "javascript:") ? 1 : 0;
            continue;
        }
        Link link{e,       raw,    getWholeURL(raw, linkBase), cleanText(HtmlNode{doc, e}.text()), "",
                  nullptr, nullptr};
        placeLink(link, levels);
        found.links.push_back(std::move(link));
    }
    return found;
}

// The links grouped by their list, each group measured: how many distinct links, how many read as
// chapter titles, whether it stands under a "最新" heading.
std::vector<Group*> measureGroups(std::map<std::string, Group>& groups, const std::vector<Link>& links) {
    for (std::size_t i = 0; i < links.size(); ++i) {
        groups[links[i].list].links.push_back(i);
    }
    std::vector<Group*> ranked;
    for (auto& [key, g] : groups) {
        std::unordered_set<std::string> urls;
        std::size_t chapters = 0;
        for (std::size_t i : g.links) {
            urls.insert(links[i].url);
            chapters += looksLikeChapterTitle(links[i].text) ? 1 : 0;
        }
        g.distinct = urls.size();
        g.chapterShare = static_cast<double>(chapters) / static_cast<double>(g.links.size());
        g.latestHeading = headingOf(links[g.links.front()]).find("最新") != std::string::npos;
        ranked.push_back(&g);
    }
    return ranked;
}

// A list whose chapters nearly all stand in a longer list is its newest-chapters block: dropped. Gives
// the length of the longest such block that read as chapters.
std::size_t dropNewestBlocks(const std::vector<Group*>& ranked, const std::vector<Link>& links) {
    std::unordered_map<const Group*, std::unordered_set<std::string>> urlsOf;
    for (const Group* g : ranked) {
        for (std::size_t i : g->links) {
            urlsOf[g].insert(links[i].url);
        }
    }
    // Only the longest lists can hold another one's chapters: each list is compared with those.
    std::vector<const Group*> longest(ranked.begin(), ranked.end());
    std::ranges::stable_sort(longest, std::greater<>(), &Group::distinct);
    longest.resize(std::min(longest.size(), kLongestListsCompared));
    std::size_t skippedLatest = 0;
    for (Group* g : ranked) {
        for (const Group* other : longest) {
            if (other == g || other->distinct <= g->distinct) {
                continue;
            }
            const auto& theirs = urlsOf[other];
            const std::size_t shared = static_cast<std::size_t>(
                std::ranges::count_if(urlsOf[g], [&](const std::string& u) { return theirs.contains(u); }));
            if (shared * 5 >= g->distinct * 4) {
                g->dropped = true;
                if (g->chapterShare >= 0.5 && g->links.size() >= 3) {
                    skippedLatest = std::max(skippedLatest, g->links.size());
                }
                break;
            }
        }
    }
    return skippedLatest;
}

// The list that reads most as the chapter list; a "最新" list counts less when another list of
// chapters stands beside it. `skippedLatest` grows by what was passed over that way.
Group* chooseChapterList(const std::vector<Group*>& ranked, std::size_t& skippedLatest) {
    const bool severalChapterLists = std::ranges::count_if(ranked, [](const Group* g) {
                                         return !g->dropped && g->chapterShare >= 0.5 && g->distinct >= 5;
                                     }) >= 2;
    Group* best = nullptr;
    for (Group* g : ranked) {
        if (g->dropped) {
            continue;
        }
        g->score = static_cast<double>(g->distinct) * (0.2 + g->chapterShare);
        if (g->latestHeading && severalChapterLists) {
            g->score *= 0.3;
            skippedLatest = std::max(skippedLatest, g->links.size());
        }
        if (!best || g->score > best->score) {
            best = g;
        }
    }
    if (best && best->latestHeading && severalChapterLists) {
        skippedLatest = 0;  // the block itself was the only list that reads as chapters
    }
    return best;
}

// The simplest rule that reads the list best, or nothing when none selects it at all.
std::optional<Candidate> chooseRule(const Group& list, const std::vector<Link>& links,
                                    const std::vector<const GumboNode*>& elements,
                                    const std::string& linkBase) {
    std::vector<const GumboNode*> targets;
    std::unordered_set<const GumboNode*> wanted;
    std::unordered_set<std::string> wantedUrls;
    for (std::size_t i : list.links) {
        targets.push_back(links[i].node);
        wanted.insert(links[i].node);
        wantedUrls.insert(links[i].url);
    }
    std::vector<Candidate> candidates = candidatesFor(targets, links, list.links);
    // Simplest first; a rule that reads the list exactly ends the search.
    std::ranges::stable_sort(candidates, {}, &Candidate::cost);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Candidate& c = candidates[i];
        measure(c, elements, wanted, wantedUrls, linkBase);
        if (c.hits == wanted.size() && c.extras == 0 && c.repeats == 0) {
            candidates.resize(i + 1);
            break;
        }
    }
    const auto chosen = std::ranges::max_element(candidates, [](const Candidate& a, const Candidate& b) {
        return a.score() != b.score() ? a.score() < b.score() : a.cost > b.cost;
    });
    if (chosen == candidates.end() || chosen->hits == 0 || chosen->score() <= 0.0) {
        return std::nullopt;
    }
    return *chosen;
}

void addRuleFields(RuleProposal& proposal, const Candidate& rule, const BookNameProposal& book,
                   const TocPagingProposal& paging) {
    addRule(proposal, "DirModel", std::to_string(rule.model));
    addRule(proposal, "DirTagName", rule.tag);
    addRule(proposal, "DirAttrName", rule.attr);
    addRule(proposal, "DirAttrValue", rule.value);
    addRule(proposal, "DirRegular", std::to_string(rule.regular));
    addRule(proposal, "BookNameTag", book.tag);
    addRule(proposal, "BookNameAttr", book.attr);
    addRule(proposal, "BookNameValue", book.value);
    addRule(proposal, "DirPage", std::to_string(paging.page));
    addRule(proposal, "DirPageModel", std::to_string(paging.model));
    addRule(proposal, "DirPageUrl", paging.part);
}

// Where the list stands: its named element, and how many dl or ul it is split over (one per volume).
std::string whereTheListStands(const Group& list, const std::vector<Link>& links) {
    const Link& first = links[list.links.front()];
    std::unordered_set<const GumboNode*> lists;
    std::string listTag;
    for (std::size_t i : list.links) {
        const GumboNode* item = parentElement(links[i].node);
        if (item && (html::hasName(item, "dd") || html::hasName(item, "li")) && parentElement(item)) {
            lists.insert(parentElement(item));
            std::string buffer;
            listTag = html::elementName(parentElement(item), buffer);
        }
    }
    const GumboNode* where = first.named ? first.named : first.anchor;
    std::string text = "在 " + (where ? describeElement(where) : std::string("页面")) + " 中";
    if (lists.size() > 1) {
        text += "的 " + numberText(lists.size()) + " 个 " + listTag + " 列表里";
    }
    return text;
}

// What the user should know about the rule's reading: blocks skipped or read twice, links outside or
// left out, the order of the list.
std::string caveatsOf(const Candidate& rule, int repeatedAtStartCount, std::size_t skippedLatest,
                      std::size_t scriptLinks, bool newestFirst) {
    std::string text;
    if (skippedLatest > 0) {
        text += "，已跳过“最新章节”区的 " + numberText(skippedLatest) + " 个";
    }
    if (repeatedAtStartCount > 0) {
        text += "；开头 " + std::to_string(repeatedAtStartCount) +
                " 个是与后文重复的“最新章节”，规则分不开，生成任务时请“删除重复（保留后面）”";
    }
    if (rule.repeats > 0 && repeatedAtStartCount == 0) {
        text += "；另读入 " + numberText(rule.repeats) +
                " 个与列表重复的链接，生成任务时请“删除重复（保留后面）”";
    }
    if (rule.extras > 0) {
        text += "；另选中 " + numberText(rule.extras) + " 个列表外的链接";
    }
    if (rule.misses > 0) {
        text += "；列表中有 " + numberText(rule.misses) + " 个链接未被选中";
    }
    if (scriptLinks > 0 && rule.model == 4) {
        text += "；javascript 链接不计";
    }
    if (newestFirst) {
        text += "；目录按从新到旧排列";
    }
    return text;
}

}  // namespace

RuleProposal proposeTocRules(const std::string& html, const std::string& url, const std::string& base) {
    const std::string& linkBase = base.empty() ? url : base;
    RuleProposal proposal;
    auto doc = HtmlDocument::parse(html);
    const std::vector<const GumboNode*> elements = elementsInOrder(*doc);
    const FoundLinks found = collectLinks(doc, elements, linkBase);
    const std::vector<Link>& links = found.links;

    std::map<std::string, Group> groups;
    const std::vector<Group*> ranked = measureGroups(groups, links);
    std::size_t skippedLatest = dropNewestBlocks(ranked, links);
    const Group* best = chooseChapterList(ranked, skippedLatest);
    if (!best || best->distinct < 2) {
        proposal.reason = "页面中没有成组的章节链接，无法推荐目录规则。";
        return proposal;
    }
    const std::optional<Candidate> chosen = chooseRule(*best, links, elements, linkBase);
    if (!chosen) {
        proposal.reason = "找到了章节列表，但没有一条规则能只选中它。";
        return proposal;
    }
    const Candidate& rule = *chosen;
    auto read =
        getChapterHyperlinks(doc, linkBase, rule.model, rule.tag, rule.attr, rule.value, rule.regular);
    if (!read || read->urls.empty()) {
        proposal.reason = "推荐的规则未能读出章节链接。";
        return proposal;
    }

    const BookNameProposal book = proposeBookName(doc, elements);
    const TocPagingProposal paging = proposeTocPaging(doc, elements, url, linkBase);
    addRuleFields(proposal, rule, book, paging);
    const BookInfoProposal info = proposeBookInfoRules(doc, elements, linkBase);
    // Only the parts a rule needs; the meta tags need none.
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        if (std::string value = getBookRule(info.rules, key.key); !value.empty()) {
            addRule(proposal, std::string(key.key), std::move(value));
        }
    }
    proposal.repeatedAtStart = repeatedAtStart(read->urls);
    const bool newestFirst =
        isNewestFirst(links, best->links, static_cast<std::size_t>(proposal.repeatedAtStart));
    proposal.reason =
        whereTheListStands(*best, links) + "找到 " + numberText(read->urls.size()) +
        " 个同一格式的链接（规则：" + describeRule(rule) + "）" +
        caveatsOf(rule, proposal.repeatedAtStart, skippedLatest, found.scriptLinks, newestFirst) + "；" +
        book.reason + "；" + paging.reason + (info.reason.empty() ? "" : "；" + info.reason) + "。";
    return proposal;
}

}  // namespace tomewick
