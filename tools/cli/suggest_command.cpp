// The suggest subcommand: rules found for an unseen site, printed as the --rule arguments of toc,
// chapter and add.

#include <iostream>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/rule_proposal.h"

namespace tomewick::cli {

namespace {}  // namespace

int runSuggestCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto parsed = parseCliOptions(args);
    if (!parsed) {
        std::cerr << parsed.error() << '\n' << usageLine("suggest");
        return 2;
    }
    const CliOptions& options = *parsed;
    if (options.help) {
        std::cout << commandHelp("suggest");
        return 0;
    }
    if (!options.rules.empty()) {
        std::cerr << "suggest 不接受 --rule\n" << usageLine("suggest");
        return 2;
    }
    const std::vector<std::string>& positional = options.positional;
    if (positional.empty() || (positional[0] != "toc" && positional[0] != "chapter")) {
        std::cerr << (positional.empty() ? "缺少 toc 或 chapter" : "未知的对象：" + positional[0]) << '\n'
                  << usageLine("suggest");
        return 2;
    }
    const bool toc = positional[0] == "toc";
    const std::size_t urls = positional.size() - 1;
    if (urls == 0 || urls > (toc ? 1u : 2u)) {
        std::cerr << (urls == 0 ? "缺少网址" : "网址太多") << '\n' << usageLine("suggest");
        return 2;
    }
    const std::vector<std::string> addresses(positional.begin() + 1, positional.end());
    const auto fetchContext =
        fetchContextFor(options, cliProgramFolder(context), {}, toc ? addresses[0] : std::string());
    if (!fetchContext) {
        std::cerr << fetchContext.error() << '\n';
        return 2;
    }
    FetchContextScope scope(&*fetchContext);
    RuleProposal proposal =
        toc ? suggestTocRules(addresses[0], options.code, options.timeout, options.tries)
            : suggestChapterRules(addresses, options.code, options.timeout, options.tries);
    std::cerr << proposal.reason << '\n';
    if (!proposal.found()) {
        return 1;
    }
    if (options.json) {
        nlohmann::ordered_json rules = nlohmann::ordered_json::object();
        for (const auto& [key, value] : proposal.rules) {
            rules[key] = value;
        }
        nlohmann::ordered_json out = {{"rules", std::move(rules)}, {"reason", proposal.reason}};
        std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    } else {
        for (const auto& [key, value] : proposal.rules) {
            std::cout << key << '=' << value << '\n';
        }
    }
    return 0;
}

}  // namespace tomewick::cli
