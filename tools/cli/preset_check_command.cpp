// tomewick-cli presets check: every preset (or those named) checked against its live site, the
// broken step named.

#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "sites/preset_check.h"
#include "storage/settings.h"
#include "storage/site_store.h"

namespace tomewick::cli {

namespace {

std::string_view stepName(CheckStep step) {
    switch (step) {
        case CheckStep::None:
            return "ok";
        case CheckStep::Site:
            return "site";
        case CheckStep::Contents:
            return "contents";
        case CheckStep::BookName:
            return "bookName";
        case CheckStep::Chapter:
            return "chapter";
    }
    return "site";
}

std::string checkJson(const PresetCheck& check) {
    nlohmann::ordered_json object{{"id", check.siteId},
                                  {"name", check.name},
                                  {"ok", check.broken == CheckStep::None},
                                  {"step", stepName(check.broken)},
                                  {"result", check.result},
                                  {"sampled", check.hadSample}};
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

int runPresetsCheck(const ProgramFolder& folder, const std::vector<std::string>& input) {
    auto options = parseCliOptions(input);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("presets");
        return 2;
    }
    std::vector<std::int64_t> ids;
    for (const std::string& word : options->positional) {
        auto id = numberOption("预设网站编号", word, 1, 2147483647);
        if (!id) {
            std::cerr << id.error() << '\n' << usageLine("presets");
            return 2;
        }
        ids.push_back(*id);
    }
    auto count = countSites(folder);
    if (!count || *count == 0) {
        std::cerr << "没有可检查的预设网站。\n";
        return 1;
    }
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    PresetCheckPolicy policy;
    const bool timeoutGiven = std::find_if(input.begin(), input.end(), [](const std::string& a) {
                                  return a.starts_with("--timeout");
                              }) != input.end();
    const bool triesGiven = std::find_if(input.begin(), input.end(), [](const std::string& a) {
                                return a.starts_with("--try");
                            }) != input.end();
    policy.timeout = timeoutGiven ? options->timeout : settings.Timeout;
    policy.tries = triesGiven ? options->tries : 1;
    const bool json = options->json;
    const auto checks = checkPresets(folder, ids, policy, nullptr, [json](const PresetCheck& check) {
        if (json) {
            std::cout << checkJson(check) << '\n';
        } else {
            std::cout << check.siteId << '\t' << check.name << '\t' << check.result << '\n';
        }
        std::cout << std::flush;
    });
    if (checks.empty()) {
        std::cerr << "没有这些预设网站。\n";
        return 1;
    }
    for (const PresetCheck& check : checks) {
        if (check.broken != CheckStep::None) {
            return 1;
        }
    }
    return 0;
}

}  // namespace tomewick::cli
