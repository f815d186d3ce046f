#pragma once

// Chinese numerals in both directions and zero-padded chapter positions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The list helpers used beside the numerals (display width, keyword search, de-duplication).
#include "engine/text_list.h"

namespace tomewick {

// The Chinese numeral of `data`: model 1 plain (一十五), any other model financial (壹拾伍).
// Groups of four digits take 万, 亿, 兆 and, beyond sixteen digits, 京.
std::string convertDigit2Chinese(std::uint64_t data, int intModel = 1);

// The number a Chinese numeral writes (二〇二二, 一百零五, 壹佰贰拾叁, 一亿二千万), or nullopt when
// it cannot be read (千 alone, 千万, a character that is no numeral, a value past 64 bits).
std::optional<std::uint64_t> chineseToNumber(std::string_view strChinese);

// Decimal text of chineseToNumber, or `strChinese` unchanged when it cannot be read.
std::string convertChinese2digit(std::string_view strChinese);

// Decimal text of `index` preceded by one `fill` for each decimal digit `count` has more than `index`.
std::string getTextIndex(std::int64_t index, std::int64_t count, std::string_view fill = "0");

}  // namespace tomewick
