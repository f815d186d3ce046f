#include "tasks/book_update.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/page_renderer.h"
#include "storage/cookie_store.h"
#include "storage/rename_journal.h"
#include "storage/request_store.h"
#include "storage/rule_set.h"
#include "storage/task_status_store.h"
#include "tasks/file_renames.h"

namespace tomewick {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Matches {
    std::vector<std::size_t> bookRow;   // per contents entry: the matched book row, or kNone
    std::vector<bool> repeat;           // per contents entry: an address the book holds, all rows taken
    std::vector<std::size_t> repeatOf;  // per repeat: the book's last row of that address
    std::vector<bool> byTitle;          // per contents entry: matched by its title
    std::vector<bool> listed;           // per book row: some entry matched it
};

Matches matchContents(const std::vector<ChapterRow>& book, const std::vector<ContentsEntry>& contents) {
    Matches m{std::vector<std::size_t>(contents.size(), kNone), std::vector<bool>(contents.size(), false),
              std::vector<std::size_t>(contents.size(), kNone), std::vector<bool>(contents.size(), false),
              std::vector<bool>(book.size(), false)};
    std::unordered_map<std::string, std::deque<std::size_t>> rowsOfUrl;
    std::unordered_map<std::string, std::size_t> lastRowOfUrl;
    for (std::size_t i = 0; i < book.size(); ++i) {
        rowsOfUrl[book[i].url].push_back(i);
        lastRowOfUrl[book[i].url] = i;
    }
    for (std::size_t j = 0; j < contents.size(); ++j) {
        auto it = rowsOfUrl.find(contents[j].url);
        if (it == rowsOfUrl.end()) {
            continue;
        }
        if (it->second.empty()) {
            m.repeat[j] = true;
            m.repeatOf[j] = lastRowOfUrl[contents[j].url];
            continue;
        }
        m.bookRow[j] = it->second.front();
        m.listed[m.bookRow[j]] = true;
        it->second.pop_front();
    }
    // Titles only among the rows no address matched: a row listed later under its own address is not
    // taken by an earlier link of the same title.
    std::unordered_map<std::string, std::deque<std::size_t>> unlistedOfTitle;
    for (std::size_t i = 0; i < book.size(); ++i) {
        if (!m.listed[i]) {
            unlistedOfTitle[trimName(book[i].name)].push_back(i);
        }
    }
    for (std::size_t j = 0; j < contents.size(); ++j) {
        if (m.bookRow[j] != kNone || m.repeat[j] || contents[j].url.empty()) {
            continue;
        }
        auto it = unlistedOfTitle.find(trimName(contents[j].title));
        if (it == unlistedOfTitle.end() || it->second.empty()) {
            continue;
        }
        m.bookRow[j] = it->second.front();
        m.listed[m.bookRow[j]] = true;
        m.byTitle[j] = true;
        it->second.pop_front();
    }
    return m;
}

// The book row each entry stands at: the matched row, or for a repeat the last row of its address.
std::vector<std::size_t> placeOfEntries(const Matches& m) {
    std::vector<std::size_t> place(m.bookRow.size(), kNone);
    for (std::size_t j = 0; j < place.size(); ++j) {
        place[j] = m.bookRow[j] != kNone ? m.bookRow[j] : m.repeat[j] ? m.repeatOf[j] : kNone;
    }
    return place;
}

// The entries of the longest run (not necessarily adjacent) whose places rise, or fall with
// `falling`: the links that agree with the book's order. A chapter the site moved, or listed again in
// a "latest chapters" block, falls out of it.
std::vector<bool> longestOrderedRun(const std::vector<std::size_t>& place, bool falling,
                                    std::size_t& length) {
    std::vector<std::size_t> tails;  // entry ending the best run of each length
    std::vector<std::size_t> parent(place.size(), kNone);
    auto before = [&](std::size_t a, std::size_t b) {
        return falling ? place[a] > place[b] : place[a] < place[b];
    };
    for (std::size_t j = 0; j < place.size(); ++j) {
        if (place[j] == kNone) {
            continue;
        }
        auto it = std::lower_bound(tails.begin(), tails.end(), j, before);
        if (it != tails.begin()) {
            parent[j] = *(it - 1);
        }
        if (it == tails.end()) {
            tails.push_back(j);
        } else {
            *it = j;
        }
    }
    length = tails.size();
    std::vector<bool> in(place.size(), false);
    for (std::size_t j = tails.empty() ? kNone : tails.back(); j != kNone; j = parent[j]) {
        in[j] = true;
    }
    return in;
}

}  // namespace

