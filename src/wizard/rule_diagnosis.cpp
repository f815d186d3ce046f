#include "wizard/rule_diagnosis.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "engine/ascii.h"
#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/html_tree.h"
#include "engine/tag_select.h"
#include "engine/text_cleanup.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

using Doc = std::shared_ptr<const HtmlDocument>;

int normalModel(int model) {
    return model < 0 || model > 4 ? 5 : model;
}

std::size_t countOf(const Result<std::vector<HtmlNode>>& nodes) {
    return nodes ? nodes->size() : 0;
}

// The counts of the rule's narrower steps, each by the engine's own selection.
SelectionCounts narrowingCounts(const Doc& doc, int model, std::string_view name,
                                std::string_view attribute) {
    SelectionCounts c;
    if (model == 0 || model == 3) {
        c.named = countOf(selectTags(doc, 0, name));
    }
    if (model == 1 || model == 2) {
        c.withAttribute = countOf(selectTags(doc, 1, "", attribute));
    }
    if (model == 3) {
        if (auto named = selectTags(doc, 0, name)) {
            c.withAttribute =
                static_cast<std::size_t>(std::count_if(named->begin(), named->end(), [&](const HtmlNode& n) {
                    return n.attribute(attribute).has_value();
                }));
        }
    }
    if (model == 4) {
        c.withAttribute = countOf(selectTags(doc, 1, "", "href"));
    }
    return c;
}

std::size_t countLinksBelow(const HtmlNode& node) {
    std::size_t links = 0;
    for (const HtmlNode& child : node.children()) {
        if (!child.isElement()) {
            continue;
        }
        if (child.name() == "a" && child.attribute("href")) {
            ++links;
        }
        links += countLinksBelow(child);
    }
    return links;
}

std::string num(std::size_t n) {
    return std::to_string(n);
}

std::string valueMatch(const std::string& value, int regular) {
    return regular ? "符合“@1" + value + "@1”" : "是“@1" + value + "@1”";
}

// Why the rule selects nothing, at the first step that found nothing.
std::string noElementMessage(int model, const SelectionCounts& c, const std::string& name,
                             const std::string& attribute, const std::string& value, int regular) {
    const std::string tag = "@1<" + name + ">@1";
    const std::string attr = "@1" + attribute + "@1";
    switch (model) {
        case 0:
            return "页面中没有" + tag + "标签。";
        case 1:
            return "页面中没有带" + attr + "属性的标签。";
        case 2:
            if (c.withAttribute == 0) {
                return "页面中没有带" + attr + "属性的标签。";
            }
            return "有@2" + num(c.withAttribute) + "@2个标签带" + attr + "属性，但没有一个的值" +
                   valueMatch(value, regular) + "。";
        case 3:
            if (c.named == 0) {
                return "页面中没有" + tag + "标签。";
            }
            if (c.withAttribute == 0) {
                return "找到@2" + num(c.named) + "@2个" + tag + "标签，但都没有" + attr + "属性。";
            }
            return "找到@2" + num(c.withAttribute) + "@2个带" + attr + "属性的" + tag +
                   "标签，但没有一个的值" + valueMatch(value, regular) + "。";
        case 4:
            if (c.withAttribute == 0) {
                return "页面中没有任何链接（@1href@1）。";
            }
            return "页面中有@2" + num(c.withAttribute) + "@2个链接，但没有一个的地址" +
                   valueMatch(value, regular) + "。";
        default:
            return "页面中没有一段文字" + valueMatch(value, regular) + "。";
    }
}

// A scheme other than http(s) in front ("javascript:", "mailto:"), or only a fragment of this page.
bool isScriptOrEmptyLink(std::string_view link) {
    if (link.starts_with('#')) {
        return true;
    }
    if (startsWithNoCase(link, "http:") || startsWithNoCase(link, "https:")) {
        return false;
    }
    const std::size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    const std::string_view scheme = link.substr(0, colon);
    return std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

bool isBlank(std::string_view text) {
    return trimName(text).empty();
}

std::size_t nonBlankLineCount(std::string_view text) {
    std::size_t count = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (!isBlank(text.substr(start, end - start))) {
            ++count;
        }
        start = end + 1;
    }
    return count;
}

}  // namespace

ContentsDiagnosis diagnoseContentsRule(const std::string& html, const std::string& url, int model,
                                       std::string_view name, std::string_view attribute,
                                       std::string_view value, int regular) {
    ContentsDiagnosis d;
    d.model = normalModel(model);
    d.name = name;
    d.attribute = attribute;
    d.value = value;
    d.regular = regular;
    const Doc doc = HtmlDocument::parse(html);
    auto selected = selectTags(doc, d.model, name, attribute, value, regular);
    if (!selected) {
        d.step = ContentsStep::BadRule;
        d.error = selected.error();
        return d;
    }
    d.counts = narrowingCounts(doc, d.model, name, attribute);
    d.counts.selected = selected->size();
    if (selected->empty()) {
        d.step = ContentsStep::NoElement;
        return d;
    }
    const std::string host = lowerAscii(getDomainFromeUrl(url, 0));
    for (const HtmlNode& part : *selected) {
        const std::string link = chapterLinkOf(part);
        if (link.empty()) {
            continue;
        }
        ++d.links;
        if (isScriptOrEmptyLink(link)) {
            ++d.script;
        } else if (lowerAscii(getDomainFromeUrl(getWholeURL(link, url), 0)) != host) {
            ++d.otherHost;
        } else {
            ++d.usable;
        }
    }
    if (d.links == 0) {
        d.step = ContentsStep::NoLinkInside;
        for (const HtmlNode& part : *selected) {
            d.linksBelow += countLinksBelow(part);
        }
    } else if (d.usable == 0) {
        d.step = ContentsStep::AllFiltered;
    }
    return d;
}

