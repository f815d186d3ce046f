// tomewick-cli presets export / import: the rule exchange file without the windows, with the
// messages the site manager shows.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli_help.h"
#include "commands.h"
#include "sites/preset_exchange.h"
#include "storage/site_store.h"

namespace tomewick::cli {

namespace {

int exportAll(const ProgramFolder& folder, const std::string& file) {
    auto sites = loadSites(folder);
    if (!sites) {
        std::cerr << sites.error() << '\n';
        return 1;
    }
    if (sites->empty()) {
        std::cerr << "没有可导出的预设网站。\n";
        return 1;
    }
    std::vector<std::int64_t> ids;
    for (const SiteRow& site : *sites) {
        ids.push_back(site.id);
    }
    auto written = exportPresets(folder, ids, file);
    if (!written) {
        std::cerr << "导出失败：" << written.error() << '\n';
        return 1;
    }
    std::cout << plainMessage(exportMessage(*written, file)) << '\n';
    return 0;
}

int importFile(const ProgramFolder& folder, const std::string& file) {
    auto report = importPresets(folder, file);
    if (!report) {
        std::cerr << plainMessage(importRefusedMessage(file, report.error())) << '\n';
        return 1;
    }
    std::cout << plainMessage(importMessage(*report)) << '\n';
    if (!report->errorFile.empty()) {
        std::cout << report->errorFile.string() << '\n';
    }
    return report->failed + report->missingBase + report->unwritten + report->badValue > 0 ? 1 : 0;
}

}  // namespace

int runPresetsCommand(const CliContext& context, const std::vector<std::string>& args) {
    // --help anywhere, as the other commands take it.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        std::cout << commandHelp("presets");
        return 0;
    }
    if (!args.empty() && args[0] == "check") {
        const ProgramFolder folder = cliProgramFolder(context);
        std::error_code ec;
        std::filesystem::create_directories(folder.data, ec);
        return runPresetsCheck(folder, std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (args.size() != 2 || (args[0] != "export" && args[0] != "import")) {
        std::cerr << usageLine("presets");
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    std::filesystem::create_directories(folder.data, ec);
    return args[0] == "export" ? exportAll(folder, args[1]) : importFile(folder, args[1]);
}

}  // namespace tomewick::cli
