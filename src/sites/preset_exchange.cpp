#include "sites/preset_exchange.h"

#include <utility>

#include "engine/file_utils.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view kProgressTitle = "导入预设网站";

constexpr std::size_t INT_REPORTED_PROBLEMS = 3;

}  // namespace

Result<int> exportPresets(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids,
                          const std::filesystem::path& file) {
    std::vector<ExchangePreset> presets;
    for (std::int64_t id : site_ids) {
        auto site = loadSite(folder, id);
        auto rules = loadSiteRules(folder, id);
        if (!site || !rules) {
            return Result<int>::failure(!site ? site.error() : rules.error());
        }
        presets.push_back({std::move(*site), std::move(*rules)});
    }
    if (Status s = writeFileAtomically(file, writeIni(buildExportSections(presets))); !s) {
        return Result<int>::failure(s.error());
    }
    return static_cast<int>(presets.size());
}

std::string exportMessage(int count, const std::string& path) {
    return "已成功将当前列表中的@1" + std::to_string(count) + "@1个预设网站规则导出到“@2" + path +
           "@2”文件中。";
}

Result<std::filesystem::path> createErrorLog(const ProgramFolder& folder,
                                             const std::optional<IniSection>& versionSection,
                                             const std::vector<IniSection>& sections) {
    std::vector<IniSection> out;
    if (versionSection) {
        out.push_back(*versionSection);
    }
    out.insert(out.end(), sections.begin(), sections.end());
    const std::filesystem::path path = folder.errorFile();
    if (Status s = writeFileAtomically(path, writeIni(out)); !s) {
        return Result<std::filesystem::path>::failure(s.error());
    }
    return path;
}

namespace {

// What the first reading of a file tells before anything is imported.
struct FileOutline {
    int sections = 0;
    int version = 2;
    std::optional<IniSection> versionSection;
    bool anyExchangeEntry = false;
};

Result<FileOutline> outlineOf(const std::filesystem::path& file) {
    FileOutline outline;
    Status read = readIniFile(file, INT_MAX_EXCHANGE_FILE_BYTES, [&](IniSection&& section) {
        if (outline.sections++ == 0 && isVersionSection(section)) {
            outline.version = versionOf(section);
            outline.versionSection = std::move(section);
        } else if (!outline.anyExchangeEntry) {
            outline.anyExchangeEntry = holdsExchangeEntries(section);
        }
        return success();
    });
    if (!read) {
        return Result<FileOutline>::failure(read.error());
    }
    if (outline.sections == 0) {
        return Result<FileOutline>::failure("文件中没有任何小节");
    }
    if (!outline.versionSection && !outline.anyExchangeEntry) {
        return Result<FileOutline>::failure("没有任何预设网站的条目");
    }
    return outline;
}

}  // namespace

