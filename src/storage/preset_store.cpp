#include "storage/preset_store.h"

#include "storage/book_info_store.h"

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view SITE_COLUMNS =
    "SELECT id, sort, name, code, textCode, url, domain, note FROM WebSites ";

Result<std::vector<SiteRow>> querySites(const ProgramFolder& folder, std::string_view tail,
                                        const SqlParams& params) {
    if (!createWebSiteTables(folder)) {
        return Result<std::vector<SiteRow>>::failure("system.db cannot be opened");
    }
    auto rows = getDatabFromSQL(folder, std::string(SITE_COLUMNS) + std::string(tail), params);
    if (!rows) {
        return Result<std::vector<SiteRow>>::failure(rows.error());
    }
    std::vector<SiteRow> sites;
    for (const SqlRow& row : *rows) {
        sites.push_back({sqlInt(row[0]), sqlInt(row[1]), sqlText(row[2]), sqlText(row[3]), sqlText(row[4]),
                         sqlText(row[5]), sqlText(row[6]), sqlText(row[7])});
    }
    return sites;
}

SqlParams siteValues(const SiteRow& site) {
    return {site.name, site.code, site.textCode, site.url, site.domain, site.note};
}

}  // namespace

Result<std::vector<SiteRow>> findWebSitesByDomain(const ProgramFolder& folder, const std::string& domain) {
    return querySites(folder, "WHERE domain LIKE ? ESCAPE '\\' ORDER BY id",
                      {"%" + escapeLike(domain) + "%"});
}

Result<bool> existsWebSiteDomain(const ProgramFolder& folder, const std::string& domain) {
    auto sites = querySites(folder, "WHERE domain LIKE ? ESCAPE '\\' LIMIT 1", {escapeLike(domain)});
    if (!sites) {
        return Result<bool>::failure(sites.error());
    }
    return !sites->empty();
}

Result<std::int64_t> insertWebSite(const ProgramFolder& folder, const SiteRow& site, const RuleSet& rules,
                                   const BookInfoRules& bookRules) {
    SiteRow row = site;
    row.sort = getDataTableLastId(folder, "WebSites") + 1;
    std::vector<SiteRule> rows;
    rows.reserve(std::size(STRS_RULES_DEFINE_NAMES));
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        rows.emplace_back(std::string(info.key), rules.get(info.key));
    }
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        if (std::string value = getBookRule(bookRules, key.key); !value.empty()) {
            rows.emplace_back(std::string(key.key), std::move(value));
        }
    }
    return insertPresetSite(folder, row, rows);
}

Status updateWebSite(const ProgramFolder& folder, std::int64_t site_id, const SiteRow& site,
                     const RuleSet& rules, const BookInfoRules* bookRules) {
    if (!createWebSiteTables(folder)) {
        return Status::failure("system.db cannot be opened");
    }
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        SqlParams params = siteValues(site);
        params.push_back(site_id);
        Status s = connection.exec(
            "UPDATE WebSites SET name = ?, code = ?, textCode = ?, url = ?, domain = ?, note = ? WHERE id = "
            "?",
            params);
        if (!s) {
            return s;
        }
        if (connection.changes() != 1) {
            return Status::failure("no preset site " + std::to_string(site_id));
        }
        if (Status w = writePresetRules(connection, site_id, rules, 1); !w || bookRules == nullptr) {
            return w;
        }
        return writePresetBookRules(connection, site_id, *bookRules);
    });
}

Result<std::vector<TaskMatch>> findTasksByUrl(const ProgramFolder& folder, const std::string& url) {
    if (!createTaskTables(folder)) {
        return Result<std::vector<TaskMatch>>::failure("task.db cannot be opened");
    }
    auto rows =
        getDatabFromSQL(folder, "SELECT id, name FROM CaptureTask WHERE url LIKE ? ESCAPE '\\' ORDER BY id",
                        {escapeLike(url)}, TASK_DB);
    if (!rows) {
        return Result<std::vector<TaskMatch>>::failure(rows.error());
    }
    std::vector<TaskMatch> tasks;
    for (const SqlRow& row : *rows) {
        tasks.push_back({sqlInt(row[0]), sqlText(row[1])});
    }
    return tasks;
}

}  // namespace tomewick
