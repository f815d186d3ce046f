// tomewick-cli add / run: a download task stored and captured without the windows, over the same
// program folder the windows use.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_options.h"
#include "commands.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/encoding.h"
#include "engine/file_utils.h"
#include "progress_line.h"
#include "storage/db_operations.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/capture_runner.h"
#include "tasks/final_output.h"
#include "tasks/integrity_text.h"

namespace tomewick::cli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAddUsage =
    "用法：tomewick-cli add 目录页网址 [--rule 键=值]... [--code 编码] [--chapter-code 编码]\n"
    "                       [--name 书名] [--save-model N] [--timeout S] [--try N]\n"
    "按规则读取整个目录，保存为下载任务（与任务编辑窗口保存的相同），输出任务编号。\n"
    "  --code          目录页编码，默认“自动检测”\n"
    "  --chapter-code  章节页编码，默认“同目录页”\n"
    "  --name          书名，默认取目录页中的书名\n"
    "  --save-model N  输出方式 0-7，默认取设置\n";

constexpr std::string_view kRunUsage =
    "用法：tomewick-cli run 任务编号 [--mode smart|multi|single] [--timeout S] [--try N] [--quiet]\n"
    "                          [--convert t2s|s2t] [--json] [--write-anyway]\n"
    "按保存的设置下载任务的全部章节并生成输出文件。\n"
    "--convert 输出文字：t2s 繁体转简体，s2t 简体转繁体（默认按设置“输出文字”；章节文件保持原样）。\n"
    "生成输出前检查全书（缺失、拒收、重复、过短的章节与章节编号缺口），结果写到标准错误；\n"
    "有章节需要重新捕获时不生成输出文件，除非给出 --write-anyway。\n"
    "--json 标准输出只有一个 JSON 对象：任务、完成数、输出文件与检查报告。\n"
    "退出码：0 全部完成且已输出；1 仍有章节未下载或未生成输出；2 用法错误。\n";

// Takes "--name value" / "--name=value" out of args; nullopt-like empty result when absent.
Result<std::string> takeOption(std::vector<std::string>& args, const std::string& name, bool& found) {
    found = false;
    std::string value;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            break;
        }
        if (args[i] == name) {
            if (i + 1 >= args.size()) {
                return Result<std::string>::failure(name + " 缺少值");
            }
            value = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            found = true;
            --i;
        } else if (args[i].rfind(name + "=", 0) == 0) {
            value = args[i].substr(name.size() + 1);
            args.erase(args.begin() + static_cast<long>(i));
            found = true;
            --i;
        }
    }
    return value;
}

std::string trimName(std::string_view text) {
    constexpr std::string_view ideographic = "\u3000";
    auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    bool changed = true;
    while (changed) {
        changed = false;
        while (!text.empty() && space(text.front())) {
            text.remove_prefix(1), changed = true;
        }
        while (!text.empty() && space(text.back())) {
            text.remove_suffix(1), changed = true;
        }
        if (text.starts_with(ideographic)) {
            text.remove_prefix(ideographic.size()), changed = true;
        }
        if (text.ends_with(ideographic)) {
            text.remove_suffix(ideographic.size()), changed = true;
        }
    }
    return std::string(text);
}

bool parseInt(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        out = std::stoi(text, &used);
        return used == text.size();
    } catch (...) {
        return false;
    }
}

// Takes a flag without a value out of args; true when it was there.
bool takeFlag(std::vector<std::string>& args, std::string_view name) {
    bool found = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            break;
        }
        if (args[i] == name) {
            args.erase(args.begin() + static_cast<long>(i));
            found = true;
            --i;
        }
    }
    return found;
}

std::string chapterTitle(const CaptureRunner& runner, std::int64_t index) {
    const auto& rows = runner.rows();
    return index >= 0 && static_cast<std::size_t>(index) < rows.size()
               ? rows[static_cast<std::size_t>(index)].title
               : std::string();
}

nlohmann::ordered_json chapterJson(const CaptureRunner& runner, std::int64_t index) {
    return {{"chapter", index + 1}, {"title", chapterTitle(runner, index)}};
}

