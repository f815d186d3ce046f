#include "storage/site_store.h"

#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/table_layouts.h"

namespace tomewick {

namespace {

constexpr std::string_view kSiteColumns = "id, sort, name, code, textCode, url, domain, note";

SiteRow siteFromRow(const SqlRow& row) {
    SiteRow site;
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

}  // namespace

Result<std::vector<SiteRow>> loadSites(const ProgramFolder& folder, const std::string& keyword) {
    using R = Result<std::vector<SiteRow>>;
    createWebSiteTables(folder);
    std::string sql = "SELECT " + std::string(kSiteColumns) + " FROM WebSites";
    SqlParams params;
    if (!keyword.empty()) {
        sql += " WHERE name LIKE ?1 OR domain LIKE ?1 OR note LIKE ?1";
        params.push_back("%" + keyword + "%");
    }
    sql += " ORDER BY sort, id";
    auto rows = getDatabFromSQL(folder, sql, params);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<SiteRow> sites;
    sites.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        sites.push_back(siteFromRow(row));
    }
    return sites;
}

Result<SiteRow> loadSite(const ProgramFolder& folder, std::int64_t site_id) {
    using R = Result<SiteRow>;
    auto rows = getDatabFromSQL(folder, "SELECT " + std::string(kSiteColumns) + " FROM WebSites WHERE id = ?",
                                {site_id});
    if (!rows) {
        return R::failure(rows.error());
    }
    if (rows->empty()) {
        return R::failure("预设网站不存在：" + std::to_string(site_id));
    }
    return siteFromRow(rows->front());
}

Result<std::vector<SiteRule>> loadSiteRules(const ProgramFolder& folder, std::int64_t site_id) {
    using R = Result<std::vector<SiteRule>>;
    auto rows = getDatabFromSQL(folder, "SELECT name, value FROM CaptureSetup WHERE site_id = ? ORDER BY id",
                                {site_id});
    if (!rows) {
        return R::failure(rows.error());
    }
    std::vector<SiteRule> rules;
    rules.reserve(rows->size());
    for (const SqlRow& row : *rows) {
        rules.emplace_back(sqlText(row[0]), sqlText(row[1]));
    }
    return rules;
}

Result<std::int64_t> countSites(const ProgramFolder& folder) {
    using R = Result<std::int64_t>;
    createWebSiteTables(folder);
    auto rows = getDatabFromSQL(folder, "SELECT COUNT(*) FROM WebSites");
    if (!rows) {
        return R::failure(rows.error());
    }
    return rows->empty() ? 0 : sqlInt(rows->front()[0]);
}

Result<std::int64_t> insertPresetSite(const ProgramFolder& folder, const SiteRow& site,
                                      const std::vector<SiteRule>& rules) {
    using R = Result<std::int64_t>;
    std::int64_t id = 0;
    Status s = inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        for (std::string_view ddl : {DDL_WEBSITES, DDL_SITE_CAPTURE_SETUP}) {
            if (Status c = connection.exec(ddl); !c) {
                return c;
            }
        }
        Status w = connection.exec(
            "INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) VALUES (?, ?, ?, ?, ?, ?, "
            "?)",
            {site.sort, site.name, site.code, site.textCode, site.url, site.domain, site.note});
        if (!w) {
            return w;
        }
        id = connection.lastInsertId();
        auto insert = connection.prepare("INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)");
        if (!insert) {
            return Status::failure(insert.error());
        }
        for (const SiteRule& rule : rules) {
            if (Status r = insert->execute({id, rule.first, rule.second}); !r) {
                return r;
            }
        }
        return success();
    });
    if (!s) {
        return R::failure(s.error());
    }
    return id;
}

Status deleteSites(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids) {
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        auto site = connection.prepare("DELETE FROM WebSites WHERE id = ?");
        auto rules = connection.prepare("DELETE FROM CaptureSetup WHERE site_id = ?");
        if (!site || !rules) {
            return Status::failure(!site ? site.error() : rules.error());
        }
        for (std::int64_t id : site_ids) {
            if (Status s = site->execute({id}); !s) {
                return s;
            }
            if (Status s = rules->execute({id}); !s) {
                return s;
            }
        }
        return success();
    });
}

Status updateSiteSort(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids) {
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        auto update = connection.prepare("UPDATE WebSites SET sort = ? WHERE id = ?");
        if (!update) {
            return Status::failure(update.error());
        }
        std::int64_t position = 1;
        for (std::int64_t id : site_ids) {
            if (Status s = update->execute({position++, id}); !s) {
                return s;
            }
        }
        return success();
    });
}

}  // namespace tomewick
