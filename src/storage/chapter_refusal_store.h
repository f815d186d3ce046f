#pragma once

// What the chapter checks refused, per chapter, kept in task.db (table ChapterRefusal, created on first
// use, so a task.db of an earlier version gains it): the text's fingerprint, the kind and reason of the
// refusal, whether the text was kept in the end, and the refused text itself while it may still be kept.
// A text that comes back the same on a later pass or run is then known, whatever the runner forgot.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

inline constexpr std::string_view DDL_CHAPTER_REFUSAL =
    "CREATE TABLE IF NOT EXISTS ChapterRefusal (task_id Integer, chapter_id Integer, fingerprint Text, "
    "kind Integer, reason Text, kept Integer DEFAULT 0, text Text, PRIMARY KEY (task_id, chapter_id, "
    "fingerprint))";

struct ChapterRefusalRecord {
    std::int64_t chapterId = 0;
    std::string fingerprint;  // of the text, as the checks take it (16 hex digits)
    int kind = 0;             // the checks' kind of refusal
    std::string reason;
    bool kept = false;  // the text is the chapter's now
    // The refused text, while it may still be kept; not stored for a text another chapter returned too.
    std::optional<std::string> text;
};

// Each record replaces the chapter's record of that fingerprint; one transaction.
Status storeChapterRefusals(const ProgramFolder& folder, std::int64_t task_id,
                            const std::vector<ChapterRefusalRecord>& records);
// The task's records without their texts, oldest first.
Result<std::vector<ChapterRefusalRecord>> loadChapterRefusals(const ProgramFolder& folder,
                                                              std::int64_t task_id);
// The text refused for the chapter with that fingerprint; nullopt when it was not stored.
Result<std::optional<std::string>> loadRefusedText(const ProgramFolder& folder, std::int64_t task_id,
                                                   std::int64_t chapter_id, const std::string& fingerprint);

}  // namespace tomewick
