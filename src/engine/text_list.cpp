#include "engine/text_list.h"

#include <unordered_set>

#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tomewick {
namespace {

icu::UnicodeString folded(std::string_view text) {
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    u.foldCase();
    return u;
}

}  // namespace

bool isChinese(char32_t uchar) {
    return (uchar >= 0x4E00 && uchar <= 0x9FA5) || uchar < 32 || uchar > 126;
}

int getTextRealLen(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    int32_t length = static_cast<int32_t>(text.size());
    int32_t i = 0;
    int width = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        char32_t ch = c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
        width += isChinese(ch) ? 2 : 1;
    }
    return width;
}

std::vector<int> listSearchText(const std::vector<std::string>& list, std::string_view expression) {
    std::vector<int> positions;
    icu::UnicodeString key = folded(expression);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (key.isEmpty() || folded(list[i]).indexOf(key) >= 0) {
            positions.push_back(static_cast<int>(i));
        }
    }
    return positions;
}

std::vector<std::string> stringListCleanRepeat(const std::vector<std::string>& list) {
    std::vector<std::string> out;
    std::unordered_set<std::string_view> seen;
    out.reserve(list.size());
    for (const std::string& entry : list) {
        if (seen.insert(entry).second) {
            out.push_back(entry);
        }
    }
    return out;
}

}  // namespace tomewick
