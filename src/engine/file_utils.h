#pragma once

// Reading and writing text files in a named encoding, and names from web pages made safe for files.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "engine/result.h"

namespace tomewick {

// When a written file is made to survive a power cut. Now: its content is synced before the rename and
// its folder after it, before the write returns. Later: nothing is synced; syncWrittenFiles() of the
// folder must come before anything relies on the file (a capture writes a batch of chapters, syncs
// once for all of them, then marks them complete). After a kill the file holds its old content or all
// of the new one either way; after a crash of the system a file written Later and not yet synced may
// be cut short or gone, which the marks' recorded sizes and hashes let the next start find.
enum class Durability { Now, Later };

// Where writeFileAtomically puts the bytes of its temporary file. The default writes to disk;
// tests hand in one that fails part way to show a full disk.
class FileSink {
public:
    virtual ~FileSink() = default;
    // Creates `file`, which must not exist yet.
    virtual Status create(const std::filesystem::path& file) = 0;
    virtual Status write(std::string_view bytes) = 0;
    // Flushes to the system (and with Durability::Now to the disk) and closes; the file is complete
    // only when this succeeds.
    virtual Status finish(Durability durability) = 0;
    // Closes without flushing after a failure; safe to call more than once.
    virtual void abandon() = 0;
};

// The disk sink; one instance per write, not shared between threads.
std::unique_ptr<FileSink> makeDiskSink();

// Writes `bytes` to a temporary file beside `file`, flushes it and renames it into place, so `file`
// holds either its old content or all of the new one. On failure nothing is left behind and an
// existing `file` is untouched. Safe from many threads at once on different files.
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileSink& sink);
Status writeFileAtomically(const std::filesystem::path& file, std::string_view bytes, FileSink& sink,
                           Durability durability);
// Makes the files written in `folder` with Durability::Later durable, names and content: one sync of
// the file system that holds the folder.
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
// What writeTextFileSized wrote: the file's size and contentHash() of its bytes.
struct WrittenFile {
    std::size_t size = 0;
    std::uint64_t hash = 0;
};
// writeTextFile that gives the size and hash of the file written.
Result<WrittenFile> writeTextFileSized(const std::filesystem::path& file, std::string_view text,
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