BookUpdate planBookUpdate(const std::vector<ChapterRow>& book, const std::vector<ContentsEntry>& contents) {
    const Matches m = matchContents(book, contents);
    const std::vector<std::size_t> place = placeOfEntries(m);
    std::size_t rising = 0, falling = 0;
    const std::vector<bool> ordered = longestOrderedRun(place, false, rising);
    longestOrderedRun(place, true, falling);
    if (falling > rising) {
        // The site lists the newest first (the book was turned round when it was made).
        return planBookUpdate(book, std::vector<ContentsEntry>(contents.rbegin(), contents.rend()));
    }

    // New addresses, each placed by its last listing: a "latest chapters" block above the full list
    // lists them again further down, where they belong.
    std::unordered_map<std::string, std::size_t> lastListing;
    for (std::size_t j = 0; j < contents.size(); ++j) {
        if (m.bookRow[j] == kNone && !m.repeat[j] && !contents[j].url.empty()) {
            lastListing[contents[j].url] = j;
        }
    }
    // New entries go after the nearest link before them that stands in the book's order, and after the
    // book rows that follow it without a place in that order (no longer listed, or moved by the site):
    // a last chapter the site dropped stays before the new ones.
    std::vector<bool> rowInOrder(book.size(), false);
    for (std::size_t j = 0; j < contents.size(); ++j) {
        if (ordered[j]) {
            rowInOrder[place[j]] = true;
        }
    }
    auto settle = [&](std::size_t row) {
        std::size_t next = row == kNone ? 0 : row + 1;
        while (next < book.size() && !rowInOrder[next]) {
            row = next++;
        }
        return row;
    };
    std::map<std::size_t, std::vector<std::size_t>> after;  // by book row; kNone: before the first
    std::size_t anchor = kNone;
    for (std::size_t j = 0; j < contents.size(); ++j) {
        if (place[j] != kNone) {
            if (ordered[j]) {
                anchor = place[j];
            }
        } else if (!contents[j].url.empty() && lastListing[contents[j].url] == j) {
            after[settle(anchor)].push_back(j);
        }
    }
    std::vector<std::string> newUrl(book.size());
    for (std::size_t j = 0; j < contents.size(); ++j) {
        if (m.byTitle[j]) {
            newUrl[m.bookRow[j]] = contents[j].url;
        }
    }

    BookUpdate update;
    auto addNew = [&](std::size_t anchorRow) {
        auto it = after.find(anchorRow);
        if (it == after.end()) {
            return;
        }
        for (std::size_t j : it->second) {
            ChapterRow row;
            row.task_id = book.empty() ? 0 : book.front().task_id;
            row.name = trimName(contents[j].title);
            row.url = contents[j].url;
            update.added.push_back(update.chapters.size());
            update.chapters.push_back(std::move(row));
        }
    };
    addNew(kNone);
    for (std::size_t i = 0; i < book.size(); ++i) {
        ChapterRow row = book[i];
        if (!m.listed[i]) {
            update.unlisted.push_back(update.chapters.size());
        }
        if (!newUrl[i].empty() && newUrl[i] != row.url) {
            row.url = newUrl[i];
            update.readdressed.push_back(update.chapters.size());
        }
        update.chapters.push_back(std::move(row));
        addNew(i);
    }
    const auto count = static_cast<std::int64_t>(update.chapters.size());
    for (std::int64_t i = 0; i < count; ++i) {
        ChapterRow& row = update.chapters[static_cast<std::size_t>(i)];
        row.serial = i + 1;
        row.filename = getChapterFilename(i + 1, count, row.name);
    }
    return update;
}

Result<ContentsWalk> readContentsWalk(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<ContentsWalk>;
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto list = readTaskRules(folder, task_id);
    if (!list) {
        return R::failure(list.error());
    }
    return ContentsWalk{task->url, ruleText((*list)[21]), ruleSetFromList(*list),
                        requestProfileForTask(folder, task_id, task->url),
                        cookieJarFor(folder, task->url, task_id)};
}

