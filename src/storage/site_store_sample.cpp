#include "storage/site_store_sample.h"

#include "storage/database.h"
#include "storage/db_operations.h"

namespace tomewick {

namespace {

Result<Connection> openSamples(const ProgramFolder& folder) {
    auto connection = Connection::open(folder.database(SYSTEM_DB));
    if (!connection) {
        return connection;
    }
    if (Status s = connection->exec(DDL_PRESET_SAMPLE); !s) {
        return Result<Connection>::failure(s.error());
    }
    return connection;
}

}  // namespace

Result<std::optional<PresetSample>> loadPresetSample(const ProgramFolder& folder, std::int64_t site_id) {
    using R = Result<std::optional<PresetSample>>;
    auto connection = openSamples(folder);
    if (!connection) {
        return R::failure(connection.error());
    }
    auto rows = connection->query(
        "SELECT toc_url, book_name, chapters, first_title, last_title, chapter_url, first_line, text_length, "
        "sampled FROM PresetSample WHERE site_id = ? AND sampled IS NOT NULL",
        {site_id});
    if (!rows) {
        return R::failure(rows.error());
    }
    if (rows->empty()) {
        return std::optional<PresetSample>();
    }
    const SqlRow& row = rows->front();
    PresetSample s;
    s.siteId = site_id;
    s.tocUrl = sqlText(row[0]);
    s.bookName = sqlText(row[1]);
    s.chapters = sqlInt(row[2]);
    s.firstTitle = sqlText(row[3]);
    s.lastTitle = sqlText(row[4]);
    s.chapterUrl = sqlText(row[5]);
    s.firstLine = sqlText(row[6]);
    s.textLength = sqlInt(row[7]);
    s.sampled = sqlText(row[8]);
    return std::optional<PresetSample>(std::move(s));
}

Status savePresetSample(const ProgramFolder& folder, const PresetSample& s) {
    auto connection = openSamples(folder);
    if (!connection) {
        return Status::failure(connection.error());
    }
    return connection->exec(
        "INSERT INTO PresetSample (site_id, toc_url, book_name, chapters, first_title, last_title, "
        "chapter_url, "
        "first_line, text_length, sampled) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(site_id) DO "
        "UPDATE "
        "SET toc_url = excluded.toc_url, book_name = excluded.book_name, chapters = excluded.chapters, "
        "first_title = excluded.first_title, last_title = excluded.last_title, chapter_url = "
        "excluded.chapter_url, first_line = excluded.first_line, text_length = excluded.text_length, sampled "
        "= "
        "excluded.sampled",
        {s.siteId, s.tocUrl, s.bookName, s.chapters, s.firstTitle, s.lastTitle, s.chapterUrl, s.firstLine,
         s.textLength, s.sampled});
}

Status savePresetCheck(const ProgramFolder& folder, std::int64_t site_id, const PresetCheckRecord& check) {
    auto connection = openSamples(folder);
    if (!connection) {
        return Status::failure(connection.error());
    }
    return connection->exec(
        "INSERT INTO PresetSample (site_id, check_result, checked) VALUES (?, ?, ?) ON CONFLICT(site_id) DO "
        "UPDATE SET check_result = excluded.check_result, checked = excluded.checked",
        {site_id, check.result, check.checked});
}

Result<std::map<std::int64_t, PresetCheckRecord>> loadPresetChecks(const ProgramFolder& folder) {
    using R = Result<std::map<std::int64_t, PresetCheckRecord>>;
    auto connection = openSamples(folder);
    if (!connection) {
        return R::failure(connection.error());
    }
    auto rows = connection->query(
        "SELECT site_id, check_result, checked FROM PresetSample WHERE checked IS NOT NULL");
    if (!rows) {
        return R::failure(rows.error());
    }
    std::map<std::int64_t, PresetCheckRecord> out;
    for (const SqlRow& row : *rows) {
        out[sqlInt(row[0])] = PresetCheckRecord{sqlText(row[1]), sqlText(row[2])};
    }
    return out;
}

}  // namespace tomewick
