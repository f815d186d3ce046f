#pragma once

// Updating an ongoing book: its contents read again with the task's own rules, the chapters the site
// added since put into the book in site order, and nothing of the book lost or shifted when the site
// removed or moved chapters. Chapters are matched by address first, then by title, never by count.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/book_status.h"
#include "engine/cookie_jar.h"
#include "engine/progress.h"
#include "engine/request_profile.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/task_store.h"
#include "tasks/file_renames.h"

namespace tomewick {

// One link of the contents as the walk reads it, in site order.
struct ContentsEntry {
    std::string title;
    std::string url;
};

struct BookUpdate {
    // The book in its new order: serial 1..n and file names by position; new chapters have id 0.
    std::vector<ChapterRow> chapters;
    std::vector<std::size_t> added;        // positions in `chapters` of the new chapters
    std::vector<std::size_t> unlisted;     // kept chapters the site no longer lists
    std::vector<std::size_t> readdressed;  // matched by title: they take the site's new address
    std::vector<std::size_t> recapture;    // were complete but their file is gone: captured again

    // Anything to write: chapters added or readdressed.
    bool changed() const { return !added.empty() || !readdressed.empty(); }
};

// Matches the site's contents against the book (rows in book order). A site address the book holds
// matches the first of its rows not matched yet; a link repeated beyond the book's rows of it is a
// repeat, never new. A link whose address the book lacks matches, by title (blanks trimmed), the first
// book row that no address matched. What is left is new: each new address once, placed by its last
// listing right after the book row of the nearest link before it that the book holds (at the front
// without one), several in their site order. Book rows never change order.
BookUpdate planBookUpdate(const std::vector<ChapterRow>& book, const std::vector<ContentsEntry>& contents);

// What the contents walk of a task needs, read from its row and rule rows.
struct ContentsWalk {
    std::string url;   // the table of contents
    std::string code;  // its pages' encoding
    RuleSet rules;
    RequestProfile request;              // what the task's pages are asked with
    std::shared_ptr<CookieJar> cookies;  // the task's cookies
};
Result<ContentsWalk> readContentsWalk(const ProgramFolder& folder, std::int64_t task_id);

// The contents read by the walk `add` and the chapter list editor use; no database is touched, so it
// may run off the GUI thread. A page of a paged contents that did not arrive fails the walk (the update
// would miss its chapters), as does a walk the user cancelled or one that found no link.
// `bookName`, when given, gets the book name the page shows by the task's rules.
Result<std::vector<ContentsEntry>> walkContents(const ContentsWalk& walk,
                                                ProgressReporter* progress = nullptr, int timeout = 15,
                                                int tries = 3, std::string* bookName = nullptr);

// What the contents page says beside its links.
struct ContentsFacts {
    std::string bookName;                     // by the task's rules
    BookStatus status = BookStatus::Unknown;  // its og:novel:status
    long httpStatus = 0;                      // page 1's; 0 when it did not answer
};
// walkContents with everything page 1 says.
Result<std::vector<ContentsEntry>> walkContentsPage(const ContentsWalk& walk, ProgressReporter* progress,
                                                    int timeout, int tries, ContentsFacts& facts);

// After an update that was stored: a book the site marks finished is no longer ongoing. Other
// words leave the task as the user set it.
Status noteSiteStatus(const ProgramFolder& folder, std::int64_t task_id, BookStatus siteStatus);

// Both of the above.
Result<std::vector<ContentsEntry>> walkTaskContents(const ProgramFolder& folder, std::int64_t task_id,
                                                    ProgressReporter* progress = nullptr, int timeout = 15,
                                                    int tries = 3, std::string* bookName = nullptr);

// The contents address serves another book when the page shows a book name other than the task's
// and fewer than a fifth of the chapters that could match do (by address or title, as the update
// matches them; out of the smaller of the book and the contents, so a site listing only its latest
// chapters still matches). Then the reason, for the user; empty for the same book.
inline constexpr std::size_t INT_SAME_BOOK_MATCH_PERCENT = 20;
std::string anotherBookReason(const std::string& taskName, const std::string& siteBookName,
                              const std::vector<ChapterRow>& book,
                              const std::vector<ContentsEntry>& contents);
// The same against the stored task.
Result<std::string> anotherBookReason(const ProgramFolder& folder, std::int64_t task_id,
                                      const std::string& siteBookName,
                                      const std::vector<ContentsEntry>& contents);

// Plans the update against the stored book and writes it: chapter files renamed to the names of their
// new positions (nothing renamed onto a file that is not the book's own; on any failure the renames are
// undone and the book is left as it was), complete chapters whose file is gone set to be captured again
// (a form that deletes chapter files leaves only its output; a rebuild needs them), the list stored.
// The renames are listed in the task's rename journal before the first one and leave it with the new
// list in one commit, so an update killed in between is undone at the next start (repairTask).
// `afterRename` is the test seam of file_renames.h.
Result<BookUpdate> updateTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                                      const std::vector<ContentsEntry>& contents,
                                      const RenameProbe& afterRename = {});

// Lines for the user: added, no longer listed, readdressed, captured again; titles listed up to
// `titles` per group ("……" and the count of the rest after them). Empty groups say nothing; an update
// that finds nothing new says "没有新章节".
std::vector<std::string> bookUpdateLines(const BookUpdate& update, std::size_t titles = 20);

}  // namespace tomewick
