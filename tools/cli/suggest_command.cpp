// The suggest subcommand: rules found for an unseen site, printed as the --rule arguments of toc,
// chapter and add.

#include <iostream>

#include <nlohmann/json.hpp>

#include "cli_options.h"
#include "commands.h"
#include "engine/rule_proposal.h"

namespace tomewick::cli {

namespace {

constexpr std::string_view kSuggestUsage =
    "用法：tomewick-cli suggest toc URL [--code NAME] [--json] [--timeout S] [--try N]\n"
    "      tomewick-cli suggest chapter URL [URL2] [--code NAME] [--json] [--timeout S] [--try N]\n"
    "分析目录页或章节页，推荐规则：每行一个 KEY=VALUE（可直接作为 toc、chapter、add 的 --rule 参数），\n"
    "推荐理由写到标准错误；--json 时输出 {\"rules\": {KEY: VALUE, ...}, \"reason\": \"...\"}。\n"
    "  toc URL            目录页：章节链接规则、书名规则和目录分页\n"
    "  chapter URL [URL2] 章节页：正文规则、章节分页、修整方式和广告清除表达式；\n"
    "                     给出另一章的 URL2 时，两章共有的行也作为广告清除\n"
    "  --code NAME        页面编码，默认“自动检测”\n"
    "  --json             以 JSON 输出\n"
    "  --timeout S        每页超时秒数，默认 15；--try N 重试次数，默认 3\n"
    "没有合适的规则时退出码为 1（理由写到标准错误），用法错误为 2。\n";

}  // namespace

int runSuggestCommand(const CliContext&, const std::vector<std::string>& args) {
    auto parsed = parseCliOptions(args);
    if (!parsed) {
        std::cerr << parsed.error() << '\n' << kSuggestUsage;
        return 2;
    }
    const CliOptions& options = *parsed;
    if (options.help) {
        std::cout << kSuggestUsage;
        return 0;
    }
    if (!options.rules.empty()) {
        std::cerr << "suggest 不接受 --rule\n" << kSuggestUsage;
        return 2;
    }
    const std::vector<std::string>& positional = options.positional;
    if (positional.empty() || (positional[0] != "toc" && positional[0] != "chapter")) {
        std::cerr << (positional.empty() ? "缺少 toc 或 chapter" : "未知的对象：" + positional[0]) << '\n'
                  << kSuggestUsage;
        return 2;
    }
    const bool toc = positional[0] == "toc";
    const std::size_t urls = positional.size() - 1;
    if (urls == 0 || urls > (toc ? 1u : 2u)) {
        std::cerr << (urls == 0 ? "缺少网址" : "网址太多") << '\n' << kSuggestUsage;
        return 2;
    }
    const std::vector<std::string> addresses(positional.begin() + 1, positional.end());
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