// The integrity report as an object; chapters by their position in the contents (from 1).
nlohmann::ordered_json reportJson(const CaptureRunner& runner, const IntegrityReport& report) {
    using nlohmann::ordered_json;
    ordered_json missing = ordered_json::array(), rejected = ordered_json::array(),
                 duplicated = ordered_json::array(), shortOnes = ordered_json::array(),
                 gaps = ordered_json::array(), retried = ordered_json::array();
    for (auto index : report.missing) {
        missing.push_back(chapterJson(runner, index));
    }
    for (const auto& r : report.rejected) {
        ordered_json item = chapterJson(runner, r.index);
        item["reason"] = r.reason;
        rejected.push_back(item);
    }
    for (const auto& d : report.duplicated) {
        ordered_json item = chapterJson(runner, d.index);
        item["sameAs"] = d.sameAs + 1;
        duplicated.push_back(item);
    }
    for (auto index : report.suspiciouslyShort) {
        shortOnes.push_back(chapterJson(runner, index));
    }
    for (const auto& g : report.gaps) {
        ordered_json item = chapterJson(runner, g.afterIndex);
        item["firstMissing"] = g.firstMissing;
        item["lastMissing"] = g.lastMissing;
        gaps.push_back(item);
    }
    for (const auto& r : report.retried) {
        ordered_json item = chapterJson(runner, r.index);
        item["reasons"] = r.reasons;
        retried.push_back(item);
    }
    return {{"clean", report.clean()},
            {"missing", missing},
            {"rejected", rejected},
            {"duplicated", duplicated},
            {"short", shortOnes},
            {"gaps", gaps},
            {"retried", retried},
            {"toRecapture", [&] {
                 ordered_json list = ordered_json::array();
                 for (auto index : report.toRecapture()) {
                     list.push_back(index + 1);
                 }
                 return list;
             }()}};
}

void printReport(const CaptureRunner& runner, const IntegrityReport& report) {
    std::vector<std::string> titles;
    titles.reserve(runner.rows().size());
    for (const auto& r : runner.rows()) {
        titles.push_back(r.title);
    }
    std::cerr << integritySummary(report) << '\n';
    for (const ReportLine& line : integrityReportLines(report, titles)) {
        std::cerr << "  " << line.text << '\n';
    }
}

bool knownChapterCode(const std::string& code) {
    if (code == STR_CODE_SAME_AS_TOC) {
        return true;
    }
    for (auto c : STRS_COMBOBOX_CODE) {
        if (c == code) {
            return true;
        }
    }
    return isKnownEncoding(code);
}

}  // namespace

int runAddCommand(const CliContext& context, const std::vector<std::string>& input) {
    std::vector<std::string> args = input;
    bool hasName = false, hasModel = false, hasChapterCode = false;
    auto name = takeOption(args, "--name", hasName);
    auto model = takeOption(args, "--save-model", hasModel);
    auto chapterCode = takeOption(args, "--chapter-code", hasChapterCode);
    if (!name || !model || !chapterCode) {
        std::cerr << (!name    ? name.error()
                      : !model ? model.error()
                               : chapterCode.error())
                  << '\n'
                  << kAddUsage;
        return 2;
    }
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << kAddUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kAddUsage << ruleKeysHelp();
        return 0;
    }
    if (options->positional.size() != 1) {
        std::cerr << kAddUsage;
        return 2;
    }
    auto rules = rulesFromOptions(*options);
    if (!rules) {
        std::cerr << rules.error() << '\n';
        return 2;
    }
    int saveModel = -1;
    if (hasModel && (!parseInt(*model, saveModel) || saveModel < 0 || saveModel > 7)) {
        std::cerr << "--save-model 应为 0 到 7：" << *model << '\n';
        return 2;
    }
    std::string textCode = hasChapterCode ? *chapterCode : std::string(STR_CODE_SAME_AS_TOC);
    if (!knownChapterCode(textCode)) {
        std::cerr << "--chapter-code 未知的编码：" << textCode << '\n';
        return 2;
    }

    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    fs::create_directories(folder.data, ec);
    createSetupTable(folder);
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    const std::string url = options->positional.front();
    WalkProgress progress(context.terminal);
    const bool showProgress = !options->quiet && rules->DirPage != 1;
    DirectoryResult directory = getPageChapterHyperlinks(
        url, options->code, rules->DirPage, rules->DirPageModel, rules->DirPageUrl, rules->DirModel,
        rules->DirTagName, rules->DirAttrName, rules->DirAttrValue, rules->DirRegular,
        showProgress ? &progress : nullptr, options->timeout, options->tries, rules->BookNameTag,
        rules->BookNameAttr, rules->BookNameValue);

    NewTask task;
    for (const PageLinks& page : directory.pages) {
        for (std::size_t i = 0; i < page.urls.size() && i < page.names.size(); ++i) {
            task.chapters.push_back({trimName(page.names[i]), page.urls[i]});
        }
    }
    if (task.chapters.empty()) {
        std::cerr << (directory.error.empty() ? "未发现有章节链接存在，无法创建任务！" : directory.error)
                  << '\n';
        return 1;
    }
    // A task short of the chapters behind a page that failed to arrive would look complete later.
    if (!directory.warning.empty()) {
        std::cerr << directory.warning << "\n未创建任务，请稍后重试。\n";
        return 1;
    }
    task.name = hasName ? *name : trimName(directory.bookName);
    if (trimName(task.name).empty()) {
        task.name = "未命名书籍";
    }
    task.url = url;
    task.code = settings.Code;
    task.saveModel = saveModel >= 0 ? saveModel : settings.SaveModel;
    task.save = (fs::path(settings.SavePath) / legalFileName(task.name)).string();
    // The chapter pages' encoding is a name the decoder knows, or detection: "同目录页" is resolved here.
    // "同目录页" takes the contents page's encoding only when the user named one: an encoding found on
    // the contents page is that page's alone (a plain-ASCII contents page says nothing of the
    // chapters), so each chapter page is then decided on its own bytes.
    if (textCode == STR_CODE_SAME_AS_TOC) {
        textCode = options->code;
    }
    task.rules = makeRuleList(*rules, options->code, textCode);
    // The save folder's parent is made here: the capture creates only the last level.
    fs::create_directories(fs::path(task.save).parent_path(), ec);
    auto id = storeTask(folder, task);
    if (!id) {
        std::cerr << "任务保存失败：" << id.error() << '\n';
        return 1;
    }
    std::cout << *id << '\n';
    return 0;
}

