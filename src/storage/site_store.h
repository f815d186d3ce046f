#pragma once

// Preset sites in system.db: their WebSites rows and preset rule rows, as the site manager, the
// rule exchange file and the wizard read and change them.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/result.h"
#include "storage/database.h"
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
// Many presets written over one connection, as an import writes them: each preset with its rule rows
// inside a savepoint of its own (one that fails leaves nothing), committed in batches so other
// programs on the folder wait at most one batch. Whatever is not committed when the writer goes is
// rolled back.
class PresetBatchWriter {
public:
    static Result<std::unique_ptr<PresetBatchWriter>> open(const ProgramFolder& folder);
    ~PresetBatchWriter();
    PresetBatchWriter(const PresetBatchWriter&) = delete;
    PresetBatchWriter& operator=(const PresetBatchWriter&) = delete;

    std::int64_t storedCount() const { return m_stored; }
    // Whether a stored preset's domain begins with `domain`, ASCII case ignored (as LIKE compares).
    bool domainTaken(std::string_view domain) const;
    Result<std::int64_t> insert(const SiteRow& site, const std::vector<SiteRule>& rules);
    // Commits what was written.
    Status finish();

private:
    PresetBatchWriter() = default;
    Status beginBatch();
    Result<Statement*> insertRulesStatement(std::size_t rows);

    Connection m_connection;
    Statement m_insertSite;
    std::map<std::size_t, Statement> m_insertRules;  // by row count: a preset's rows in one statement
    std::set<std::string> m_domains;                 // lower case
    std::int64_t m_stored = 0;
    int m_inBatch = 0;
};

// The WebSites rows and all their rule rows, one transaction.
Status deleteSites(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids);
// sort = position from 1 in the given order, one transaction.
Status updateSiteSort(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids);

}  // namespace tomewick