std::string ContentsDiagnosis::message() const {
    switch (step) {
        case ContentsStep::BadRule:
            return "规则无法使用：" + error;
        case ContentsStep::NoElement:
            return noElementMessage(model, counts, name, attribute, value, regular);
        case ContentsStep::NoLinkInside:
            if (linksBelow > 0) {
                return "规则选中了@2" + num(counts.selected) + "@2个标签，里面共有@2" + num(linksBelow) +
                       "@2个链接，但每个选中的标签只读它自己的一个链接，选中整个列表的外框读不出章节：请改选"
                       "每条链接所在的标签（如@2a@2、@2dd@2、@2li@2）。";
            }
            return "规则选中了@2" + num(counts.selected) +
                   "@2个标签，但其中及其上级都没有链接，请改选链接所在的标签（如@2a@2、@2dd@2、@2li@2）。";
        case ContentsStep::AllFiltered:
            return "找到@2" + num(links) + "@2个链接，但都不是本站章节：@1" + num(otherHost) +
                   "@1个指向其他网站，@1" + num(script) + "@1个是脚本或空链接（如javascript:、#）。";
        case ContentsStep::Found:
            break;
    }
    std::string text =
        "规则选中了@2" + num(counts.selected) + "@2个标签，得到@2" + num(usable) + "@2个本站链接";
    if (otherHost + script > 0) {
        text += "（另有" + num(otherHost + script) + "个指向其他网站或为脚本链接）";
    }
    return text + "。";
}

std::string scriptedPageNote(std::string_view html) {
    std::size_t scripts = 0;
    for (std::size_t at = html.find("<script"); at != std::string_view::npos;
         at = html.find("<script", at + 7)) {
        const auto close = html.find('>', at);
        if (close == std::string_view::npos) {
            break;
        }
        const std::string_view tag = html.substr(at, close - at);
        // A script with a source of its own, or with code longer than an advertisement call.
        const auto end = html.find("</script", close);
        const std::size_t code = end == std::string_view::npos ? 0 : end - close - 1;
        if (tag.find("src=") != std::string_view::npos || code > 80) {
            ++scripts;
        }
    }
    if (scripts == 0) {
        return {};
    }
    return "页面含有@2" + std::to_string(scripts) +
           "@2段脚本，正文可能由脚本生成：可在【请求设置】中选择“@1浏览器渲染@1”后再测试。";
}

ChapterDiagnosis diagnoseChapterRule(const std::string& html, int model, std::string_view name,
                                     std::string_view attribute, std::string_view value, int op, int ahead,
                                     int behind, std::string_view expression1, std::string_view expression2,
                                     int adRegular) {
    ChapterDiagnosis d;
    d.model = normalModel(model);
    d.name = name;
    d.attribute = attribute;
    d.value = value;
    d.ahead = ahead;
    d.behind = behind;
    const Doc doc = HtmlDocument::parse(html);
    // The chapter rule's value is always plain text, as in capture.
    auto selected = selectTags(doc, d.model, name, attribute, value, 0);
    if (!selected) {
        d.step = ChapterStep::BadRule;
        d.error = selected.error();
        return d;
    }
    d.counts = narrowingCounts(doc, d.model, name, attribute);
    d.counts.selected = selected->size();
    if (selected->empty()) {
        d.step = ChapterStep::NoElement;
        return d;
    }
    // The text before any setting, then each of the engine's clean-up steps in its order.
    auto raw = pageTextFromHtml(html, d.model, name, attribute, value, -1, 0, 0, "", "", adRegular);
    const std::string text = raw.valueOr(std::string());
    const std::string trimmed = textTrimTool(text, op);
    const std::string cut = deleteBothEndsLine(trimmed, ahead, behind);
    const std::string cleaned = cleanTextAdvertisement(cut, expression1, expression2, adRegular);
    d.rawChars = countCodePoints(text);
    d.trimmedChars = countCodePoints(trimmed);
    d.cutChars = countCodePoints(cut);
    d.cleanedChars = countCodePoints(cleaned);
    d.nonBlankLines = nonBlankLineCount(trimmed);
    if (isBlank(text)) {
        d.step = ChapterStep::NoTextInside;
    } else if (isBlank(cut)) {
        d.step = ChapterStep::EmptiedByLineRemoval;
    } else if (isBlank(cleaned)) {
        d.step = ChapterStep::EmptiedByAdvertisement;
        const bool firstAlone = isBlank(cleanTextAdvertisement(cut, expression1, "", adRegular));
        d.expression = std::string(firstAlone ? expression1 : expression2);
    }
    return d;
}

std::string ChapterDiagnosis::message() const {
    switch (step) {
        case ChapterStep::BadRule:
            return "规则无法使用：" + error;
        case ChapterStep::NoElement:
            return noElementMessage(model, counts, name, attribute, value, 0);
        case ChapterStep::NoTextInside:
            return "规则选中了@2" + num(counts.selected) + "@2个标签，但其中没有文字，请改选正文所在的标签。";
        case ChapterStep::EmptiedByLineRemoval:
            return "正文共@2" + num(nonBlankLines) + "@2行非空文字，@1删除前面" + std::to_string(ahead) +
                   "行、末尾" + std::to_string(behind) + "行@1后为空，请减少删除的行数。";
        case ChapterStep::EmptiedByAdvertisement:
            return "正文共@2" + num(cutChars) + "@2个字符，被清除广告的表达式“@1" + expression +
                   "@1”全部清除，请修改该表达式。";
        case ChapterStep::Found:
            break;
    }
    return "规则选中了@2" + num(counts.selected) + "@2个标签，处理后得到@2" + num(cleanedChars) +
           "@2个字符。";
}

}  // namespace tomewick
