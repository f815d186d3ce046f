#include "tasks/integrity_text.h"

#include <algorithm>

namespace tomewick {

namespace {

std::string titleOf(const std::vector<std::string>& titles, std::int64_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < titles.size() &&
        !titles[static_cast<std::size_t>(index)].empty()) {
        return titles[static_cast<std::size_t>(index)];
    }
    return "第" + std::to_string(index + 1) + "个章节";
}

std::string joined(const std::vector<std::string>& reasons) {
    std::string out;
    for (const std::string& r : reasons) {
        if (!out.empty()) {
            out += "；";
        }
        out += r;
    }
    return out;
}

}  // namespace

std::vector<ReportLine> integrityReportLines(const IntegrityReport& report,
                                             const std::vector<std::string>& titles) {
    std::vector<ReportLine> lines;
    auto add = [&](ReportLineKind kind, std::int64_t index, const std::string& what) {
        lines.push_back({kind, index, titleOf(titles, index) + "：" + what});
    };
    for (auto index : report.missing) {
        add(ReportLineKind::Missing, index, "未下载");
    }
    for (const auto& r : report.rejected) {
        add(ReportLineKind::Rejected, r.index,
            "已拒收，" + r.reason + (r.shared ? "（多个章节返回相同的内容，不会保留）" : ""));
    }
    for (const auto& k : report.kept) {
        add(ReportLineKind::Kept, k.index, "已保留，曾拒收：" + k.reason);
    }
    for (const auto& d : report.duplicated) {
        add(ReportLineKind::Duplicated, d.index, "与“" + titleOf(titles, d.sameAs) + "”内容相同");
    }
    for (auto index : report.suspiciouslyShort) {
        add(ReportLineKind::Short, index, "内容过短");
    }
    for (const auto& g : report.gaps) {
        const std::string numbers =
            g.firstMissing == g.lastMissing
                ? "第" + std::to_string(g.firstMissing) + "章"
                : "第" + std::to_string(g.firstMissing) + "至" + std::to_string(g.lastMissing) + "章";
        add(ReportLineKind::Gap, g.afterIndex, "之后缺少" + numbers);
    }
    for (const auto& r : report.retried) {
        add(ReportLineKind::Retried, r.index, "重试后下载成功（" + joined(r.reasons) + "）");
    }
    for (const auto& i : report.illustrations) {
        add(ReportLineKind::Illustration, i.index,
            "插图 " + i.file + " 未能获取（" + i.url + "），生成输出时再试，不影响成书");
    }
    // Contents order; a chapter's own faults before the gap after it.
    std::stable_sort(lines.begin(), lines.end(), [](const ReportLine& a, const ReportLine& b) {
        if (a.index != b.index) {
            return a.index < b.index;
        }
        return (a.kind == ReportLineKind::Gap) < (b.kind == ReportLineKind::Gap);
    });
    return lines;
}

std::string integritySummary(const IntegrityReport& report) {
    return "完整性检查：缺失" + std::to_string(report.missing.size()) + "章，拒收" +
           std::to_string(report.rejected.size()) + "章，重复" + std::to_string(report.duplicated.size()) +
           "章，过短" + std::to_string(report.suspiciouslyShort.size()) + "章，编号缺口" +
           std::to_string(report.gaps.size()) + "处，重试后成功" + std::to_string(report.retried.size()) +
           "章" + (report.kept.empty() ? "" : "，保留" + std::to_string(report.kept.size()) + "章") +
           (report.illustrations.empty()
                ? ""
                : "，插图未能获取" + std::to_string(report.illustrations.size()) + "张");
}

}  // namespace tomewick
