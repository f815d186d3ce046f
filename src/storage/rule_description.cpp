#include "storage/rule_description.h"

#include <algorithm>

#include "engine/text_cleanup.h"

namespace tomewick {

namespace {

void append(std::vector<RuleRun>& runs, std::vector<RuleRun> more) {
    runs.insert(runs.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

std::vector<RuleRun> insertRuleRuns(std::string_view name, std::string_view value, std::string_view separator,
                                    int length) {
    std::string label = " ";
    label += name;
    label += separator;
    return {RuleRun{std::move(label), "green"},
            RuleRun{interceptText(value, std::max(length, 0), 0, 1, "…"), "red"}};
}

std::vector<RuleRun> insertRuleInfosRuns(int model, std::string_view name, std::string_view attr,
                                         std::string_view value, int regular, int length,
                                         std::string_view separator) {
    std::vector<RuleRun> runs;
    auto part = [&](std::string_view label, std::string_view text) {
        append(runs, insertRuleRuns(label, text, separator, length));
    };
    switch (model) {
        case 0:
            part("标签名", name);
            break;
        case 1:
            part("属性名", attr);
            break;
        case 2:
            part("属性名", attr);
            part("值", value);
            break;
        case 3:
            part("标签名", name);
            part("属性名", attr);
            part("值", value);
            break;
        case 4:
            part("链接关键字", value);
            break;
        default:
            part("文本关键字", value);
            break;
    }
    if ((model < 0 || model > 3) && regular != 0) {
        runs.push_back(RuleRun{" 正则", "blue"});
    }
    return runs;
}

}  // namespace tomewick
