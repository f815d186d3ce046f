#include "wizard/rule_checks.h"

#include "engine/regex.h"

#include <charconv>

namespace tomewick {

namespace {

std::string_view trimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string compileMessage(std::string_view field, std::string_view pattern) {
    auto re = Regex::compile(pattern);
    if (re) {
        return {};
    }
    return "@1" + std::string(field) + "@1中的正则表达式无法使用：" + re.error();
}

}  // namespace

std::string checkTagRule(int model, std::string_view tag, std::string_view attr, std::string_view value,
                         int regular) {
    if ((model == 0 || model == 3) && trimBlanks(tag).empty()) {
        return "@1标签名@1填写不正确！";
    }
    if ((model >= 1 && model <= 3) && attr.empty()) {
        return "@1属性名@1填写不正确！";
    }
    if (model >= 2 && model <= 5 && value.empty()) {
        return "@1值@1填写不正确！";
    }
    if (model >= 2 && model <= 5 && regular) {
        return compileMessage("值", value);
    }
    return {};
}

std::string checkAdExpressions(std::string_view expression1, std::string_view expression2, int regular) {
    if (!regular) {
        return {};
    }
    if (!expression1.empty()) {
        if (std::string message = compileMessage("清除广告1", expression1); !message.empty()) {
            return message;
        }
    }
    if (!expression2.empty()) {
        return compileMessage("清除广告2", expression2);
    }
    return {};
}

bool parseCount(std::string_view text, int& value) {
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

int clampDeleteLines(std::string_view text) {
    int value = 0;
    if (!parseCount(text, value)) {
        return 0;
    }
    return value < 0 ? 0 : (value > 20 ? 20 : value);
}

int clampChapterPageCount(std::string_view text) {
    int value = 0;
    if (!parseCount(text, value) || value < 2) {
        return 2;
    }
    return value > 20 ? 12 : value;
}

}  // namespace tomewick
