#include "tasks/library_update.h"

#include <algorithm>
#include <map>
#include <thread>

#include "engine/log.h"
#include "storage/site_pace_store.h"
#include "storage/task_status_store.h"
#include "storage/task_store.h"
#include "tasks/book_update.h"
#include "tasks/capture_pace.h"
#include "tasks/task_repair.h"

namespace tomewick {

namespace {

constexpr std::chrono::milliseconds kWaitSlice{200};

// A walk's own progress would replace the bar of books: it hears only whether to stop.
class CancelOnly : public ProgressReporter {
public:
    explicit CancelOnly(ProgressReporter* outer) : m_outer(outer) {}
    void open(std::string_view, int) override {}
    void update(int, std::string_view) override {}
    bool cancelled() const override { return m_outer != nullptr && m_outer->cancelled(); }
    void close() override {}

private:
    ProgressReporter* m_outer;
};

bool stopped(const ProgressReporter* progress) {
    return progress != nullptr && progress->cancelled();
}

LibraryBookResult failed(const LibraryBook& book, LibraryOutcome outcome, std::string reason) {
    LibraryBookResult r;
    r.id = book.id;
    r.name = book.name;
    r.outcome = outcome;
    r.reason = std::move(reason);
    return r;
}

// The update of one book; `httpStatus` gets the contents page's answer for the pace.
LibraryBookResult updateBook(const ProgramFolder& folder, const LibraryBook& book, int timeout, int tries,
                             ProgressReporter* cancel, long& httpStatus) {
    // Held from the walk to the stored list, as the update of one book holds it.
    auto lock = claimTask(folder, book.id);
    if (!lock) {
        return failed(book, LibraryOutcome::Skipped, lock.error());
    }
    auto walk = readContentsWalk(folder, book.id);
    if (!walk) {
        return failed(book, LibraryOutcome::Failed, "无法读取任务：" + walk.error());
    }
    CancelOnly walkCancel(cancel);
    ContentsFacts facts;
    auto contents = walkContentsPage(*walk, &walkCancel, timeout, tries, facts);
    httpStatus = facts.httpStatus;
    if (!contents) {
        return failed(book, LibraryOutcome::Failed, "目录读取失败：" + contents.error());
    }
    // Another book at the address is never merged unasked; the update of one book can force it.
    auto other = anotherBookReason(folder, book.id, facts.bookName, *contents);
    if (!other) {
        return failed(book, LibraryOutcome::Failed, other.error());
    }
    if (!other->empty()) {
        return failed(book, LibraryOutcome::Failed, *other);
    }
    auto update = updateTaskChapters(folder, book.id, *contents);
    if (!update) {
        return failed(book, LibraryOutcome::Failed, "任务更新失败：" + update.error());
    }
    LibraryBookResult r;
    r.id = book.id;
    r.name = book.name;
    r.added = update->added.size();
    r.outcome = r.added > 0 ? LibraryOutcome::NewChapters : LibraryOutcome::NoChange;
    r.lines = bookUpdateLines(*update);
    if (facts.status == BookStatus::Finished) {
        if (Status s = noteSiteStatus(folder, book.id, facts.status); s) {
            r.finished = true;
        } else {
            logLine("noteSiteStatus: " + s.error());
        }
    }
    return r;
}

// Waits until the host's pace lets the next walk start; false when the user stopped meanwhile.
bool waitForPace(const SitePace& pace, const std::string& host, const LibraryPolicy& policy,
                 const ProgressReporter* progress) {
    const PaceNow now = policy.now ? policy.now : PaceNow(PaceClock::now);
    for (;;) {
        if (stopped(progress)) {
            return false;
        }
        const auto left = pace.nextStart(host) - now();
        if (left <= PaceClock::duration::zero()) {
            return true;
        }
        const auto slice = std::min(
            std::chrono::duration_cast<std::chrono::milliseconds>(left) + std::chrono::milliseconds(1),
            kWaitSlice);
        if (policy.sleep) {
            policy.sleep(slice);
        } else {
            std::this_thread::sleep_for(slice);
        }
    }
}

// The pace of a site starts from what captures learned there.
void learnHosts(SitePace& pace, const ProgramFolder& folder, const std::vector<LibraryBook>& books) {
    std::vector<std::string> done;
    for (const LibraryBook& book : books) {
        if (book.host.empty() || std::find(done.begin(), done.end(), book.host) != done.end()) {
            continue;
        }
        done.push_back(book.host);
        const PaceSite site = paceSiteOf(book.host);
        auto record = loadSitePace(folder, site.host, site.port);
        if (record && *record) {
            pace.learn(book.host, {(*record)->threads, std::chrono::milliseconds(0),
                                   std::chrono::milliseconds((*record)->delayMs)});
        }
    }
}

}  // namespace

std::size_t LibrarySummary::booksWithNew() const {
    return static_cast<std::size_t>(std::count_if(
        books.begin(), books.end(), [](const auto& b) { return b.outcome == LibraryOutcome::NewChapters; }));
}

std::size_t LibrarySummary::chaptersAdded() const {
    std::size_t n = 0;
    for (const auto& b : books) {
        n += b.added;
    }
    return n;
}

Result<std::vector<LibraryBook>> ongoingBooks(const ProgramFolder& folder) {
    using R = Result<std::vector<LibraryBook>>;
    auto tasks = loadTasks(folder);
    if (!tasks) {
        return R::failure(tasks.error());
    }
    auto statuses = loadTaskStatuses(folder);
    if (!statuses) {
        return R::failure(statuses.error());
    }
    std::vector<std::string> hosts;
    std::map<std::string, std::vector<LibraryBook>> byHost;
    for (const TaskRow& task : *tasks) {
        const auto it = statuses->find(task.id);
        if (it != statuses->end() && it->second == TaskStatus::Finished) {
            continue;
        }
        LibraryBook book{task.id, task.name, paceHostOf(task.url)};
        if (!byHost.count(book.host)) {
            hosts.push_back(book.host);
        }
        byHost[book.host].push_back(std::move(book));
    }
    std::vector<LibraryBook> books;
    for (const std::string& host : hosts) {
        for (LibraryBook& book : byHost[host]) {
            books.push_back(std::move(book));
        }
    }
    return books;
}

LibraryBookResult updateLibraryBook(const ProgramFolder& folder, const LibraryBook& book, int timeout,
                                    int tries, ProgressReporter* cancel) {
    long httpStatus = 0;
    return updateBook(folder, book, timeout, tries, cancel, httpStatus);
}

LibrarySummary updateLibrary(const ProgramFolder& folder, const std::vector<LibraryBook>& books,
                             const LibraryPolicy& policy, ProgressReporter* progress,
                             const std::function<void(const LibraryBookResult&)>& onBook) {
    LibrarySummary summary;
    SitePace pace(PaceLimits{}, policy.now ? policy.now : PaceNow(PaceClock::now));
    learnHosts(pace, folder, books);
    if (progress != nullptr) {
        progress->open("更新全部连载", static_cast<int>(books.size()));
    }
    for (std::size_t i = 0; i < books.size(); ++i) {
        const LibraryBook& book = books[i];
        if (progress != nullptr) {
            progress->update(static_cast<int>(i + 1), "第" + std::to_string(i + 1) + "本，共" +
                                                          std::to_string(books.size()) + "本：《" +
                                                          book.name + "》");
        }
        if (!waitForPace(pace, book.host, policy, progress)) {
            summary.cancelled = true;
            summary.notReached = books.size() - i;
            break;
        }
        const PaceTicket ticket = pace.started(book.host);
        long httpStatus = 0;
        LibraryBookResult result =
            updateBook(folder, book, policy.timeout, policy.tries, progress, httpStatus);
        if (result.outcome != LibraryOutcome::Skipped) {
            pace.record(
                book.host,
                httpStatus == 0 ? PaceAnswer::Failed : paceAnswerOfStatus(static_cast<int>(httpStatus)), {},
                ticket);
        }
        if (stopped(progress) && result.outcome == LibraryOutcome::Failed) {
            // The walk was cut short by the stop, not by the site.
            summary.cancelled = true;
            summary.notReached = books.size() - i;
            break;
        }
        if (onBook) {
            onBook(result);
        }
        summary.books.push_back(std::move(result));
        if (stopped(progress)) {
            summary.cancelled = i + 1 < books.size();
            summary.notReached = books.size() - i - 1;
            break;
        }
    }
    if (progress != nullptr) {
        progress->close();
    }
    return summary;
}

std::string librarySummaryHeadline(const LibrarySummary& summary) {
    return std::to_string(summary.booksWithNew()) + "本书有新章节，共" +
           std::to_string(summary.chaptersAdded()) + "章";
}

std::string libraryBookLine(const LibraryBookResult& book) {
    std::string line = "《" + book.name + "》：";
    switch (book.outcome) {
        case LibraryOutcome::NewChapters:
            line += "新增" + std::to_string(book.added) + "章";
            break;
        case LibraryOutcome::NoChange:
            line += "没有新章节";
            break;
        case LibraryOutcome::Failed:
            line += "失败：" + book.reason;
            break;
        case LibraryOutcome::Skipped:
            line += "跳过：" + book.reason;
            break;
    }
    if (book.finished) {
        line += "（已完结）";
    }
    return line;
}

std::vector<std::string> librarySummaryLines(const LibrarySummary& summary) {
    std::vector<std::string> lines{librarySummaryHeadline(summary)};
    for (LibraryOutcome group : {LibraryOutcome::NewChapters, LibraryOutcome::Failed, LibraryOutcome::Skipped,
                                 LibraryOutcome::NoChange}) {
        for (const LibraryBookResult& book : summary.books) {
            if (book.outcome == group) {
                lines.push_back(libraryBookLine(book));
            }
        }
    }
    if (summary.cancelled) {
        lines.push_back("已停止：还有" + std::to_string(summary.notReached) + "本书未更新");
    }
    return lines;
}

}  // namespace tomewick
