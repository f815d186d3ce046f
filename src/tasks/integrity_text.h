#pragma once

// The integrity report as lines a person reads: one per chapter it names (and one per numbering gap),
// in contents order, for the task window's list and the command line.

#include <cstdint>
#include <string>
#include <vector>

#include "tasks/chapter_checks.h"

namespace tomewick {

enum class ReportLineKind { Missing, Rejected, Duplicated, Short, Gap, Retried, Kept, Illustration };

struct ReportLine {
    ReportLineKind kind = ReportLineKind::Missing;
    std::int64_t index = 0;  // the chapter's row; for a gap, the numbered chapter before it
    std::string text;        // "第5章 标题：内容过短" and the like
};

// `titles` are the chapter titles by row.
std::vector<ReportLine> integrityReportLines(const IntegrityReport& report,
                                             const std::vector<std::string>& titles);

// "完整性检查：缺失1章，拒收2章，重复0章，过短0章，编号缺口0处，重试后成功3章", and "，保留N章"
// when chapters were kept with their refused text, "，插图未能获取N张" when illustrations are missing.
std::string integritySummary(const IntegrityReport& report);

}  // namespace tomewick