Result<ImportReport> importPresets(const ProgramFolder& folder, const std::filesystem::path& file,
                                   ProgressReporter* progress) {
    using R = Result<ImportReport>;
    auto outline = outlineOf(file);
    if (!outline) {
        return R::failure(outline.error());
    }
    auto writer = PresetBatchWriter::open(folder);
    if (!writer) {
        return R::failure(writer.error());
    }
    const std::int64_t n = (*writer)->storedCount();

    ImportReport report;
    std::vector<IniSection> failedSections;
    if (progress) {
        progress->open(kProgressTitle, outline->sections);
    }
    bool first = true;
    // Stopping the reading is how a cancel ends it; that is no failure of the file.
    Status read = readIniFile(file, INT_MAX_EXCHANGE_FILE_BYTES, [&](IniSection&& section) -> Status {
        if (std::exchange(first, false) && outline->versionSection) {
            return success();
        }
        if (progress && progress->cancelled()) {
            report.cancelled = true;
            return Status::failure("cancelled");
        }
        ++report.visited;
        ParsedPreset preset = parsePresetSection(section, outline->version);
        if (progress) {
            progress->update(report.visited, preset.name);
        }
        if (preset.outcome == PresetOutcome::MissingBase) {
            ++report.missingBase;
            failedSections.push_back(std::move(section));
            return success();
        }
        if ((*writer)->domainTaken(preset.site.domain)) {
            ++report.present;
            return success();
        }
        if (preset.outcome == PresetOutcome::FailedRule || preset.outcome == PresetOutcome::BadValue) {
            if (preset.outcome == PresetOutcome::BadValue) {
                ++report.badValue;
                if (report.problems.size() < INT_REPORTED_PROBLEMS) {
                    report.problems.push_back(preset.name + "：" + preset.problem);
                }
            } else {
                ++report.failed;
            }
            failedSections.push_back(std::move(section));
            return success();
        }
        preset.site.sort = n + report.imported + 1;
        auto id = (*writer)->insert(preset.site, preset.rules);
        if (!id) {
            ++report.unwritten;
            report.databaseError = id.error();
            failedSections.push_back(std::move(section));
            return success();
        }
        preset.site.id = *id;
        ++report.imported;
        report.added.push_back(std::move(preset.site));
        return success();
    });
    if (progress) {
        progress->close();
    }
    if (Status committed = (*writer)->finish(); !committed) {
        return R::failure(committed.error());
    }
    if (!read && !report.cancelled) {
        // The file changed under the import; what came before stays imported.
        report.databaseError = read.error();
    }
    if (!failedSections.empty()) {
        auto written = createErrorLog(folder, outline->versionSection, failedSections);
        if (written) {
            report.errorFile = *written;
        }
    }
    return report;
}

std::string importMessage(const ImportReport& r) {
    std::string text = "文件中共有@2" + std::to_string(r.visited) + "@2个预设网站，已成功导入@1" +
                       std::to_string(r.imported) + "@1个。";
    if (r.present > 0) {
        text += "有@2" + std::to_string(r.present) + "@2个预设网站已在数据库中！";
    }
    if (r.missingBase > 0) {
        text += "缺少名称、网址、编码或备注的预设网站有@1" + std::to_string(r.missingBase) + "@1个，未导入。";
    }
    if (r.unwritten > 0) {
        text += "有@1" + std::to_string(r.unwritten) + "@1个预设网站未能写入数据库：" + r.databaseError;
    }
    if (r.badValue > 0) {
        text += "有@1" + std::to_string(r.badValue) + "@1个预设网站的规则值有误，未导入（";
        for (std::size_t i = 0; i < r.problems.size(); ++i) {
            text += (i > 0 ? "；" : "") + r.problems[i];
        }
        text += r.problems.size() < static_cast<std::size_t>(r.badValue) ? "……）。" : "）。";
    }
    if (r.failed > 0) {
        text += "存在错误规则的预设网站有@1" + std::to_string(r.failed) + "@1个，";
    }
    const bool anyFailure = r.failed + r.missingBase + r.unwritten + r.badValue > 0;
    if (anyFailure && !r.errorFile.empty()) {
        text +=
            r.failed > 0 ? "已生成错误日志文件（位于工具目录）。" : "已写入错误日志文件（位于工具目录）。";
    } else if (anyFailure) {
        text += "错误日志文件未能写入。";
    }
    return text;
}

std::string importRefusedMessage(const std::filesystem::path& file, const std::string& reason) {
    return "文件“@2" + file.string() + "@2”不是可导入的预设网站文件（" + reason + "），未导入任何预设网站。";
}

std::string plainMessage(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t open = text.find('@', i);
        if (open == std::string_view::npos || open + 1 >= text.size() ||
            (text[open + 1] != '1' && text[open + 1] != '2')) {
            const std::size_t stop = open == std::string_view::npos ? text.size() : open + 1;
            out += text.substr(i, stop - i);
            i = stop;
            continue;
        }
        out += text.substr(i, open - i);
        const std::string_view marker = text.substr(open, 2);
        const std::size_t close = text.find(marker, open + 3);
        if (close == std::string_view::npos) {
            out += marker;
            i = open + 2;
            continue;
        }
        out += text.substr(open + 2, close - open - 2);
        i = close + 2;
    }
    return out;
}

}  // namespace tomewick
