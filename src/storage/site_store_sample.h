#pragma once

// What each preset gave on its last good check, and how its last check went, one row per preset in
// system.db (table PresetSample, its own table beside WebSites, made when first used), so a later
// check can say which step broke and how: the contents address with the book name, the chapter count
// and the first and last chapter names, one chapter's address with its text's first line and length.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_PRESET_SAMPLE =
    "CREATE TABLE IF NOT EXISTS PresetSample (site_id Integer PRIMARY KEY, toc_url Text, book_name Text, "
    "chapters Integer, first_title Text, last_title Text, chapter_url Text, first_line Text, "
    "text_length Integer, sampled Text, check_result Text, checked Text)";

struct PresetSample {
    std::int64_t siteId = 0;
    std::string tocUrl, bookName;
    std::int64_t chapters = 0;
    std::string firstTitle, lastTitle;
    std::string chapterUrl, firstLine;
    std::int64_t textLength = 0;  // characters of the chapter's text
    std::string sampled;          // when it was taken, as the caller writes time
};

struct PresetCheckRecord {
    std::string result;   // "正常" or the broken step ("目录规则：0个链接（上次232个）")
    std::string checked;  // when
};

// The preset's sample; nullopt when it never had a good check.
Result<std::optional<PresetSample>> loadPresetSample(const ProgramFolder& folder, std::int64_t site_id);
// Inserts or replaces the preset's sample; its last check is kept.
Status savePresetSample(const ProgramFolder& folder, const PresetSample& sample);
// The preset's last check; its sample is kept (a preset without one gets a row holding only the check).
Status savePresetCheck(const ProgramFolder& folder, std::int64_t site_id, const PresetCheckRecord& check);
// Every preset's last check, by site id.
Result<std::map<std::int64_t, PresetCheckRecord>> loadPresetChecks(const ProgramFolder& folder);

}  // namespace tomewick
