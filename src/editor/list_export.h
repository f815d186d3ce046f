#pragma once

// The chapter list written out for the user: a sectioned text file and an XLSX workbook, each with
// the chapter-page rules beside the chapter names and addresses.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "editor/chapter_list.h"
#include "engine/result.h"
#include "storage/rule_set.h"

namespace tomewick {

struct ExportedRule {
    std::string_view label;
    RuleValue value;
};

// RuleList entries 8 to 22 under their labels: the rule keys' labels, then "目录页编码", "章节页编码".
std::vector<ExportedRule> exportedRules(const RuleList& rules);

// The text export's content with "\n" line ends (written as CR LF): [RULES], [TITLES], [HYPERLINKS].
std::string chapterListText(const ChapterList& list, const RuleList& rules);

// Writes the text export in `code`; the reason on failure (a character the encoding lacks, a folder
// that cannot be written). An existing file is replaced only by a complete new one.
Status exportToText(const std::filesystem::path& file, const ChapterList& list, const RuleList& rules,
                    std::string_view code);

// Writes the workbook: sheet "章节信息表" with names and addresses, sheet "章节页规则设定" with the
// 15 rules (numbers stay numbers). Characters XML cannot hold are left out and a text longer than a cell
// holds (32,767 characters) is cut; `cutCells` gets the number of cut cells. The reason on failure; an
// existing file is kept then.
Status exportToExcel(const std::filesystem::path& file, const ChapterList& list, const RuleList& rules,
                     std::size_t* cutCells = nullptr);

}  // namespace tomewick
