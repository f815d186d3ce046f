#pragma once

// What capture learned about a site's pace, one row per domain in system.db (table SitePace, its own
// table beside the others): the captures at once that worked, the back-off that worked, and the block
// page signatures found there. The next task on that domain starts from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_SITE_PACE =
    "CREATE TABLE IF NOT EXISTS SitePace (domain Text PRIMARY KEY, threads Integer, delay_ms Integer, "
    "signatures Text, updated Text)";

struct SitePaceRecord {
    std::string domain;  // a host name; compared without case
    int threads = 0;
    std::int64_t delayMs = 0;
    std::vector<std::string> signatures;  // none empty, none holding a line break
    std::string updated;                  // when it was learned, as the caller writes time
};

// Creates the table when missing.
bool createSitePaceTable(const ProgramFolder& folder);

// The record of the domain; nullopt when nothing was learned there.
Result<std::optional<SitePaceRecord>> loadSitePace(const ProgramFolder& folder, std::string_view domain);
// Every record, by domain.
Result<std::vector<SitePaceRecord>> loadSitePaces(const ProgramFolder& folder);
// Inserts or replaces the domain's record.
Status saveSitePace(const ProgramFolder& folder, const SitePaceRecord& record);

}  // namespace tomewick
