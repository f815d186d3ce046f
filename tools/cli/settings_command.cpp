// tomewick-cli settings: the settings store read and written key by key, each value checked as the
// settings dialog checks it.

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/request_profile.h"
#include "output_forms.h"
#include "storage/db_operations.h"
#include "storage/settings.h"

namespace tomewick::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 3> kConversionNames = {"none", "t2s", "s2t"};

// The keys in the order the dialog shows them.
constexpr std::array<std::string_view, 15> kKeys = {
    "Thread",   "Timeout",       "TryTime",     "AutoTry",       "TipTime",         "Code",
    "SavePath", "SaveModel",     "TextConvert", "PoliteCapture", "BlockSignatures", "EpubVersion",
    "Proxy",    "Illustrations", "EbookFormat"};

const SettingRange* numberRange(std::string_view key) {
    for (const SettingRange& range : SETTING_RANGES) {
        if (range.key == key) {
            return &range;
        }
    }
    return nullptr;
}

std::optional<int> wholeNumber(std::string_view text) {
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// "a\nb" typed on the command line as the two characters '\' 'n' means a line break.
std::string unescapeLines(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string escapeLines(std::string_view text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return out;
}

// The value as `get` prints it: what a run uses, a stored value out of range read as its default.
nlohmann::ordered_json currentValue(const Settings& s, std::string_view key) {
    if (key == "Thread") {
        return s.Thread;
    }
    if (key == "Timeout") {
        return s.Timeout;
    }
    if (key == "TryTime") {
        return s.TryTime;
    }
    if (key == "AutoTry") {
        return s.AutoTry;
    }
    if (key == "TipTime") {
        return s.TipTime;
    }
    if (key == "Code") {
        return s.Code;
    }
    if (key == "SavePath") {
        return s.SavePath;
    }
    if (key == "SaveModel") {
        return std::string(outputFormName(s.SaveModel));
    }
    if (key == "TextConvert") {
        return std::string(kConversionNames[static_cast<std::size_t>(std::clamp(s.TextConvert, 0, 2))]);
    }
    if (key == "PoliteCapture") {
        return s.PoliteCapture;
    }
    if (key == "EpubVersion") {
        return s.EpubVersion;
    }
    if (key == "Proxy") {
        return s.Proxy;
    }
    if (key == "Illustrations") {
        return s.Illustrations;
    }
    if (key == "EbookFormat") {
        return s.EbookFormat;
    }
    return escapeLines(s.BlockSignatures);
}

std::string plain(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The text to store for the key, or the reason the value is refused (with what is allowed).
Result<std::string> checkedValue(std::string_view key, const std::string& value) {
    using R = Result<std::string>;
    const std::string name(key);
    if (key == "SaveModel") {
        auto form = parseOutputForm(value);
        if (!form) {
            return R::failure(
                "设置 SaveModel 的取值应为 chapters、merged-only、merged、zip、zip-only、"
                "zip-merged、epub、epub-only 或 0 到 7：" +
                value);
        }
        return std::to_string(*form);
    }
    if (key == "TextConvert") {
        for (std::size_t i = 0; i < kConversionNames.size(); ++i) {
            if (value == kConversionNames[i] || value == std::to_string(i)) {
                return std::to_string(i);
            }
        }
        return R::failure("设置 TextConvert 的取值应为 none、t2s、s2t 或 0 到 2：" + value);
    }
    if (const SettingRange* range = numberRange(key)) {
        auto number = wholeNumber(value);
        if (!number || *number < range->min || *number > range->max) {
            return R::failure("设置 " + name + " 的取值应为 " + std::to_string(range->min) + " 到 " +
                              std::to_string(range->max) + " 的整数：" + value);
        }
        return std::to_string(*number);
    }
    if (key == "Code") {
        const std::string upper = upperAscii(value);
        for (std::string_view code : STRS_OUTPUT_CODE) {
            if (upper == code) {
                return std::string(code);
            }
        }
        return R::failure("设置 Code 的取值应为 UTF-8、GB18030、GB2312、GBK、BIG5 或 UTF-16：" + value);
    }
    if (key == "SavePath") {
        std::error_code ec;
        if (value.empty() || !fs::is_directory(value, ec)) {
            return R::failure("保存路径不正确，应为已有的文件夹：" + value);
        }
        return fs::absolute(value, ec).lexically_normal().string();
    }
    if (key == "Proxy") {
        if (Status fits = checkProxy(value); !fits) {
            return R::failure("设置 Proxy：" + fits.error());
        }
        return value;
    }
    std::string joined;
    for (const std::string& line : signatureLines(unescapeLines(value))) {
        joined += (joined.empty() ? "" : "\n") + line;
    }
    return joined;
}

bool knownKey(std::string_view key) {
    return std::find(kKeys.begin(), kKeys.end(), key) != kKeys.end();
}

std::string keyList() {
    std::string text;
    for (std::string_view key : kKeys) {
        text += (text.empty() ? "" : "、") + std::string(key);
    }
    return text;
}

}  // namespace

int runSettingsCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("settings");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("settings");
        return 0;
    }
    const std::vector<std::string>& words = options->positional;
    const std::string action = words.empty() ? "list" : words.front();
    const std::size_t wanted = action == "list" ? 1 : action == "get" ? 2 : action == "set" ? 3 : 0;
    if (wanted == 0 || (words.size() != wanted && !(action == "list" && words.empty())) ||
        !options->rules.empty()) {
        std::cerr << usageLine("settings");
        return 2;
    }
    if (wanted > 1 && !knownKey(words[1])) {
        std::cerr << "未知的设置：" << words[1] << "（可用：" << keyList() << "）\n";
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    fs::create_directories(folder.data, ec);
    if (!createSetupTable(folder)) {
        std::cerr << "无法读取设置。\n";
        return 1;
    }
    if (action == "set") {
        auto value = checkedValue(words[1], words[2]);
        if (!value) {
            std::cerr << value.error() << '\n';
            return 2;
        }
        if (!updateDbSetup(folder, words[1], *value)) {
            std::cerr << "设置未能保存：" << words[1] << '\n';
            return 1;
        }
        return 0;
    }
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    if (action == "get") {
        std::cout << plain(currentValue(settings, words[1])) << '\n';
        return 0;
    }
    nlohmann::ordered_json all = nlohmann::ordered_json::object();
    for (std::string_view key : kKeys) {
        all[std::string(key)] = currentValue(settings, key);
    }
    if (options->json) {
        std::cout << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        return 0;
    }
    for (const auto& [key, value] : all.items()) {
        std::cout << key << '=' << plain(value) << '\n';
    }
    return 0;
}

}  // namespace tomewick::cli
