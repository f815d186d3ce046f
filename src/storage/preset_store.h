#pragma once

// Preset sites (system.db WebSites with their rule rows) as the rule wizard reads and writes them,
// and the look-up of stored tasks by their address.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/book_info.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/site_store.h"

namespace tomewick {

// Presets whose domain contains `domain` as literal text (ASCII letter case ignored), in table order.
Result<std::vector<SiteRow>> findWebSitesByDomain(const ProgramFolder& folder, const std::string& domain);
// True when a preset's domain equals `domain` (ASCII letter case ignored).
Result<bool> existsWebSiteDomain(const ProgramFolder& folder, const std::string& domain);

// One transaction: the WebSites row (sort = highest id + 1; id and sort of `site` are ignored) and
// its 24 rule rows in key order, then a row for each book-info rule part that is set. The new id;
// nothing is kept on failure.
Result<std::int64_t> insertWebSite(const ProgramFolder& folder, const SiteRow& site, const RuleSet& rules,
                                   const BookInfoRules& bookRules = {});
// One transaction: name, code, textCode, url, domain and note of the row `site_id` (sort kept) and
// the values of its existing rule rows; with `bookRules` its book-info rule rows replaced too. Fails,
// changing nothing, when the preset is gone.
Status updateWebSite(const ProgramFolder& folder, std::int64_t site_id, const SiteRow& site,
                     const RuleSet& rules, const BookInfoRules* bookRules = nullptr);

struct TaskMatch {
    std::int64_t id = 0;
    std::string name;
};
// Tasks whose address equals `url` (ASCII letter case ignored), ascending id; empty when task.db
// has no tasks yet.
Result<std::vector<TaskMatch>> findTasksByUrl(const ProgramFolder& folder, const std::string& url);

}  // namespace tomewick
