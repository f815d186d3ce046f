#pragma once

// Preset sites in system.db: their WebSites rows and preset rule rows, as the site manager, the
// rule exchange file and the wizard read and change them.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

struct SiteRow {
    std::int64_t id = 0;
    std::int64_t sort = 0;
    std::string name, code, textCode, url, domain, note;
};

// A preset rule row: the rule key and its value text.
using SiteRule = std::pair<std::string, std::string>;

// Presets by ascending sort (then id). With a keyword only those whose name, domain or note contains
// it; the keyword is a bound parameter inside the pattern, so "%" and "_" keep their pattern meaning.
// Creates the tables when missing.
Result<std::vector<SiteRow>> loadSites(const ProgramFolder& folder, const std::string& keyword = {});
// Fails when there is no such preset.
Result<SiteRow> loadSite(const ProgramFolder& folder, std::int64_t site_id);
// The preset's rule rows in the order they were written.
Result<std::vector<SiteRule>> loadSiteRules(const ProgramFolder& folder, std::int64_t site_id);
Result<std::int64_t> countSites(const ProgramFolder& folder);

// The WebSites row (its id ignored) and its rule rows in one transaction; the new id comes from the
// insert itself. On failure nothing of the preset is kept.
Result<std::int64_t> insertPresetSite(const ProgramFolder& folder, const SiteRow& site,
                                      const std::vector<SiteRule>& rules);
// The WebSites rows and all their rule rows, one transaction.
Status deleteSites(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids);
// sort = position from 1 in the given order, one transaction.
Status updateSiteSort(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids);

}  // namespace tomewick
