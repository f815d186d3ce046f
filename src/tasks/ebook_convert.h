#pragma once

// Other e-book formats (AZW3, MOBI, PDF, DOCX) made from the EPUB by Calibre's ebook-convert, when it
// is installed; the EPUB's metadata and cover go along, as Calibre reads them from the book.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "engine/chinese_convert.h"
#include "engine/ebook_formats.h"
#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

// `epub` converted to `target` (its extension names the format), written under a temporary name
// and renamed into place. Fails with the converter's last lines when it does not succeed, and with
// STR_CALIBRE_MISSING when it is not installed.
Status convertEbook(const std::filesystem::path& epub, const std::filesystem::path& target);

// Whether the other format is made from the output itself (the EPUB forms), after it; the other
// forms may delete the chapter files, so their conversion comes before the output.
bool convertsFromOutput(int saveModel);

// The task's book in `format` in its save folder ("<name>.<format>"): from its EPUB when its output is
// one, else from an EPUB written for it from the chapter files (and removed again). Call it before
// the output of a form that deletes the chapter files. The converted file.
Result<std::filesystem::path> convertTaskBook(const ProgramFolder& folder, std::int64_t task_id,
                                              const std::string& format,
                                              std::optional<TextConversion> conversion = std::nullopt);

}  // namespace tomewick