Result<std::vector<ContentsEntry>> walkContents(const ContentsWalk& walk, ProgressReporter* progress,
                                                int timeout, int tries, std::string* bookName) {
    ContentsFacts facts;
    auto entries = walkContentsPage(walk, progress, timeout, tries, facts);
    if (bookName != nullptr) {
        *bookName = std::move(facts.bookName);
    }
    return entries;
}

Status noteSiteStatus(const ProgramFolder& folder, std::int64_t task_id, BookStatus siteStatus) {
    if (siteStatus != BookStatus::Finished) {
        return success();
    }
    return setTaskStatus(folder, task_id, TaskStatus::Finished);
}

Result<std::vector<ContentsEntry>> walkContentsPage(const ContentsWalk& walk, ProgressReporter* progress,
                                                    int timeout, int tries, ContentsFacts& facts) {
    using R = Result<std::vector<ContentsEntry>>;
    const RuleSet& rules = walk.rules;
    // One page needs no progress window, as when the task was made.
    ProgressReporter* reporter = rules.DirPage != 1 ? progress : nullptr;
    FetchContext context;
    context.profile = walk.request;
    context.contentsUrl = walk.url;
    context.cookies = walk.cookies;
    context.renderer = rendererFor(walk.request, 1);
    FetchContextScope scope(&context);
    DirectoryResult directory = getPageChapterHyperlinks(
        walk.url, walk.code, rules.DirPage, rules.DirPageModel, rules.DirPageUrl, rules.DirModel,
        rules.DirTagName, rules.DirAttrName, rules.DirAttrValue, rules.DirRegular, reporter, timeout, tries,
        rules.BookNameTag, rules.BookNameAttr, rules.BookNameValue);
    facts.bookName = trimName(directory.bookName);
    facts.status = directory.bookStatus;
    facts.httpStatus = directory.status;
    if (reporter != nullptr && reporter->cancelled()) {
        return R::failure("已取消读取目录");
    }
    std::vector<ContentsEntry> entries;
    for (const PageLinks& page : directory.pages) {
        for (std::size_t i = 0; i < page.urls.size() && i < page.names.size(); ++i) {
            entries.push_back({trimName(page.names[i]), page.urls[i]});
        }
    }
    if (entries.empty()) {
        return R::failure(directory.error.empty() ? "未发现有章节链接存在" : directory.error);
    }
    if (!directory.warning.empty()) {
        return R::failure(directory.warning);
    }
    return entries;
}

Result<std::vector<ContentsEntry>> walkTaskContents(const ProgramFolder& folder, std::int64_t task_id,
                                                    ProgressReporter* progress, int timeout, int tries,
                                                    std::string* bookName) {
    auto walk = readContentsWalk(folder, task_id);
    if (!walk) {
        return Result<std::vector<ContentsEntry>>::failure(walk.error());
    }
    return walkContents(*walk, progress, timeout, tries, bookName);
}

std::string anotherBookReason(const std::string& taskName, const std::string& siteBookName,
                              const std::vector<ChapterRow>& book,
                              const std::vector<ContentsEntry>& contents) {
    const std::string site = trimName(siteBookName);
    if (site.empty() || site == trimName(taskName)) {
        return {};
    }
    const Matches m = matchContents(book, contents);
    const auto matched = static_cast<std::size_t>(std::count(m.listed.begin(), m.listed.end(), true));
    const std::size_t comparable = std::min(book.size(), contents.size());
    if (comparable == 0 || matched * 100 >= comparable * INT_SAME_BOOK_MATCH_PERCENT) {
        return {};
    }
    return "目录页现在是另一本书《" + site + "》（任务是《" + trimName(taskName) + "》）：网站列出的 " +
           std::to_string(contents.size()) + " 章里只有 " + std::to_string(matched) + " 章与书中已有的 " +
           std::to_string(book.size()) + " 章对得上。";
}

Result<std::string> anotherBookReason(const ProgramFolder& folder, std::int64_t task_id,
                                      const std::string& siteBookName,
                                      const std::vector<ContentsEntry>& contents) {
    auto task = loadTask(folder, task_id);
    if (!task) {
        return Result<std::string>::failure(task.error());
    }
    auto book = loadChapters(folder, task_id);
    if (!book) {
        return Result<std::string>::failure(book.error());
    }
    return anotherBookReason(task->name, siteBookName, *book, contents);
}

