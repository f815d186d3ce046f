// tomewick-cli run: a stored download task captured without the windows, over the same program
// folder the windows use.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_help.h"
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

std::string chapterTitle(const std::vector<RunnerRow>& rows, std::int64_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < rows.size()
               ? rows[static_cast<std::size_t>(index)].title
               : std::string();
}

nlohmann::ordered_json chapterJson(const std::vector<RunnerRow>& runner, std::int64_t index) {
    return {{"chapter", index + 1}, {"title", chapterTitle(runner, index)}};
}

// The integrity report as an object; chapters by their position in the contents (from 1).
nlohmann::ordered_json reportJson(const std::vector<RunnerRow>& runner, const IntegrityReport& report) {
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

}  // namespace

std::string settledRunJson(const ProgramFolder& folder, std::int64_t taskId) {
    auto task = loadTask(folder, taskId);
    auto counts = loadTaskCount(folder, taskId);
    const TaskCounts count = counts ? *counts : TaskCounts{};
    const bool finished = task && !task->filename.empty() && count.complete == count.total;
    nlohmann::ordered_json out = {
        {"task", taskId},
        {"chapters", count.total},
        {"complete", count.complete},
        {"finished", finished},
        {"output", finished ? nlohmann::ordered_json(task->filename) : nlohmann::ordered_json()},
        {"error", ""},
        {"rejected", {{"blockPage", 0}, {"duplicate", 0}, {"short", 0}}},
        {"report", reportJson({}, IntegrityReport{})}};
    return out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int runRunCommand(const CliContext& context, const std::vector<std::string>& input) {
    std::vector<std::string> args = input;
    bool hasMode = false;
    auto modeText = takeOption(args, "--mode", hasMode);
    if (!modeText) {
        std::cerr << modeText.error() << '\n' << usageLine("run");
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
        std::cerr << convertText.error() << '\n' << usageLine("run");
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
        std::cerr << options.error() << '\n' << usageLine("run");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("run");
        return 0;
    }
    int taskId = 0;
    if (options->positional.size() != 1 || !parseInt(options->positional.front(), taskId) || taskId <= 0) {
        std::cerr << usageLine("run");
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    // A folder without tasks then says that the task is not there, not which table is missing.
    std::error_code made;
    fs::create_directories(folder.data, made);
    createTaskTables(folder);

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
    // The bar is redrawn in place; where even its shortest form cannot fit, plain lines instead.
    bool bar = context.terminal && !quiet;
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
        const auto line = fittedProgressLine(figures, context.columns);
        if (!line) {
            bar = false;
            return;
        }
        std::fprintf(stderr, "\r%s\033[K", line->c_str());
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
            {"report", reportJson(capture.rows(), report)}};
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
        // Quiet: the bare path, for a script to use.
        std::cout << (quiet ? "" : "输出：") << capture.task().filename << '\n';
    }
    return 0;
}

}  // namespace tomewick::cli
