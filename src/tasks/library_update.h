#pragma once

// Updating every ongoing book at once: each book's contents read again and its new chapters put into
// it (as the update of one book does), one book at a time with one site's books together, each walk
// waiting for the site's pace. A book that fails is told with its reason and the rest go on; a book
// another window or program holds is skipped. A book the site marks finished stops being ongoing.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "engine/result.h"
#include "storage/program_folder.h"
#include "tasks/site_pace.h"

namespace tomewick {

struct LibraryBook {
    std::int64_t id = 0;
    std::string name;
    std::string host;  // the site of its contents address (paceHostOf)
};

// Ongoing tasks, one site's books together (hosts in order of their first task), each site's by id.
Result<std::vector<LibraryBook>> ongoingBooks(const ProgramFolder& folder);

enum class LibraryOutcome {
    NewChapters,  // chapters added
    NoChange,     // the contents hold nothing new
    Failed,       // the contents could not be read or the update not stored: the task is as it was
    Skipped,      // another window or program holds the task
};

struct LibraryBookResult {
    std::int64_t id = 0;
    std::string name;
    LibraryOutcome outcome = LibraryOutcome::NoChange;
    std::size_t added = 0;
    std::string reason;              // why it failed or was skipped
    std::vector<std::string> lines;  // what the update did (bookUpdateLines)
    bool finished = false;           // the site marks it finished: no longer ongoing
};

struct LibrarySummary {
    std::vector<LibraryBookResult> books;  // in the order they were updated
    std::size_t notReached = 0;            // left when the user stopped
    bool cancelled = false;

    std::size_t booksWithNew() const;
    std::size_t chaptersAdded() const;
};

struct LibraryPolicy {
    int timeout = 15;
    int tries = 3;
    PaceNow now;                                           // empty: the system clock
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real wait
};

// The update of one book (its lock taken for the walk and the write, released after).
LibraryBookResult updateLibraryBook(const ProgramFolder& folder, const LibraryBook& book, int timeout,
                                    int tries, ProgressReporter* cancel = nullptr);

// Every book in turn. `progress` (may be null) is opened with one step per book, and its cancelling
// stops before the next book (the walk under way ends at once and its book is not counted);
// `onBook` hears each book as it is done.
LibrarySummary updateLibrary(const ProgramFolder& folder, const std::vector<LibraryBook>& books,
                             const LibraryPolicy& policy, ProgressReporter* progress = nullptr,
                             const std::function<void(const LibraryBookResult&)>& onBook = {});

// "N本书有新章节，共M章"
std::string librarySummaryHeadline(const LibrarySummary& summary);
// "《书名》：新增N章" / "《书名》：没有新章节" / "《书名》：失败：…" / "《书名》：跳过：…", with
// "（已完结）" after a book the site marks finished.
std::string libraryBookLine(const LibraryBookResult& book);
// The headline, then the books with new chapters, the failed and skipped ones, and the unchanged;
// a stop says how many books were not reached.
std::vector<std::string> librarySummaryLines(const LibrarySummary& summary);

}  // namespace tomewick
