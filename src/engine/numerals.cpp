#include "engine/numerals.h"

#include <array>
#include <vector>

#include <unicode/utf8.h>

namespace tomewick {
namespace {

constexpr std::array<std::string_view, 10> kPlainDigits = {"零", "一", "二", "三", "四",
                                                           "五", "六", "七", "八", "九"};
constexpr std::array<std::string_view, 10> kFinancialDigits = {"零", "壹", "贰", "叁", "肆",
                                                               "伍", "陆", "柒", "捌", "玖"};
constexpr std::array<std::string_view, 4> kPlainUnits = {"", "十", "百", "千"};
constexpr std::array<std::string_view, 4> kFinancialUnits = {"", "拾", "佰", "仟"};
// 京 goes past the sixteen digits of 兆 so that every 64-bit value can be written.
constexpr std::array<std::string_view, 5> kGroupUnits = {"", "万", "亿", "兆", "京"};
constexpr std::string_view kZero = "零";

std::u32string toCodePoints(std::string_view text) {
    std::u32string out;
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
    }
    return out;
}

// Value of a digit character, or -1.
int digitValue(char32_t c) {
    switch (c) {
        case U'零':
        case U'〇':
            return 0;
        case U'一':
        case U'壹':
            return 1;
        case U'二':
        case U'两':
        case U'贰':
            return 2;
        case U'三':
        case U'叁':
            return 3;
        case U'四':
        case U'肆':
            return 4;
        case U'五':
        case U'伍':
            return 5;
        case U'六':
        case U'陆':
            return 6;
        case U'七':
        case U'柒':
            return 7;
        case U'八':
        case U'捌':
            return 8;
        case U'九':
        case U'玖':
            return 9;
        default:
            return -1;
    }
}

bool isUnitChar(char32_t c) {
    return c == U'十' || c == U'拾' || c == U'百' || c == U'佰' || c == U'千' || c == U'仟';
}

bool addChecked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return !__builtin_add_overflow(a, b, &out);
}
bool mulChecked(std::uint64_t a, std::uint64_t b, std::uint64_t& out) {
    return !__builtin_mul_overflow(a, b, &out);
}

// Position of the first of two unit characters, or npos.
std::size_t findFirst(const std::u32string& part, char32_t a, char32_t b) {
    for (std::size_t i = 0; i < part.size(); ++i) {
        if (part[i] == a || part[i] == b) {
            return i;
        }
    }
    return std::u32string::npos;
}

// Reads a part that holds no 万 or 亿.
std::optional<std::uint64_t> readPart(const std::u32string& part) {
    if (part.empty()) {
        return 0;
    }
    // Anything but numerals means the text is no numeral at all, not zero.
    for (char32_t c : part) {
        if (digitValue(c) < 0 && !isUnitChar(c)) {
            return std::nullopt;
        }
    }
    std::uint64_t sum = 0;
    struct Place {
        char32_t plain;
        char32_t financial;
        std::uint64_t weight;
        bool needsDigit;
    };
    constexpr std::array<Place, 3> places = {
        {{U'千', U'仟', 1000, true}, {U'百', U'佰', 100, true}, {U'十', U'拾', 10, false}}};
    for (const Place& place : places) {
        std::size_t at = findFirst(part, place.plain, place.financial);
        if (at == std::u32string::npos) {
            continue;
        }
        int before = at == 0 ? -1 : digitValue(part[at - 1]);
        if (before < 0) {
            if (place.needsDigit) {
                return std::nullopt;
            }
            sum += place.weight;
        } else {
            sum += place.weight * static_cast<std::uint64_t>(before);
        }
    }
    int last = digitValue(part.back());
    if (last >= 0) {
        sum += static_cast<std::uint64_t>(last);
    }
    if (part.size() > 1 && sum < 10) {
        // A string of digits such as 二〇二二.
        std::uint64_t value = 0;
        for (char32_t c : part) {
            int digit = digitValue(c);
            if (digit < 0 || !mulChecked(value, 10, value) ||
                !addChecked(value, static_cast<std::uint64_t>(digit), value)) {
                return std::nullopt;
            }
        }
        return value;
    }
    return sum;
}

std::optional<std::uint64_t> convert(const std::u32string& text) {
    std::size_t yi = text.rfind(U'亿');
    std::size_t wan = text.rfind(U'万');
    if (yi != std::u32string::npos && wan != std::u32string::npos && wan < yi) {
        wan = std::u32string::npos;
    }
    std::uint64_t high = 0;
    std::uint64_t middle = 0;
    std::optional<std::uint64_t> low;
    std::size_t lowStart = 0;
    if (yi != std::u32string::npos) {
        auto value = convert(text.substr(0, yi));
        if (!value || !mulChecked(*value, 100000000, high)) {
            return std::nullopt;
        }
        lowStart = yi + 1;
    }
    if (wan != std::u32string::npos) {
        auto value = readPart(text.substr(lowStart, wan - lowStart));
        if (!value || !mulChecked(*value, 10000, middle)) {
            return std::nullopt;
        }
        lowStart = wan + 1;
    }
    low = readPart(text.substr(lowStart));
    std::uint64_t total = 0;
    if (!low || !addChecked(high, middle, total) || !addChecked(total, *low, total)) {
        return std::nullopt;
    }
    return total;
}

// Text of one group of up to four digits, `digits` in reading order.
std::string groupText(std::string_view digits, bool plain) {
    const auto& names = plain ? kPlainDigits : kFinancialDigits;
    const auto& units = plain ? kPlainUnits : kFinancialUnits;
    std::vector<std::string> pieces;  // from the ones place leftwards
    for (std::size_t place = 0; place < digits.size(); ++place) {
        int digit = digits[digits.size() - 1 - place] - '0';
        if (digit != 0) {
            pieces.push_back(std::string(names[digit]) + std::string(units[place]));
        } else if (pieces.empty() || pieces.back() != kZero) {
            pieces.emplace_back(kZero);
        }
    }
    // In reading order the ones-place 零 is the last piece; it goes unless it stands alone.
    if (pieces.size() > 1 && pieces.front() == kZero) {
        pieces.erase(pieces.begin());
    }
    std::string out;
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
        out += *it;
    }
    return out;
}

}  // namespace

std::string convertDigit2Chinese(std::uint64_t data, int intModel) {
    bool plain = intModel == 1;
    std::string digits = std::to_string(data);
    std::vector<std::string> groups;  // group 0 first
    for (std::size_t end = digits.size(); end > 0;) {
        std::size_t start = end >= 4 ? end - 4 : 0;
        groups.push_back(groupText(std::string_view(digits).substr(start, end - start), plain));
        end = start;
    }
    std::string out;
    for (std::size_t g = groups.size(); g-- > 0;) {
        out += groups[g];
        out += kGroupUnits[g];
    }
    if (out.size() > kZero.size() && out.ends_with(kZero)) {
        out.resize(out.size() - kZero.size());
    }
    return out;
}

std::optional<std::uint64_t> chineseToNumber(std::string_view strChinese) {
    return convert(toCodePoints(strChinese));
}

std::string convertChinese2digit(std::string_view strChinese) {
    auto value = chineseToNumber(strChinese);
    return value ? std::to_string(*value) : std::string(strChinese);
}

std::string getTextIndex(std::int64_t index, std::int64_t count, std::string_view fill) {
    std::string text = std::to_string(index);
    std::size_t indexDigits = text.size();
    std::size_t countDigits = std::to_string(count).size();
    std::string out;
    for (std::size_t i = indexDigits; i < countDigits; ++i) {
        out += fill;
    }
    return out + text;
}

}  // namespace tomewick
