#pragma once

// Simplified/traditional Chinese conversion of output text (OpenCC), so a book comes out in the
// characters the reader wants whatever the site served.

#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

enum class TextConversion : int {
    None = 0,                     // 不转换
    TraditionalToSimplified = 1,  // 繁体转简体
    SimplifiedToTraditional = 2,  // 简体转繁体
};

// 0, 1 or 2 as stored in the settings; anything else is None.
TextConversion textConversionFromInt(int value);

// "t2s" / "s2t" as given on the command line; None for anything else.
bool parseTextConversion(std::string_view name, TextConversion& out);

// The text converted; the text itself for None. Fails only when OpenCC's data cannot be loaded.
// The dictionaries are loaded once per process and shared by every caller.
Result<std::string> convertChinese(std::string_view utf8, TextConversion conversion);

// The book's language for the conversion: zh-TW after 简体转繁体, else zh-CN.
std::string_view conversionLanguage(TextConversion conversion);
// The language a sample of text is written in: zh-TW when converting it to simplified characters
// changes a fair share of it (traditional text), else zh-CN.
std::string_view textLanguage(std::string_view sample);

}  // namespace tomewick
