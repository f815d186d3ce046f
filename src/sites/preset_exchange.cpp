#include "sites/preset_exchange.h"

#include <fstream>
#include <sstream>

#include "engine/file_utils.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view kProgressTitle = "导入预设网站";

Result<std::string> readWholeFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Result<std::string>::failure("无法打开文件");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        return Result<std::string>::failure("读取失败");
    }
    return bytes.str();
}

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

Result<std::filesystem::path> createErrorLog(const ProgramFolder& folder, const ExchangeFile& file,
                                             const std::vector<const IniSection*>& sections) {
    std::vector<IniSection> out;
    if (file.versionSection) {
        out.push_back(*file.versionSection);
    }
    for (const IniSection* s : sections) {
        out.push_back(*s);
    }
    const std::filesystem::path path = folder.errorFile();
    if (Status s = writeFileAtomically(path, writeIni(out)); !s) {
        return Result<std::filesystem::path>::failure(s.error());
    }
    return path;
}

Result<ImportReport> importPresets(const ProgramFolder& folder, const std::filesystem::path& file,
                                   ProgressReporter* progress) {
    using R = Result<ImportReport>;
    auto bytes = readWholeFile(file);
    if (!bytes) {
        return R::failure(bytes.error());
    }
    auto exchange = readExchangeText(*bytes);
    if (!exchange) {
        return R::failure(exchange.error());
    }
    auto stored = countSites(folder);
    if (!stored) {
        return R::failure(stored.error());
    }
    const std::int64_t n = *stored;

    ImportReport report;
    std::vector<const IniSection*> failedSections;
    if (progress) {
        progress->open(kProgressTitle, exchange->sectionCount);
    }
    for (const IniSection& section : exchange->presets) {
        if (progress && progress->cancelled()) {
            report.cancelled = true;
            break;
        }
        ++report.visited;
        ParsedPreset preset = parsePresetSection(section, exchange->version);
        if (progress) {
            progress->update(report.visited, preset.name);
        }
        if (preset.outcome == PresetOutcome::MissingBase) {
            ++report.missingBase;
            failedSections.push_back(&section);
            continue;
        }
        if (isExistWebsite(folder, preset.site.domain)) {
            ++report.present;
            continue;
        }
        if (preset.outcome == PresetOutcome::FailedRule) {
            ++report.failed;
            failedSections.push_back(&section);
            continue;
        }
        preset.site.sort = n + report.imported + 1;
        auto id = insertPresetSite(folder, preset.site, preset.rules);
        if (!id) {
            ++report.unwritten;
            report.databaseError = id.error();
            failedSections.push_back(&section);
            continue;
        }
        preset.site.id = *id;
        ++report.imported;
        report.added.push_back(std::move(preset.site));
    }
    if (progress) {
        progress->close();
    }
    if (!failedSections.empty()) {
        auto written = createErrorLog(folder, *exchange, failedSections);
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
    if (r.failed > 0) {
        text += "存在错误规则的预设网站有@1" + std::to_string(r.failed) + "@1个，";
    }
    const bool anyFailure = r.failed + r.missingBase + r.unwritten > 0;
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
