#pragma once

// What capture learned about a site's pace, one row per host and port in system.db (table HostPace,
// its own table beside the others): the captures at once the site held us to (0: as many as the
// Thread setting allows), the spacing that worked, and the block page signatures found there. The next
// task on that site starts from it. Two servers on one host are two sites: a test server on another
// port of 127.0.0.1 learns nothing for the demo site.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_HOST_PACE =
    "CREATE TABLE IF NOT EXISTS HostPace (host Text, port Integer, threads Integer, delay_ms Integer, "
    "signatures Text, updated Text, PRIMARY KEY (host, port))";

struct SitePaceRecord {
    std::string host;  // a host name; compared without case
    int port = 0;      // the scheme's when the address names none
    int threads = 0;   // 0: nothing learned, Thread decides
    std::int64_t delayMs = 0;
    std::vector<std::string> signatures;  // none empty, none holding a line break
    std::string updated;                  // when it was learned, as the caller writes time
};

// Creates the table when missing. The rows of the table an older version kept per domain (SitePace,
// without a port) move here once, for ports 80 and 443, where a named site is served; a row that
// learned no spacing learned no captures at once either (it stored the Thread setting of its day).
bool createSitePaceTable(const ProgramFolder& folder);

// The record of the site; nullopt when nothing was learned there.
Result<std::optional<SitePaceRecord>> loadSitePace(const ProgramFolder& folder, std::string_view host,
                                                   int port);
// Every record, by host and port.
Result<std::vector<SitePaceRecord>> loadSitePaces(const ProgramFolder& folder);
// Inserts or replaces the site's record.
Status saveSitePace(const ProgramFolder& folder, const SitePaceRecord& record);
// The site starts again from the Thread setting: its captures at once and spacing are forgotten, its
// block page signatures kept. True when there was a pace to forget.
Result<bool> forgetSitePace(const ProgramFolder& folder, std::string_view host, int port);

}  // namespace tomewick
