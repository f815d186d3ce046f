#include "engine/book_status.h"

#include <array>
#include <string>
#include <vector>

#include "engine/ascii.h"
#include "engine/directory.h"
#include "engine/html_tree.h"

namespace tomewick {

namespace {

using namespace std::string_view_literals;

// Looked for inside the value, ongoing words first: "未完结" holds "完结".
constexpr std::array kOngoingWords = {"连载"sv, "連載"sv, "更新中"sv, "未完"sv, "ongoing"sv, "serial"sv};
constexpr std::array kFinishedWords = {"完结"sv, "完結"sv,      "完本"sv,     "全本"sv,    "完成"sv,
                                       "结束"sv, "completed"sv, "complete"sv, "finished"sv};

bool contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

bool isStatusMeta(const GumboNode* node) {
    if (!html::hasName(node, "meta")) {
        return false;
    }
    for (std::string_view key : {"property"sv, "name"sv}) {
        if (const GumboAttribute* a = html::findAttribute(node, key);
            a != nullptr && lowerAscii(trimName(a->value)) == "og:novel:status") {
            return true;
        }
    }
    return false;
}

}  // namespace

BookStatus bookStatusFromText(std::string_view text) {
    const std::string value = lowerAscii(trimName(text));
    if (value.empty()) {
        return BookStatus::Unknown;
    }
    for (std::string_view word : kOngoingWords) {
        if (contains(value, word)) {
            return BookStatus::Ongoing;
        }
    }
    for (std::string_view word : kFinishedWords) {
        if (contains(value, word)) {
            return BookStatus::Finished;
        }
    }
    return BookStatus::Unknown;
}

BookStatus readBookStatus(const HtmlDocument& doc) {
    // Depth first without recursion: a deep page cannot overflow the stack.
    std::vector<const GumboNode*> stack{doc.root()};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr) {
            continue;
        }
        if (isStatusMeta(node)) {
            const GumboAttribute* content = html::findAttribute(node, "content");
            return content != nullptr ? bookStatusFromText(content->value) : BookStatus::Unknown;
        }
        if (const GumboVector* children = html::childrenOf(node)) {
            for (unsigned i = children->length; i > 0; --i) {
                stack.push_back(static_cast<const GumboNode*>(children->data[i - 1]));
            }
        }
    }
    return BookStatus::Unknown;
}

}  // namespace tomewick
