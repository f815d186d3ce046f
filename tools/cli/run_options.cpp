#include "run_options.h"

#include <charconv>

#include "cli_options.h"
#include "tasks/capture_runner.h"
#include "tasks/ebook_convert.h"

namespace tomewick::cli {

namespace {

// Upper bounds of --timeout and --try, as for the other commands.
constexpr int INT_RUN_MAX_TIMEOUT = 3600;
constexpr int INT_RUN_MAX_TRIES = 99;

Result<int> modeNamed(const std::string& name) {
    if (name == "smart") {
        return CAPTURE_SMART;
    }
    if (name == "multi") {
        return CAPTURE_MULTI;
    }
    if (name == "single") {
        return CAPTURE_SINGLE;
    }
    return Result<int>::failure("--mode 应为 smart、multi 或 single：" + name);
}

// A whole number option's value, when given.
Result<std::optional<int>> numberGiven(std::vector<std::string>& args, std::string_view name, int least,
                                       int most) {
    using R = Result<std::optional<int>>;
    auto text = takeValue(args, name);
    if (!text) {
        return R::failure(text.error());
    }
    if (!*text) {
        return std::optional<int>();
    }
    auto number = numberOption(name, **text, least, most);
    if (!number) {
        return R::failure(number.error());
    }
    return std::optional<int>(*number);
}

}  // namespace

Result<RunOptions> parseRunOptions(const std::vector<std::string>& input) {
    using R = Result<RunOptions>;
    std::vector<std::string> args = input;
    RunOptions options;
    options.mode = CAPTURE_SMART;
    auto mode = takeValue(args, "--mode");
    auto convert = takeValue(args, "--convert");
    auto format = takeValue(args, "--format");
    if (!mode || !convert || !format) {
        return R::failure(!mode ? mode.error() : !convert ? convert.error() : format.error());
    }
    if (*format) {
        options.format = ebookFormat(**format);
        if (!options.format) {
            return R::failure("--format 应为 azw3、mobi、pdf 或 docx：" + **format);
        }
    }
    if (*mode) {
        auto named = modeNamed(**mode);
        if (!named) {
            return R::failure(named.error());
        }
        options.mode = *named;
    }
    if (*convert) {
        TextConversion parsed{};
        if (!parseTextConversion(**convert, parsed)) {
            return R::failure("--convert 应为 t2s 或 s2t：" + **convert);
        }
        options.conversion = parsed;
    }
    auto timeout = numberGiven(args, "--timeout", 1, INT_RUN_MAX_TIMEOUT);
    auto tries = numberGiven(args, "--try", 0, INT_RUN_MAX_TRIES);
    if (!timeout || !tries) {
        return R::failure(!timeout ? timeout.error() : tries.error());
    }
    options.timeout = *timeout;
    options.tries = *tries;
    options.writeAnyway = takeSwitch(args, "--write-anyway");
    options.resetPace = takeSwitch(args, "--reset-pace");
    options.keepListed = takeSwitch(args, "--keep-listed");
    // What is left: --json, --quiet, --help and the task id.
    auto rest = parseCliOptions(args);
    if (!rest) {
        return R::failure(rest.error());
    }
    options.json = rest->json;
    options.quiet = rest->quiet;
    options.help = rest->help;
    if (options.help) {
        return options;
    }
    if (!rest->rules.empty()) {
        return R::failure("run 与 update 不接受 --rule：规则保存在任务中");
    }
    if (rest->positional.size() != 1) {
        return R::failure(rest->positional.empty() ? "缺少任务编号" : "只能给出一个任务编号");
    }
    const std::string& id = rest->positional.front();
    auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), options.taskId);
    if (id.empty() || error != std::errc() || end != id.data() + id.size() || options.taskId <= 0) {
        return R::failure("任务编号应为正整数：" + id);
    }
    return options;
}

}  // namespace tomewick::cli
