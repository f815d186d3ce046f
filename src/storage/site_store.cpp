#include "storage/site_store.h"

#include "engine/ascii.h"
#include "storage/database.h"
#include "storage/db_operations.h"
#include "storage/site_store_sample.h"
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

namespace {

constexpr int INT_PRESETS_PER_COMMIT = 1000;

}  // namespace

Result<std::unique_ptr<PresetBatchWriter>> PresetBatchWriter::open(const ProgramFolder& folder) {
    using R = Result<std::unique_ptr<PresetBatchWriter>>;
    auto connection = Connection::open(folder.database(SYSTEM_DB));
    if (!connection) {
        return R::failure(connection.error());
    }
    std::unique_ptr<PresetBatchWriter> writer(new PresetBatchWriter());
    writer->m_connection = std::move(*connection);
    Connection& c = writer->m_connection;
    for (std::string_view ddl : {DDL_WEBSITES, DDL_SITE_CAPTURE_SETUP}) {
        if (Status s = c.exec(ddl); !s) {
            return R::failure(s.error());
        }
    }
    if (Status s = writer->beginBatch(); !s) {
        return R::failure(s.error());
    }
    auto domains = c.query("SELECT domain FROM WebSites");
    if (!domains) {
        return R::failure(domains.error());
    }
    for (const SqlRow& row : *domains) {
        writer->m_domains.insert(lowerAscii(sqlText(row[0])));
    }
    writer->m_stored = static_cast<std::int64_t>(domains->size());
    auto site = c.prepare(
        "INSERT INTO WebSites (sort, name, code, textCode, url, domain, note) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (!site) {
        return R::failure(site.error());
    }
    writer->m_insertSite = std::move(*site);
    return writer;
}

PresetBatchWriter::~PresetBatchWriter() {
    m_insertSite = Statement();
    m_insertRules.clear();
    (void)m_connection.rollback();
}

Status PresetBatchWriter::beginBatch() {
    m_inBatch = 0;
    return m_connection.begin();
}

Result<Statement*> PresetBatchWriter::insertRulesStatement(std::size_t rows) {
    auto found = m_insertRules.find(rows);
    if (found != m_insertRules.end()) {
        return &found->second;
    }
    std::string sql = "INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)";
    for (std::size_t i = 1; i < rows; ++i) {
        sql += ", (?, ?, ?)";
    }
    auto statement = m_connection.prepare(sql);
    if (!statement) {
        return Result<Statement*>::failure(statement.error());
    }
    return &m_insertRules.emplace(rows, std::move(*statement)).first->second;
}

bool PresetBatchWriter::domainTaken(std::string_view domain) const {
    const std::string wanted = lowerAscii(domain);
    auto it = m_domains.lower_bound(wanted);
    return it != m_domains.end() && it->starts_with(wanted);
}

Result<std::int64_t> PresetBatchWriter::insert(const SiteRow& site, const std::vector<SiteRule>& rules) {
    using R = Result<std::int64_t>;
    if (m_inBatch >= INT_PRESETS_PER_COMMIT) {
        if (Status s = m_connection.commit(); !s) {
            return R::failure(s.error());
        }
        if (Status s = beginBatch(); !s) {
            return R::failure(s.error());
        }
    }
    if (Status s = m_connection.exec("SAVEPOINT preset"); !s) {
        return R::failure(s.error());
    }
    Status written = m_insertSite.execute(
        {site.sort, site.name, site.code, site.textCode, site.url, site.domain, site.note});
    const std::int64_t id = m_connection.lastInsertId();
    if (written && !rules.empty()) {
        auto statement = insertRulesStatement(rules.size());
        if (!statement) {
            written = Status::failure(statement.error());
        } else {
            SqlParams params;
            params.reserve(rules.size() * 3);
            for (const SiteRule& rule : rules) {
                params.emplace_back(id);
                params.emplace_back(rule.first);
                params.emplace_back(rule.second);
            }
            written = (*statement)->execute(params);
        }
    }
    if (!written) {
        (void)m_connection.exec("ROLLBACK TO preset");
        (void)m_connection.exec("RELEASE preset");
        return R::failure(written.error());
    }
    if (Status s = m_connection.exec("RELEASE preset"); !s) {
        return R::failure(s.error());
    }
    ++m_inBatch;
    ++m_stored;
    m_domains.insert(lowerAscii(site.domain));
    return id;
}

Status PresetBatchWriter::finish() {
    return m_connection.commit();
}

Status deleteSites(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids) {
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) -> Status {
        auto site = connection.prepare("DELETE FROM WebSites WHERE id = ?");
        auto rules = connection.prepare("DELETE FROM CaptureSetup WHERE site_id = ?");
        if (!site || !rules) {
            return Status::failure(!site ? site.error() : rules.error());
        }
        // The check samples go with their presets.
        if (Status s = connection.exec(DDL_PRESET_SAMPLE); !s) {
            return s;
        }
        auto sample = connection.prepare("DELETE FROM PresetSample WHERE site_id = ?");
        if (!sample) {
            return Status::failure(sample.error());
        }
        for (std::int64_t id : site_ids) {
            if (Status s = site->execute({id}); !s) {
                return s;
            }
            if (Status s = rules->execute({id}); !s) {
                return s;
            }
            if (Status s = sample->execute({id}); !s) {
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
