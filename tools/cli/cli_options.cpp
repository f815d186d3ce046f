#include "cli_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/encoding.h"
#include "engine/page_renderer.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/settings.h"

namespace tomewick::cli {

namespace {

// Upper bounds of --timeout (seconds) and --try: generous, and far from where counting them overflows.
constexpr int INT_CLI_MAX_TIMEOUT = 3600;
constexpr int INT_CLI_MAX_TRIES = 99;

Result<int> numberIn(std::string_view option, std::string_view text, int least, int most) {
    int number = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < least ||
        number > most) {
        return Result<int>::failure(std::string(option) + " 需要 " + std::to_string(least) + " 到 " +
                                    std::to_string(most) + " 的整数：" + std::string(text));
    }
    return number;
}

// "--name=value" or "--name value"; `i` moves past what was used.
Result<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i, std::string_view name) {
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
        return arg.substr(name.size() + 1);
    }
    if (i + 1 >= args.size()) {
        return Result<std::string>::failure(std::string(name) + " 缺少取值");
    }
    return args[++i];
}

bool isOption(const std::string& arg, std::string_view name) {
    return arg == name ||
           (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=');
}

}  // namespace

Result<CliOptions> parseCliOptions(const std::vector<std::string>& args) {
    using R = Result<CliOptions>;
    CliOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (isOption(arg, "--rule")) {
            auto value = optionValue(args, i, "--rule");
            if (!value) {
                return R::failure(value.error());
            }
            auto equals = value->find('=');
            if (equals == std::string::npos || equals == 0) {
                return R::failure("--rule 需要 KEY=VALUE 形式：" + *value);
            }
            options.rules.emplace_back(value->substr(0, equals), value->substr(equals + 1));
        } else if (isOption(arg, "--code")) {
            auto value = optionValue(args, i, "--code");
            if (!value) {
                return R::failure(value.error());
            }
            if (*value != "自动检测" && !isKnownEncoding(*value)) {
                return R::failure("--code 未知的编码：" + *value);
            }
            options.code = *value == "自动检测" ? *value : upperAscii(*value);
        } else if (isOption(arg, "--timeout")) {
            auto value = optionValue(args, i, "--timeout");
            if (!value) {
                return R::failure(value.error());
            }
            auto number = numberIn("--timeout", *value, 1, INT_CLI_MAX_TIMEOUT);
            if (!number) {
                return R::failure(number.error());
            }
            options.timeout = *number;
        } else if (isOption(arg, "--try")) {
            auto value = optionValue(args, i, "--try");
            if (!value) {
                return R::failure(value.error());
            }
            auto number = numberIn("--try", *value, 0, INT_CLI_MAX_TRIES);
            if (!number) {
                return R::failure(number.error());
            }
            options.tries = *number;
        } else if (isOption(arg, "--header")) {
            auto value = optionValue(args, i, "--header");
            if (!value) {
                return R::failure(value.error());
            }
            auto header = parseHeaderLine(*value);
            if (!header) {
                return R::failure("--header " + header.error());
            }
            addRequestHeader(options.request, std::move(*header));
        } else if (arg == "--render") {
            options.render = true;
        } else if (isOption(arg, "--cookies")) {
            auto value = optionValue(args, i, "--cookies");
            if (!value) {
                return R::failure(value.error());
            }
            options.cookies = *value;
        } else if (isOption(arg, "--proxy")) {
            auto value = optionValue(args, i, "--proxy");
            if (!value) {
                return R::failure(value.error());
            }
            if (Status fits = checkProxy(*value); !fits || value->empty()) {
                return R::failure("--proxy " + (fits ? std::string("缺少取值") : fits.error()));
            }
            options.request.proxy = *value;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return R::failure("未知的选项：" + arg);
        } else if (arg == "--") {
            options.positional.insert(options.positional.end(),
                                      args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        } else {
            options.positional.push_back(arg);
        }
    }
    return options;
}

