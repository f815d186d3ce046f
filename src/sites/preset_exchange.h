#pragma once

// Export and import of presets through the rule exchange file, over the program folder's system.db,
// with the note-pane messages both the site manager and tomewick-cli show.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "engine/result.h"
#include "sites/exchange_file.h"
#include "storage/program_folder.h"
#include "storage/site_store.h"

namespace tomewick {

// Exchange files larger than this are refused unread (100,000 presets take about 90 MB).
inline constexpr std::uintmax_t INT_MAX_EXCHANGE_FILE_BYTES = std::uintmax_t{256} * 1024 * 1024;

// Writes the presets of these ids, in this order, to `file`; returns how many were written.
Result<int> exportPresets(const ProgramFolder& folder, const std::vector<std::int64_t>& site_ids,
                          const std::filesystem::path& file);
std::string exportMessage(int count, const std::string& path);

struct ImportReport {
    int visited = 0;                    // preset sections looked at
    int imported = 0;                   // presets written whole
    int present = 0;                    // skipped: a stored preset's domain begins with theirs
    int failed = 0;                     // one of the first twelve rules missing
    int badValue = 0;                   // a rule value that cannot be read or lies outside its range
    std::vector<std::string> problems;  // the first few of those, with their lines
    int missingBase = 0;
    int unwritten = 0;  // the database refused them
    std::string databaseError;
    bool cancelled = false;
    std::filesystem::path errorFile;  // set when ErrorDatas.ini was written
    std::vector<SiteRow> added;       // the new presets, sort = their list position
};

// Reads `file` and imports its presets after the presets already stored (sort n + 1, n + 2 …); a
// preset that cannot be read whole, or holds a rule value that is out of range or unreadable, leaves
// nothing. The file is read twice, one section at a time, never whole; the presets are written in
// batches over one connection. Failed sections (and sections without their base entries) go to
// ErrorDatas.ini after the version section. `progress` (may be null) is opened with the section
// count and checked between presets. Fails, writing nothing, when the file cannot be read, is larger
// than INT_MAX_EXCHANGE_FILE_BYTES or is not an exchange file.
Result<ImportReport> importPresets(const ProgramFolder& folder, const std::filesystem::path& file,
                                   ProgressReporter* progress = nullptr);
// The note-pane message of an import (without the 打开 button).
std::string importMessage(const ImportReport& report);
// The message for a file that was not imported at all.
std::string importRefusedMessage(const std::filesystem::path& file, const std::string& reason);

// Writes ErrorDatas.ini from the version section (when there is one) and the sections; its path.
Result<std::filesystem::path> createErrorLog(const ProgramFolder& folder,
                                             const std::optional<IniSection>& versionSection,
                                             const std::vector<IniSection>& sections);

// A message with its "@1"/"@2" emphasis markers taken out, for a terminal.
std::string plainMessage(std::string_view text);

}  // namespace tomewick
