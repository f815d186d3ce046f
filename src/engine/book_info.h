#pragma once

// What a contents page says about its book beside the chapter list: the author, the description, the
// cover image and the category, from the og:novel meta tags many novel sites carry, or by three
// optional rules (tag, attribute, value, as the book-name rule) where a site has no such tags.

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace tomewick {

class HtmlDocument;

// One element chosen as the book-name rule chooses it: the first element by whichever values are given.
struct InfoRule {
    std::string tag;
    std::string attr;
    std::string value;

    bool empty() const { return tag.empty() && attr.empty(); }
    bool operator==(const InfoRule&) const = default;
};

struct BookInfoRules {
    InfoRule author;
    InfoRule description;
    InfoRule cover;  // an img, or an element holding one (its first img is taken)

    bool empty() const { return author.empty() && description.empty() && cover.empty(); }
    bool operator==(const BookInfoRules&) const = default;
};

// The nine rule keys of the three rules, as presets, exchange files and proposals name them.
struct BookRuleKey {
    std::string_view key;
    std::string_view label;  // the entry's name in rule exchange files
    InfoRule BookInfoRules::*rule;
    std::string InfoRule::*part;
};
extern const std::array<BookRuleKey, 9> STRS_BOOK_RULE_KEYS;

// nullptr when `key` is none of the nine.
const BookRuleKey* findBookRuleKey(std::string_view key);
// Empty for an unknown key.
std::string getBookRule(const BookInfoRules& rules, std::string_view key);
// False, changing nothing, for an unknown key.
bool setBookRule(BookInfoRules& rules, std::string_view key, std::string value);

// Room is left for more of the page's tags (the status of a serial) beside these.
struct BookInfo {
    std::string author;
    std::string description;
    std::string cover;  // absolute address of the cover image
    std::string category;
    std::string bookName;  // og:novel:book_name; not stored, the task keeps its own name

    bool empty() const { return author.empty() && description.empty() && cover.empty() && category.empty(); }
    bool operator==(const BookInfo&) const = default;
};

// Descriptions longer than this (in bytes) are cut at a character boundary.
inline constexpr std::size_t INT_MAX_DESCRIPTION_BYTES = 8000;

// The page's og: meta tags (property or name), the cover made absolute against `pageUrl`.
BookInfo readBookMeta(const std::shared_ptr<const HtmlDocument>& doc, const std::string& pageUrl);

// The meta tags, each value a rule finds taking the place of the tag's (the user wrote the rule).
BookInfo readBookInfo(const std::shared_ptr<const HtmlDocument>& doc, const std::string& pageUrl,
                      const BookInfoRules& rules);
BookInfo readBookInfo(const std::string& html, const std::string& pageUrl, const BookInfoRules& rules);

// The author as a page writes it, without a leading "作者：" (or 作　者, 作者:, 作者/).
std::string withoutAuthorLabel(std::string_view text);

}  // namespace tomewick
