#include "editor/list_export.h"

#include <system_error>

#include <xlsxwriter.h>

#include "engine/file_utils.h"
#include "engine/utf8.h"
#include "engine/xml_text.h"

namespace tomewick {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kFirstExported = 8;
constexpr std::size_t kLastRuleKey = 20;
constexpr std::size_t kLastExported = 22;
// Characters a cell holds (counted in UTF-16 units, as the spreadsheet counts them); libxlsxwriter
// writes nothing at all for a longer text.
constexpr std::size_t kMostCellCharacters = 32767;

// The text as a cell can hold it: characters XML cannot hold removed (one of them makes the whole
// workbook unreadable), cut at the cell's limit, counted in `cut`.
std::string cellText(std::string_view text, std::size_t& cut) {
    std::string safe = xmlSafeText(text);
    std::size_t units = 0, i = 0;
    while (i < safe.size()) {
        const std::size_t at = i;
        units += nextCodePoint(safe, i) > 0xFFFF ? 2 : 1;
        if (units > kMostCellCharacters) {
            safe.resize(at);
            ++cut;
            break;
        }
    }
    return safe;
}

std::string valueText(const RuleValue& value) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*number);
    }
    return std::get<std::string>(value);
}

// Closes the workbook on every path out; workbook_close frees it.
struct Workbook {
    lxw_workbook* book;
    ~Workbook() {
        if (book) {
            workbook_close(book);
        }
    }
    lxw_error close() {
        lxw_error error = workbook_close(book);
        book = nullptr;
        return error;
    }
};

Status writeError(lxw_error error, const fs::path& file) {
    return Status::failure("无法写入文件 " + file.string() + ": " + lxw_strerror(error));
}

}  // namespace

std::vector<ExportedRule> exportedRules(const RuleList& rules) {
    std::vector<ExportedRule> out;
    for (std::size_t i = kFirstExported; i <= kLastExported; ++i) {
        std::string_view label = i <= kLastRuleKey       ? STRS_RULES_DEFINE_NAMES[i].label
                                 : i == kLastRuleKey + 1 ? std::string_view("目录页编码")
                                                         : std::string_view("章节页编码");
        out.push_back({label, rules[i]});
    }
    return out;
}

std::string chapterListText(const ChapterList& list, const RuleList& rules) {
    std::string text = "[RULES] 本段信息为网站的章节捕获规则，如只不需要导入本软件可自行删除\n\n";
    for (const ExportedRule& rule : exportedRules(rules)) {
        text += std::string(rule.label) + "=" + valueText(rule.value) + "\n";
    }
    text += "\n[TITLES] 本段信息为章节标题部分\n\n";
    for (const ChapterItem& item : list.rows()) {
        text += item.name + "\n";
    }
    text += "\n[HYPERLINKS] 本段信息为章节的链接部分\n\n";
    for (std::size_t row = 0; row < list.size(); ++row) {
        text += list[row].url;
        if (row + 1 < list.size()) {
            text += "\n";
        }
    }
    return text;
}

Status exportToText(const fs::path& file, const ChapterList& list, const RuleList& rules,
                    std::string_view code) {
    return writeTextFile(file, chapterListText(list, rules), code);
}

Status exportToExcel(const fs::path& file, const ChapterList& list, const RuleList& rules,
                     std::size_t* cutCells) {
    if (file.filename().empty()) {
        return Status::failure("不是文件名: " + file.string());
    }
    // Written beside the target and renamed into place, so a failed export leaves no half workbook.
    const fs::path temp = file.parent_path() / ("." + file.filename().string() + ".part");
    const std::string tempName = temp.string();
    Workbook workbook{workbook_new(tempName.c_str())};
    if (!workbook.book) {
        return Status::failure("无法创建文件 " + file.string());
    }
    lxw_worksheet* chapters = workbook_add_worksheet(workbook.book, "章节信息表");
    lxw_worksheet* setup = workbook_add_worksheet(workbook.book, "章节页规则设定");
    if (!chapters || !setup) {
        return Status::failure("无法创建工作表");
    }
    std::size_t cut = 0;
    lxw_error written = LXW_NO_ERROR;
    auto text = [&](lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column, std::string_view value) {
        const std::string cell = cellText(value, cut);
        if (const lxw_error error = worksheet_write_string(sheet, row, column, cell.c_str(), nullptr);
            error != LXW_NO_ERROR && written == LXW_NO_ERROR) {
            written = error;
        }
    };
    worksheet_set_column(chapters, 0, 0, 60, nullptr);
    worksheet_set_column(chapters, 1, 1, 80, nullptr);
    worksheet_write_string(chapters, 0, 0, "章节名称", nullptr);
    worksheet_write_string(chapters, 0, 1, "章节链接", nullptr);
    for (std::size_t row = 0; row < list.size(); ++row) {
        const auto at = static_cast<lxw_row_t>(row + 1);
        text(chapters, at, 0, list[row].name);
        text(chapters, at, 1, list[row].url);
    }
    worksheet_set_column(setup, 0, 0, 20, nullptr);
    worksheet_set_column(setup, 1, 1, 15, nullptr);
    worksheet_write_string(setup, 0, 0, "规则名称", nullptr);
    worksheet_write_string(setup, 0, 1, "规则设定", nullptr);
    lxw_row_t at = 1;
    for (const ExportedRule& rule : exportedRules(rules)) {
        const std::string label(rule.label);
        worksheet_write_string(setup, at, 0, label.c_str(), nullptr);
        if (const auto* number = std::get_if<std::int64_t>(&rule.value)) {
            worksheet_write_number(setup, at, 1, static_cast<double>(*number), nullptr);
        } else {
            // libxlsxwriter leaves the cell of an empty text blank; the row is used by its label.
            text(setup, at, 1, std::get<std::string>(rule.value));
        }
        ++at;
    }
    std::error_code ec;
    if (written != LXW_NO_ERROR) {
        workbook.close();
        fs::remove(temp, ec);
        return writeError(written, file);
    }
    if (lxw_error error = workbook.close(); error != LXW_NO_ERROR) {
        fs::remove(temp, ec);
        return writeError(error, file);
    }
    fs::rename(temp, file, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Status::failure("无法写入文件 " + file.string() + ": " + ec.message());
    }
    if (cutCells) {
        *cutCells = cut;
    }
    return success();
}

}  // namespace tomewick
