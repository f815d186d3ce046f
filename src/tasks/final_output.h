#pragma once

// The output forms of a finished task (SaveModel 0-7) and the removal of a task's files.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/book_info.h"
#include "engine/chinese_convert.h"
#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

enum SaveModel : int {
    SAVE_CHAPTER_FILES = 0,
    SAVE_MERGE_DELETE = 1,
    SAVE_MERGE_KEEP = 2,
    SAVE_ZIP_KEEP = 3,
    SAVE_ZIP_DELETE = 4,
    SAVE_MERGE_ZIP = 5,
    SAVE_EPUB_KEEP = 6,
    SAVE_EPUB_DELETE = 7,
};

// True for the forms that remove the chapter files once the output holds them.
bool saveModelDeletesChapters(int model);

// "{name}.{extension}" in `folder`, the book name made legal so it always names a file inside `folder`.
// A name that is one of `chapterFiles` (a book named like its first chapter file) gets "（全书）" before
// the extension, so the output never overwrites or deletes a chapter.
std::filesystem::path outputFilePath(const std::filesystem::path& folder, const std::string& name,
                                     const std::string& extension,
                                     const std::vector<std::filesystem::path>& chapterFiles = {});

// The file form `model` writes for the task (empty for form 0).
std::filesystem::path expectedOutputPath(const std::filesystem::path& save, const std::string& name,
                                         int model, const std::vector<std::filesystem::path>& chapterFiles);

struct OutputResult {
    std::string message;         // the form's message, empty for form 0
    std::filesystem::path path;  // the output file; for form 0 the save folder (with a trailing separator)
    std::vector<std::string> missingImages;  // "FILE（address）" of illustrations that never arrived
};

struct OutputOptions {
    std::filesystem::path templateDir;  // where chapter.html and stylesheet.css lie (EPUB forms)
    std::string bookKey;                // keeps the EPUB identifier the same for the same task
    TextConversion conversion = TextConversion::None;  // merged text, archive members and book
    std::filesystem::path folder;   // where the output goes; empty: the folder of the first file
    bool keepChapterFiles = false;  // no form deletes the chapter files (a book of what arrived so far)
    int epubVersion = 3;            // EPUB forms: 3, or 2 for older readers
    BookInfo info;  // author, description, category: the book's metadata, the merged text's head
    std::filesystem::path cover;  // the cover image: the EPUB's cover, beside the text in a ZIP; may be empty
};

// Makes the output of form `model` from `files` (chapter files in order, all in the save folder) for
// book `name` in encoding `code`. Output files are written under a temporary name and renamed into
// place; chapter files are removed only after the output holding them is complete.
Result<OutputResult> OutputFinalFile(int model, const std::vector<std::filesystem::path>& files,
                                     const std::string& name, const std::string& code,
                                     const OutputOptions& options = {});

// The merged text file, written anew: `head` (lines naming the book), then for each file a line break
// and its text, CR LF line ends.
Status mergeTextFromPath(const std::vector<std::filesystem::path>& files,
                         const std::filesystem::path& filename, const std::string& code, bool deleteFiles,
                         TextConversion conversion = TextConversion::None, const std::string& head = {});

// A ZIP of `files` (deflate); each member named "<folder name>/<file name>".
// With a conversion the members are the chapter files read in `code`, converted and written back in it.
// `extras` (the cover, the illustrations) follow as they are, named by their place beside the first
// file ("<folder name>/images/2-1.png"); they are never deleted.
Status compressInZip(const std::vector<std::filesystem::path>& files, const std::filesystem::path& filename,
                     bool deleteFiles, TextConversion conversion = TextConversion::None,
                     const std::string& code = {}, const std::vector<std::filesystem::path>& extras = {});

// Removes the task's chapter files and its recorded output file; with `dir` 1 also the save folder
// when it is then empty. Returns the number of files removed.
int deleteChapterFile(const ProgramFolder& folder, std::int64_t task_id, int dir);

// A task's output options: its templates, its book key, the characters of the TextConvert setting (or
// `conversion`), the EPUB version of the settings and the book's information stored with the task.
OutputOptions taskOutputOptions(const ProgramFolder& folder, std::int64_t task_id,
                                std::optional<TextConversion> conversion = std::nullopt);

// The output step of a task as stored: chapter files from its rows, its form, encoding and book name;
// the cover fetched into the save folder first when the task names one and the folder has none (a
// cover that does not arrive leaves the text cover); records the output path in the task row. The characters
// follow the TextConvert setting unless `conversion` is given.
Result<OutputResult> outputTaskFile(const ProgramFolder& folder, std::int64_t task_id,
                                    std::optional<TextConversion> conversion = std::nullopt);

}  // namespace tomewick
