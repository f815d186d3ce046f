#pragma once

// Reading and writing text files in a named encoding, and names from web pages made safe for files.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

// Where writeFileAtomically puts the bytes of its temporary file. The default writes to disk;
// tests hand in one that fails part way to show a full disk.
class FileSink {
public:
    virtual ~FileSink() = default;
    // Creates `file`, which must not exist yet.
    virtual Status create(const std::filesystem::path& file) = 0;
    virtual Status write(std::string_view bytes) = 0;
    // Flushes to the disk and closes; the file is complete only when this succeeds.
    virtual Status finish() = 0;
    // Closes without flushing after a failure; safe to call more than once.
    virtual void abandon() = 0;
};

// The disk sink; one instance per write, not shared between threads.
std::unique_ptr<FileSink> makeDiskSink();

// When a written file's name is made to survive a power cut. Its content is always synced before the
// rename. Now: the folder is synced too before the write returns. Later: a syncWrittenFiles() of the
// folder must come before anything relies on the file (a capture writes a batch of chapters, syncs
// their folder once, then marks them complete). After a kill the file holds its old content or all
// of the new one either way.
enum class Durability { Now, Later };

// Writes `bytes` to a temporary file beside `file`, flushes it and renames it into place, so `file`
// holds either its old content or all of the new one. On failure nothing is left behind and an
// existing `file` is untouched. Safe from many threads at once on different files.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileSink& sink);
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileSink& sink,
                           Durability durability);
// Makes the names of the files written in `folder` with Durability::Later durable.
Status syncWrittenFiles(const std::filesystem::path& folder);

// The file's encoding as the detector guesses it, upper case; "UTF-8" when it has no guess.
std::string detectFileCode(const std::filesystem::path& file);

// The text of a file with LF line ends, read in `code` or in the detected encoding when `code` is
// empty. Bytes that do not decode: the file is read again as UTF-8, dropping the bad bytes, line
// ends as they are. Fails when the file cannot be read or `code` names an unknown encoding.
Result<std::string> getTextfileContent(const std::filesystem::path& file, std::string_view code = "");

// Writes `text` in `code` (UTF-8 when empty) with CR LF line ends, atomically. Fails, with nothing
// written, when the text holds a character `code` lacks (the reason names it), the encoding is
// unknown or the file cannot be written.
Status writeTextFile(const std::filesystem::path& file, std::string_view text,
                     std::string_view code = "UTF-8");
Status writeTextFile(const std::filesystem::path& file, std::string_view text, std::string_view code,
                     FileSink& sink);
Status writeTextFile(const std::filesystem::path& file, std::string_view text, std::string_view code,
                     FileSink& sink, Durability durability);
// writeTextFile that gives the size of the file written.
Result<std::size_t> writeTextFileSized(const std::filesystem::path& file, std::string_view text,
                                       std::string_view code, Durability durability);

// Longest names the file system takes, in bytes.
inline constexpr std::size_t INT_MAX_FILE_NAME_BYTES = 255;

// `name` made safe as one file or folder name: the nine characters : * ? \ / | " < > become their
// full-width forms, control characters go, an empty, "." or ".." name becomes "未命名", and a name
// longer than INT_MAX_FILE_NAME_BYTES is shortened at a character boundary, keeping a short extension.
std::string legalFileName(std::string_view name);

// `name` cut to at most `maxBytes` bytes at a character boundary, keeping the extension (after the
// last dot) when it is short. For callers that add a prefix or suffix to a legal name.
std::string shortenFileName(std::string_view name, std::size_t maxBytes);

// Every character in its full-width form: blank → U+3000, U+0021..U+007E → U+FF01..U+FF5E.
std::string convertB2Q(std::string_view text);

// True when the folder exists and holds no entry at all.
bool isEmptyDir(const std::filesystem::path& path);

// Makes the folder `path` when its parent exists (one level only). True when `path` is a folder
// afterwards, whoever made it: another run creating the same folder at the same moment is no failure.
bool createFolderOneLevel(const std::filesystem::path& path);

// A hidden temporary name beside `file` that no other writer picks: ".tomewick-<process id>-<random>.tmp".
std::filesystem::path temporaryFileBeside(const std::filesystem::path& file);

// Removes what writes cut off by a crash or a kill left in `folder`: temporary files named by
// temporaryFileBeside (and libzip's temporaries beside them) whose writing process is gone.
// Files of writers still running, in this process or another, stay. Returns how many went.
int removeStaleTemporaryFiles(const std::filesystem::path& folder);

}  // namespace tomewick
