#pragma once

// The rule summary of the wizard's save page: eleven labelled lines, each with coloured runs.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/request_profile.h"
#include "storage/rule_description.h"
#include "storage/rule_set.h"

namespace tomewick {

struct SummaryLine {
    std::string label;  // shown bold
    std::vector<RuleRun> runs;
};

// `rules` as the fields show them: DirPage and ContentPage are the page counts (DirPage 0 =
// automatic) and the two flags say whether each paging box is ticked.
std::array<SummaryLine, 11> ruleSummary(const RuleSet& rules, const std::string& url, bool dirPaging,
                                        bool contentPaging);
// What the preset keeps of the request settings besides its rules (cookies never go with it); nothing
// when they hold nothing.
std::optional<SummaryLine> requestSummary(const RequestProfile& profile);

}  // namespace tomewick
