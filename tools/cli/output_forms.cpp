#include "output_forms.h"

#include <array>
#include <charconv>

#include "engine/constants.h"

namespace tomewick::cli {

namespace {

// In SaveModel order; "-only" where the chapter files are deleted after the output is written.
constexpr std::array<std::string_view, 8> kFormNames = {"chapters", "merged-only", "merged", "zip",
                                                        "zip-only", "zip-merged",  "epub",   "epub-only"};
static_assert(kFormNames.size() == STRS_SAVE_MODEL.size());

}  // namespace

std::optional<int> parseOutputForm(std::string_view text) {
    for (std::size_t i = 0; i < kFormNames.size(); ++i) {
        if (text == kFormNames[i]) {
            return static_cast<int>(i);
        }
    }
    int number = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && error == std::errc() && end == text.data() + text.size() && number >= 0 &&
        number < static_cast<int>(kFormNames.size())) {
        return number;
    }
    return std::nullopt;
}

std::string_view outputFormName(int saveModel) {
    return saveModel >= 0 && saveModel < static_cast<int>(kFormNames.size())
               ? kFormNames[static_cast<std::size_t>(saveModel)]
               : std::string_view();
}

std::string outputFormsHelp() {
    std::string text = "输出方式（--format 名称或 --save-model 编号）：\n";
    for (std::size_t i = 0; i < kFormNames.size(); ++i) {
        std::string line = "  " + std::string(kFormNames[i]);
        line.resize(15, ' ');
        text += line + std::to_string(i) + "  " + std::string(STRS_SAVE_MODEL[i]) + "\n";
    }
    return text;
}

}  // namespace tomewick::cli
