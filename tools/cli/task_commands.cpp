// tomewick-cli run: a stored download task captured without the windows, over the same program
// folder the windows use.

#include <unistd.h>

#include <algorithm>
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
#include "run_options.h"
#include "run_progress.h"
#include "storage/db_operations.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "tasks/capture_runner.h"
#include "tasks/ebook_convert.h"
#include "tasks/final_output.h"
#include "tasks/integrity_text.h"
#include "tasks/task_repair.h"

namespace tomewick::cli {

namespace {

namespace fs = std::filesystem;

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
        item["keepable"] = r.keepable;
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
    ordered_json kept = ordered_json::array();
    for (const auto& k : report.kept) {
        ordered_json item = chapterJson(runner, k.index);
        item["reason"] = k.reason;
        kept.push_back(item);
    }
    ordered_json illustrations = ordered_json::array();
    for (const auto& i : report.illustrations) {
        ordered_json item = chapterJson(runner, i.index);
        item["file"] = i.file;
        item["url"] = i.url;
        illustrations.push_back(item);
    }
    return {{"clean", report.clean()},
            {"missing", missing},
            {"rejected", rejected},
            {"duplicated", duplicated},
            {"short", shortOnes},
            {"gaps", gaps},
            {"retried", retried},
            {"kept", kept},
            {"illustrations", illustrations},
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

RunnerConfig runnerConfig(const ProgramFolder& folder, const Settings& settings, const RunOptions& options) {
    RunnerConfig config;
    config.folder = folder;
    config.taskId = options.taskId;
    config.mode = options.mode;
    config.threads = settings.Thread;
    config.autoTry = settings.AutoTry;
    config.timeout = options.timeout.value_or(settings.Timeout);
    config.tries = options.tries.value_or(settings.TryTime);
    return config;
}

// What the run left: the report, the JSON object, the missing chapters, the output; the exit code.
int reportRun(const CaptureRunner& capture, const RunOptions& options) {
    std::vector<const RunnerRow*> missing;
    for (const auto& r : capture.rows()) {
        if (!r.complete) {
            missing.push_back(&r);
        }
    }
    const IntegrityReport report = capture.integrityReport();
    if (capture.politeEnabled() && !options.quiet &&
        (!report.clean() || !report.retried.empty() || !report.kept.empty() ||
         !report.illustrations.empty())) {
        printReport(capture, report);
    }
    if (options.json) {
        nlohmann::ordered_json out = {
            {"task", options.taskId},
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
        if (!options.keepListed && !report.keepable().empty()) {
            std::cerr << "加 --keep-listed 可按拒收时的内容保留 " << report.keepable().size()
                      << " 个拒收的章节。\n";
        }
        return 1;
    }
    if (!missing.empty()) {
        return 1;
    }
    if (!options.json) {
        // Quiet: the bare path, for a script to use.
        std::cout << (options.quiet ? "" : "输出：") << capture.task().filename << '\n';
    }
    return 0;
}

// --reset-pace, and the pace a site is captured at when an earlier task taught it; false when the
// pace could not be reset.
bool tellPace(CaptureRunner& capture, const RunOptions& options) {
    if (options.resetPace) {
        auto forgotten = capture.resetPace();
        if (!forgotten) {
            std::cerr << "未能重置网站节奏：" << forgotten.error() << '\n';
            return false;
        }
        if (!options.quiet) {
            std::string sites;
            for (const std::string& site : *forgotten) {
                sites += (sites.empty() ? "" : "、") + site;
            }
            std::cerr << (sites.empty() ? "本任务的网站没有学得的节奏。" : "已重置网站节奏：" + sites + "。")
                      << '\n';
        }
    }
    const std::vector<PaceInUse> sites = capture.paceInUse();
    const bool learned =
        std::any_of(sites.begin(), sites.end(), [](const PaceInUse& p) { return p.learned; });
    if (learned && !options.quiet) {
        std::cerr << paceInUseText(sites, capture.politeEnabled(), capture.threads())
                  << "（--reset-pace 按线程设置重新开始）\n";
    }
    return true;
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

int runRunCommand(const CliContext& context, const std::vector<std::string>& args, bool lockHeld) {
    auto options = parseRunOptions(args);
    if (!options) {
        std::cerr << options.error() << '\n' << usageLine("run");
        return 2;
    }
    if (options->help) {
        std::cout << commandHelp("run");
        return 0;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    // A folder without tasks then says that the task is not there, not which table is missing.
    std::error_code made;
    fs::create_directories(folder.data, made);
    createTaskTables(folder);
    // Another capture of the same task would write its chapters under the same names; what a killed
    // update left is put right before the rows are read.
    TaskLock lock;
    if (!lockHeld) {
        if (auto task = loadTask(folder, options->taskId); !task) {
            std::cerr << "无法读取任务 " << options->taskId << "：" << task.error() << '\n';
            return 1;
        }
        TaskRepair repair;
        auto taken = claimTask(folder, options->taskId, &repair);
        if (!taken) {
            std::cerr << taken.error() << '\n';
            return 1;
        }
        lock = std::move(*taken);
        if (repair.renamesUndone > 0 && !options->quiet) {
            std::cerr << "上次更新被中断：已将 " << repair.renamesUndone << " 个章节文件改回原名。\n";
        }
        if (repair.chaptersLost > 0 && !options->quiet) {
            std::cerr
                << repair.chaptersLost
                << " 个最近下载的章节文件与记录的大小或校验值不符（系统崩溃或断电后丢失），将重新下载。\n";
        }
    }

    // The setting EbookFormat when --format does not say.
    if (!options->format && settings.EbookFormat > 0 &&
        settings.EbookFormat <= static_cast<int>(STRS_EBOOK_FORMATS.size())) {
        options->format = std::string(STRS_EBOOK_FORMATS[static_cast<std::size_t>(settings.EbookFormat - 1)]);
    }
    if (options->format && !findEbookConvert()) {
        std::cerr << STR_CALIBRE_MISSING << '\n';
        return 1;
    }
    RunProgress progress(context, options->quiet, options->json);
    RunnerHooks hooks = progress.hooks();
    hooks.output = [&]() -> Result<OutputResult> {
        // Made before the output, whose form may delete the chapter files; from the EPUB after it.
        const auto task = loadTask(folder, options->taskId);
        const bool fromEpub = task && convertsFromOutput(task->saveModel);
        auto convert = [&] {
            auto book = convertTaskBook(folder, options->taskId, *options->format, options->conversion);
            if (!book) {
                std::cerr << book.error() << '\n';
            } else if (!options->quiet) {
                std::cerr << "已生成 " << book->string() << '\n';
            }
        };
        if (options->format && !fromEpub) {
            convert();
        }
        auto out = outputTaskFile(folder, options->taskId, options->conversion);
        if (out && options->format && fromEpub) {
            convert();
        }
        if (out && !options->quiet) {
            for (const std::string& image : out->missingImages) {
                std::cerr << "插图未能获取：" << image << '\n';
            }
        }
        return out;
    };
    hooks.confirmOutput = [&](const IntegrityReport&) { return options->writeAnyway; };
    CaptureRunner capture(runnerConfig(folder, settings, *options), hooks);
    if (auto loaded = capture.load(); !loaded) {
        std::cerr << "无法读取任务 " << options->taskId << "：" << loaded.error() << '\n';
        return 1;
    }
    if (!tellPace(capture, *options)) {
        return 1;
    }
    progress.loaded(capture);
    capture.autoCaptureAction();
    if (options->keepListed && !capture.finished()) {
        const CaptureRunner::KeepResult kept = capture.keepListed();
        if (!options->quiet) {
            std::cerr << "已保留 " << kept.kept << " 个拒收的章节";
            if (kept.left > 0) {
                std::cerr << "，仍有 " << kept.left << " 个章节需要重新捕获";
            }
            std::cerr << "。\n";
        }
    }
    capture.overTask(false);
    progress.finished();
    return reportRun(capture, *options);
}

}  // namespace tomewick::cli