Result<FetchContext> fetchContextFor(const CliOptions& options, const ProgramFolder& folder,
                                     RequestProfile base, const std::string& contentsUrl) {
    FetchContext context;
    context.cookies = cookieJarFor(folder, contentsUrl);
    if (!options.cookies.empty()) {
        auto cookies = readCookiesFile(options.cookies);
        if (!cookies) {
            return Result<FetchContext>::failure("--cookies " + options.cookies + "：" + cookies.error());
        }
        context.cookies->add(*cookies);
    }
    const RequestProfile& given = options.request;
    if (!given.userAgent.empty()) {
        base.userAgent = given.userAgent;
    }
    if (!given.referer.empty()) {
        base.referer = given.referer;
    }
    for (const RequestHeader& header : given.headers) {
        addRequestHeader(base, header);
    }
    if (!given.proxy.empty()) {
        base.proxy = given.proxy;
    }
    // toc and chapter make no database of their own: the settings count only where they are kept.
    std::error_code ec;
    if (base.proxy.empty() && std::filesystem::exists(folder.database(SYSTEM_DB), ec)) {
        base.proxy = loadSettings(folder).Proxy;
    }
    if (options.render) {
        base.render = RENDER_BOTH;
    }
    context.profile = std::move(base);
    context.renderer = rendererFor(context.profile, 1);
    context.contentsUrl = contentsUrl;
    return context;
}

Result<RuleSet> rulesFromOptions(const CliOptions& options) {
    RuleSet rules;
    for (const auto& [key, value] : options.rules) {
        if (findBookRuleKey(key) != nullptr) {
            continue;  // bookRulesFromOptions takes them
        }
        if (Status set = rules.set(key, value); !set) {
            return Result<RuleSet>::failure(set.error());
        }
        if (Status fits = checkRuleValue(key, rules.get(key)); !fits) {
            return Result<RuleSet>::failure(fits.error());
        }
    }
    return rules;
}

BookInfoRules bookRulesFromOptions(const CliOptions& options) {
    BookInfoRules rules;
    for (const auto& [key, value] : options.rules) {
        setBookRule(rules, key, value);
    }
    return rules;
}

Result<std::string> extractProgramDir(std::vector<std::string>& args) {
    std::string dir;
    for (std::size_t i = 0; i < args.size();) {
        if (args[i] == "--") {
            break;
        }
        if (!isOption(args[i], "--program-dir")) {
            ++i;
            continue;
        }
        std::size_t last = i;
        auto value = optionValue(args, last, "--program-dir");
        if (!value) {
            return value;
        }
        dir = *value;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    // A file there would only show as the database's failure to open, in the library's words.
    std::error_code ec;
    if (!dir.empty() && std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
        return Result<std::string>::failure("--program-dir 不是文件夹：" + dir);
    }
    return dir;
}

Result<std::optional<std::string>> takeValue(std::vector<std::string>& args, std::string_view name) {
    using R = Result<std::optional<std::string>>;
    std::optional<std::string> value;
    for (std::size_t i = 0; i < args.size() && args[i] != "--";) {
        if (!isOption(args[i], name)) {
            ++i;
            continue;
        }
        std::size_t last = i;
        auto given = optionValue(args, last, name);
        if (!given) {
            return R::failure(given.error());
        }
        value = *given;
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                   args.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    }
    return value;
}

bool takeSwitch(std::vector<std::string>& args, std::string_view name) {
    bool found = false;
    for (std::size_t i = 0; i < args.size() && args[i] != "--";) {
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

Result<int> numberOption(std::string_view option, std::string_view text, int least, int most) {
    return numberIn(option, text, least, most);
}

std::string ruleKeysHelp() {
    std::string text = "规则键（--rule KEY=VALUE，未给出的键取默认值）：\n";
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        std::string line = "  " + std::string(info.key);
        line.resize(std::max<std::size_t>(line.size() + 1, 20), ' ');
        line += std::string(info.label) + (info.integer ? "（整数）" : "（文本）");
        line +=
            "  默认：" + (info.defaultValue.empty() ? std::string("（空）") : std::string(info.defaultValue));
        text += line + "\n";
    }
    return text;
}

}  // namespace tomewick::cli
