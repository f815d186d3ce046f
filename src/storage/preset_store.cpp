#include "storage/preset_store.h"

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

constexpr std::string_view SITE_COLUMNS =
    "SELECT id, sort, name, code, textCode, url, domain, note FROM WebSites ";

WebSiteRow siteFromRow(const SqlRow& row) {
    WebSiteRow site;
    site.id = sqlInt(row[0]);
    site.sort = sqlInt(row[1]);
    site.name = sqlText(row[2]);
    site.code = sqlText(row[3]);
    site.textCode = sqlText(row[4]);
    site.url = sqlText(row[5]);
    site.domain = sqlText(row[6]);
    site.note = sqlText(row[7]);
    return site;
}

Result<std::vector<WebSiteRow>> querySites(const ProgramFolder& folder, std::string_view tail,
                                           const SqlParams& params) {
    if (!createWebSiteTables(folder)) {
        return Result<std::vector<WebSiteRow>>::failure("system.db cannot be opened");
    }
    auto rows = getDatabFromSQL(folder, std::string(SITE_COLUMNS) + std::string(tail), params);
    if (!rows) {
        return Result<std::vector<WebSiteRow>>::failure(rows.error());
    }
    std::vector<WebSiteRow> sites;
    for (const SqlRow& row : *rows) {
        sites.push_back(siteFromRow(row));
    }
    return sites;
}

SqlParams siteValues(const WebSiteRow& site) {
    return {site.name, site.code, site.textCode, site.url, site.domain, site.note};
}

}  // namespace

Result<std::vector<WebSiteRow>> loadWebSites(const ProgramFolder& folder) {
    return querySites(folder, "ORDER BY sort, id", {});
}

Result<WebSiteRow> loadWebSite(const ProgramFolder& folder, std::int64_t site_id) {
    auto sites = querySites(folder, "WHERE id = ?", {site_id});
    if (!sites) {
        return Result<WebSiteRow>::failure(sites.error());
    }
    if (sites->empty()) {
        return Result<WebSiteRow>::failure("no preset site " + std::to_string(site_id));
    }
    return sites->front();
}

Result<std::vector<WebSiteRow>> findWebSitesByDomain(const ProgramFolder& folder, const std::string& domain) {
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

Result<std::int64_t> insertWebSite(const ProgramFolder& folder, const WebSiteRow& site,
                                   const RuleSet& rules) {
    if (!createWebSiteTables(folder)) {
        return Result<std::int64_t>::failure("system.db cannot be opened");
    }
    std::int64_t id = 0;
    Status stored = inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        auto last = connection.query("SELECT COALESCE(MAX(id), 0) FROM WebSites");
        if (!last) {
            return Status::failure(last.error());
        }
        SqlParams params{sqlInt(last->front()[0]) + 1};
        for (SqlValue& value : siteValues(site)) {
            params.push_back(std::move(value));
        }
        Status s = connection.exec(
            "INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) VALUES (?, ?, ?, ?, ?, ?, "
            "?)",
            params);
        if (!s) {
            return s;
        }
        id = connection.lastInsertId();
        return writePresetRules(connection, id, rules, 0);
    });
    if (!stored) {
        return Result<std::int64_t>::failure(stored.error());
    }
    return id;
}

Status updateWebSite(const ProgramFolder& folder, std::int64_t site_id, const WebSiteRow& site,
                     const RuleSet& rules) {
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
        return writePresetRules(connection, site_id, rules, 1);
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
