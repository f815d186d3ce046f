#include "wizard/rule_summary.h"

#include "engine/constants.h"
#include "engine/url.h"

namespace tomewick {

namespace {

void append(std::vector<RuleRun>& line, std::vector<RuleRun> runs) {
    line.insert(line.end(), std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
}

template <class List>
std::string label(const List& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size())
               ? std::string(list[static_cast<std::size_t>(index)])
               : std::string();
}

std::vector<RuleRun> paging(bool on, int count, bool automatic, int model, const std::string& part) {
    if (!on) {
        return insertRuleRuns("", "不分页", "");
    }
    std::vector<RuleRun> runs =
        insertRuleRuns("页数", automatic && count == 0 ? "自动" : std::to_string(count), "：");
    append(runs, insertRuleRuns("变化方式", label(STRS_COMBOBOX_PAGES_MODEL, model), "："));
    if (model == 0) {
        append(runs, insertRuleRuns("=>", part, ""));
    }
    return runs;
}

}  // namespace

std::array<SummaryLine, 11> ruleSummary(const RuleSet& r, const std::string& url, bool dirPaging,
                                        bool contentPaging) {
    const std::string blanks(9, ' ');
    std::array<SummaryLine, 11> lines;
    lines[0] = {"参考链接：", {{url, "blue"}}};
    lines[1] = {"域名：", {{getDomainFromeUrl(url, 1), "blue"}}};
    lines[2] = {"目录规则： ", insertRuleInfosRuns(r.DirModel, r.DirTagName, r.DirAttrName, r.DirAttrValue,
                                                   r.DirRegular, 25, "：")};
    lines[3] = {"目录分页：", paging(dirPaging, r.DirPage, true, r.DirPageModel, r.DirPageUrl)};
    lines[4] = {"书名规则： ",
                insertRuleInfosRuns(3, r.BookNameTag, r.BookNameAttr, r.BookNameValue, 0, 25, "：")};
    lines[5] = {"章节规则：", insertRuleInfosRuns(r.ContentModel, r.ContentTagName, r.ContentAttrName,
                                                  r.ContentAttrValue, 0, 25, "：")};
    lines[6] = {"章节分页：", paging(contentPaging, r.ContentPage, false, r.PageModel, r.PageUrl)};
    lines[7] = {"文本规则：", insertRuleRuns("修整方式", label(STRS_COMBOBOX_TRIM_TEXT, r.TrimModel), "：")};
    lines[8] = {blanks, insertRuleRuns("删前行数", std::to_string(r.DelAhead), "：")};
    append(lines[8].runs, insertRuleRuns("删后行数", std::to_string(r.DelBehind), "："));
    lines[9] = {blanks, insertRuleRuns("广告清除1", r.CleanAd1, "：", 25)};
    lines[10] = {blanks, insertRuleRuns("广告清除2", r.CleanAd2, "：", 25)};
    if (r.AdRegular) {
        lines[9].runs.push_back({"  正则", "blue"});
        lines[10].runs.push_back({"  正则", "blue"});
    }
    return lines;
}

std::optional<SummaryLine> requestSummary(const RequestProfile& p) {
    if (p.empty()) {
        return std::nullopt;
    }
    SummaryLine line{"请求设置：", {}};
    if (p.render != RENDER_NONE) {
        append(line.runs, insertRuleRuns("浏览器渲染", label(STRS_RENDER_MODES, p.render), "："));
    }
    if (!p.userAgent.empty()) {
        append(line.runs, insertRuleRuns("浏览器标识", p.userAgent, "：", 25));
    }
    if (!p.referer.empty()) {
        append(line.runs, insertRuleRuns("来源页", p.referer, "：", 25));
    }
    if (!p.headers.empty()) {
        append(line.runs, insertRuleRuns("请求头", std::to_string(p.headers.size()) + "个", "："));
    }
    if (!p.proxy.empty()) {
        append(line.runs, insertRuleRuns("代理", p.proxy, "：", 25));
    }
    return line;
}

}  // namespace tomewick