int runRunCommand(const CliContext& context, const std::vector<std::string>& input) {
    std::vector<std::string> args = input;
    bool hasMode = false;
    auto modeText = takeOption(args, "--mode", hasMode);
    if (!modeText) {
        std::cerr << modeText.error() << '\n' << kRunUsage;
        return 2;
    }
    int mode = CAPTURE_SMART;
    if (hasMode) {
        if (*modeText == "smart") {
            mode = CAPTURE_SMART;
        } else if (*modeText == "multi") {
            mode = CAPTURE_MULTI;
        } else if (*modeText == "single") {
            mode = CAPTURE_SINGLE;
        } else {
            std::cerr << "--mode 应为 smart、multi 或 single：" << *modeText << '\n';
            return 2;
        }
    }
    const bool writeAnyway = takeFlag(args, "--write-anyway");
    bool hasConvert = false;
    auto convertText = takeOption(args, "--convert", hasConvert);
    if (!convertText) {
        std::cerr << convertText.error() << '\n' << kRunUsage;
        return 2;
    }
    std::optional<TextConversion> conversion;
    if (hasConvert) {
        TextConversion parsed{};
        if (!parseTextConversion(*convertText, parsed)) {
            std::cerr << "--convert 应为 t2s 或 s2t：" << *convertText << '\n';
            return 2;
        }
        conversion = parsed;
    }
    auto options = parseCliOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << kRunUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kRunUsage;
        return 0;
    }
    int taskId = 0;
    if (options->positional.size() != 1 || !parseInt(options->positional.front(), taskId) || taskId <= 0) {
        std::cerr << kRunUsage;
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);

    RunnerConfig config;
    config.folder = folder;
    config.taskId = taskId;
    config.mode = mode;
    config.threads = settings.Thread;
    config.autoTry = settings.AutoTry;
    config.timeout = settings.Timeout;
    config.tries = settings.TryTime;
    // --timeout / --try given on the command line win over the stored settings.
    for (const auto& a : args) {
        if (a == "--timeout" || a.rfind("--timeout=", 0) == 0) {
            config.timeout = options->timeout;
        }
        if (a == "--try" || a.rfind("--try=", 0) == 0) {
            config.tries = options->tries;
        }
    }
    const bool json = options->json;
    const bool quiet = options->quiet;
    const bool bar = context.terminal && !quiet;
    CaptureRunner* runner = nullptr;
    bool pauseTold = false;
    ProgressFigures figures;
    const auto started = std::chrono::steady_clock::now();
    // Rows counted in `done`: a complete row whose file went missing is reported incomplete and then
    // complete again, and must not be counted twice.
    std::vector<bool> counted;
    auto drawBar = [&] {
        figures.total = runner->rows().size();
        figures.elapsed = std::chrono::steady_clock::now() - started;
        std::fprintf(stderr, "\r%s\033[K", progressLine(figures).c_str());
        std::fflush(stderr);
    };
    RunnerHooks hooks;
    hooks.rowChanged = [&](std::size_t row, bool) {
        const RunnerRow& r = runner->rows()[row];
        if (row >= counted.size()) {
            counted.resize(runner->rows().size(), false);
        }
        if (!r.complete) {
            if (counted[row]) {
                counted[row] = false;
                --figures.done;
            }
            return;
        }
        if (!counted[row]) {
            counted[row] = true;
            ++figures.done;
            ++figures.doneThisRun;
        }
        if (bar) {
            drawBar();
        } else if (!quiet && !json) {
            std::cout << "完成 " << r.filename << ' ' << r.size << '\n' << std::flush;
        }
    };
    // A pause is told once, when it begins; the bar keeps counting.
    hooks.paused = [&](const PauseEvent& event) {
        if (event.secondsLeft <= 0) {
            pauseTold = false;
            return;
        }
        if (quiet || pauseTold) {
            return;
        }
        if (bar) {
            std::fputc('\n', stderr);
        }
        std::cerr << event.text << "（" << event.host << "）\n";
        pauseTold = true;
    };
    hooks.failuresShown = [&](const std::vector<std::size_t>& rows) {
        figures.failed = rows.size();
        if (bar) {
            drawBar();
        }
    };
    hooks.status = [&](const std::string& text) {
        if (quiet) {
            return;
        }
        if (text.rfind("@1", 0) == 0 && text.find("%@1") != std::string::npos) {
            return;  // progress lines
        }
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '@' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
                ++i;
            } else {
                plain += text[i];
            }
        }
        if (bar) {
            std::fputc('\n', stderr);
        }
        std::cerr << plain << '\n';
    };
    hooks.outputStarted = [&] {
        if (quiet) {
            return;
        }
        if (bar) {
            std::fputc('\n', stderr);
        }
        std::cerr << "开始生成输出文件...\n";
    };
    if (conversion) {
        hooks.output = [&] { return outputTaskFile(folder, taskId, conversion); };
    }
    hooks.confirmOutput = [&](const IntegrityReport&) { return writeAnyway; };
    CaptureRunner capture(config, hooks);
    runner = &capture;
    if (auto loaded = capture.load(); !loaded) {
        std::cerr << "无法读取任务 " << taskId << "：" << loaded.error() << '\n';
        return 1;
    }
    counted.assign(capture.rows().size(), false);
    for (std::size_t i = 0; i < capture.rows().size(); ++i) {
        counted[i] = capture.rows()[i].complete;
        figures.done += capture.rows()[i].complete;
    }
    capture.autoCaptureAction();
    capture.overTask(false);

    std::vector<const RunnerRow*> missing;
    for (const auto& r : capture.rows()) {
        if (!r.complete) {
            missing.push_back(&r);
        }
    }
    if (bar) {
        std::fputc('\n', stderr);
    }
    const IntegrityReport report = capture.integrityReport();
    if (capture.politeEnabled() && !quiet && (!report.clean() || !report.retried.empty())) {
        printReport(capture, report);
    }
    if (json) {
        nlohmann::ordered_json out = {
            {"task", taskId},
            {"chapters", capture.rows().size()},
            {"complete", capture.rows().size() - missing.size()},
            {"finished", capture.finished()},
            {"output",
             capture.finished() ? nlohmann::ordered_json(capture.task().filename) : nlohmann::ordered_json()},
            {"error", capture.finished() ? std::string() : capture.lastOutputError()},
            {"rejected",
             {{"blockPage", capture.rejectedCount(ChapterRejection::BlockPage)},
              {"duplicate", capture.rejectedCount(ChapterRejection::SameAsAnother)},
              {"short", capture.rejectedCount(ChapterRejection::TooShort)}}},
            {"report", reportJson(capture, report)}};
        std::cout << out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    }
    if (!missing.empty()) {
        std::cerr << "仍有 " << missing.size() << " 个章节未下载：\n";
        for (const RunnerRow* r : missing) {
            std::cerr << "  " << r->filename << '\t' << r->url << '\n';
        }
    }
    if (!capture.finished()) {
        // Chapters missing after every retry say enough; a refused output says why as well.
        if (missing.empty() || !capture.lastOutputError().empty()) {
            std::cerr << "输出文件未能生成：" << capture.lastOutputError() << '\n';
        }
        if (!capture.lastOutputError().empty() && !report.toRecapture().empty()) {
            std::cerr << "重新运行可再次捕获这些章节；加 --write-anyway 仍然生成输出文件。\n";
        }
        return 1;
    }
    if (!missing.empty()) {
        return 1;
    }
    if (!json) {
        std::cout << "输出：" << capture.task().filename << '\n';
    }
    return 0;
}

}  // namespace tomewick::cli
