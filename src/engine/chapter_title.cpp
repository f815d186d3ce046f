#include "engine/chapter_title.h"

#include "engine/constants.h"
#include "engine/numerals.h"
#include "engine/regex.h"

namespace tomewick {
namespace {

constexpr std::string_view kChineseNumberTitle =
    "第[一二三四五六七八九十零〇百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+[回集章部卷篇节] *";
constexpr std::string_view kArabicNumberTitle = "第[0-9]+[回集章部卷篇节] *";
constexpr std::string_view kPrefix = "第";

// Compiled once; a Regex is safe to share between threads.
const Regex* compiled(std::string_view pattern) {
    static const Result<Regex> chapter = Regex::compile(STR_REGULAR_CHAPTER_TITLE);
    static const Result<Regex> chinese = Regex::compile(kChineseNumberTitle);
    static const Result<Regex> arabic = Regex::compile(kArabicNumberTitle);
    const Result<Regex>& r = pattern == kChineseNumberTitle  ? chinese
                             : pattern == kArabicNumberTitle ? arabic
                                                             : chapter;
    return r.ok() ? &*r : nullptr;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out += to;
    }
    out.append(text, at);
    return out;
}

std::string joinWithBlank(std::string_view head, std::string_view rest) {
    // No dangling blank when nothing follows.
    return rest.empty() ? std::string(head) : std::string(head) + " " + std::string(rest);
}

struct NumberMatch {
    std::string_view numeral;  // between 第 and the unit
    std::string_view unit;     // one character
    std::string_view rest;     // after the match and its blanks
};

std::optional<NumberMatch> findNumber(std::string_view name, std::string_view pattern) {
    const Regex* regex = compiled(pattern);
    if (!regex) {
        return std::nullopt;
    }
    auto match = regex->find(name);
    if (!match) {
        return std::nullopt;
    }
    std::string_view whole = name.substr(match->begin, match->end - match->begin);
    std::size_t body = whole.find_last_not_of(' ') + 1;
    // Every unit character is three bytes in UTF-8.
    constexpr std::size_t kUnitBytes = 3;
    NumberMatch out;
    out.unit = whole.substr(body - kUnitBytes, kUnitBytes);
    out.numeral = whole.substr(kPrefix.size(), body - kUnitBytes - kPrefix.size());
    out.rest = name.substr(match->end);
    return out;
}

std::optional<std::uint64_t> parseDigits(std::string_view digits) {
    std::uint64_t value = 0;
    for (char c : digits) {
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

}  // namespace

bool isChapterNumberPattern(std::string_view pattern) {
    for (std::string_view mark : STRS_LIST_FIND_STRING) {
        if (pattern.find(mark) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

std::string chapterNumberText(std::string_view pattern, std::uint64_t number, std::uint64_t count,
                              bool zeroFill) {
    std::string digits =
        zeroFill ? getTextIndex(static_cast<std::int64_t>(number), static_cast<std::int64_t>(count))
                 : std::to_string(number);
    std::string text = replaceAll(pattern, STRS_LIST_FIND_STRING[0], digits);
    text = replaceAll(text, STRS_LIST_FIND_STRING[1], convertDigit2Chinese(number, 1));
    return replaceAll(text, STRS_LIST_FIND_STRING[2], convertDigit2Chinese(number, 2));
}

std::string removeChapterNumber(std::string_view name) {
    const Regex* regex = compiled(STR_REGULAR_CHAPTER_TITLE);
    auto match = regex ? regex->find(name) : std::nullopt;
    return std::string(match ? name.substr(match->end) : name);
}

std::vector<std::string> addChapterNumbers(const std::vector<std::string>& names, std::string_view pattern,
                                           bool removeOld, bool zeroFill) {
    std::vector<std::string> out;
    out.reserve(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        std::string name = removeOld ? removeChapterNumber(names[n]) : names[n];
        out.push_back(joinWithBlank(chapterNumberText(pattern, n, names.size(), zeroFill), name));
    }
    return out;
}

std::optional<std::string> chapterNumberToArabic(std::string_view name) {
    auto match = findNumber(name, kChineseNumberTitle);
    if (!match) {
        return std::nullopt;
    }
    std::string head = std::string(kPrefix) + convertChinese2digit(match->numeral) + std::string(match->unit);
    return joinWithBlank(head, match->rest);
}

std::optional<std::string> chapterNumberToChinese(std::string_view name) {
    auto match = findNumber(name, kArabicNumberTitle);
    if (!match) {
        return std::nullopt;
    }
    auto number = parseDigits(match->numeral);
    std::string numeral = number ? convertDigit2Chinese(*number, 1) : std::string(match->numeral);
    return joinWithBlank(std::string(kPrefix) + numeral + std::string(match->unit), match->rest);
}

}  // namespace tomewick