Result<BookUpdate> updateTaskChapters(const ProgramFolder& folder, std::int64_t task_id,
                                      const std::vector<ContentsEntry>& contents,
                                      const RenameProbe& afterRename) {
    using R = Result<BookUpdate>;
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto book = loadChapters(folder, task_id);
    if (!book) {
        return R::failure(book.error());
    }
    BookUpdate update = planBookUpdate(*book, contents);

    // Old names as the runner knows them: position and count of the book as it stands.
    const fs::path save(task->save);
    const auto oldCount = static_cast<std::int64_t>(book->size());
    std::vector<FileRename> renames;
    std::unordered_set<std::string> movedAway;
    std::size_t position = 0;
    for (std::size_t i = 0; i < update.chapters.size(); ++i) {
        const ChapterRow& row = update.chapters[i];
        if (row.id == 0) {
            continue;
        }
        const std::string oldName =
            getChapterFilename(static_cast<std::int64_t>(++position), oldCount, row.name);
        std::error_code ec;
        if (oldName != row.filename && fs::exists(save / oldName, ec)) {
            renames.push_back({save / oldName, save / row.filename});
            movedAway.insert(oldName);
        }
    }
    for (const FileRename& r : renames) {
        std::error_code ec;
        if (fs::exists(r.to, ec) && movedAway.count(r.to.filename().string()) == 0) {
            return R::failure("章节文件名已被占用：" + r.to.string());
        }
    }
    // Positions only grow: the last file moves first, so a name is free before it is taken.
    std::reverse(renames.begin(), renames.end());
    if (!renames.empty()) {
        std::vector<PlannedRename> plan;
        plan.reserve(renames.size());
        for (const FileRename& r : renames) {
            plan.push_back({r.from.string(), r.to.string()});
        }
        if (Status s = writeRenameJournal(folder, task_id, plan); !s) {
            return R::failure("无法记录章节文件的重命名：" + s.error());
        }
    }
    std::vector<FileRename> done;
    bool stopped = false;
    if (Status s = renameUntilStopped(renames, done, afterRename, stopped); !s) {
        if (!stopped) {
            (void)undoUnfinishedRenames(folder, task_id);
        }
        return R::failure(s.error());
    }

    for (std::size_t i = 0; i < update.chapters.size(); ++i) {
        ChapterRow& row = update.chapters[i];
        std::error_code ec;
        if (row.complete == 1 && !fs::is_regular_file(save / row.filename, ec)) {
            row.complete = 0;
            update.recapture.push_back(i);
        }
    }
    if (!update.changed() && update.recapture.empty() && done.empty()) {
        return update;
    }
    if (Status s = rewriteTaskChapters(folder, task_id, update.chapters); !s) {
        (void)undoUnfinishedRenames(folder, task_id);
        return R::failure(s.error());
    }
    return update;
}

std::vector<std::string> bookUpdateLines(const BookUpdate& update, std::size_t titles) {
    std::vector<std::string> lines;
    auto group = [&](const std::vector<std::size_t>& rows, const std::string& heading) {
        if (rows.empty()) {
            return;
        }
        lines.push_back(heading);
        for (std::size_t k = 0; k < rows.size() && k < titles; ++k) {
            const ChapterRow& row = update.chapters[rows[k]];
            lines.push_back("  " + std::to_string(row.serial) + " " + row.name);
        }
        if (rows.size() > titles) {
            lines.push_back("  ……另有 " + std::to_string(rows.size() - titles) + " 章");
        }
    };
    if (update.added.empty()) {
        lines.push_back("没有新章节。");
    }
    group(update.added, "新增 " + std::to_string(update.added.size()) + " 章：");
    group(update.unlisted,
          "网站已不再列出 " + std::to_string(update.unlisted.size()) + " 章，仍保留在书中：");
    group(update.readdressed,
          std::to_string(update.readdressed.size()) + " 章的地址已变（按章节名对上），已改用新地址：");
    group(update.recapture, std::to_string(update.recapture.size()) + " 章的文件已不在，将重新下载：");
    return lines;
}

}  // namespace tomewick
