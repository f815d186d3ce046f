#include "tasks/file_renames.h"

#include <system_error>

#include "storage/rename_journal.h"

namespace tomewick {

namespace fs = std::filesystem;

Status renameUntilStopped(const std::vector<FileRename>& renames, std::vector<FileRename>& done,
                          const RenameProbe& probe, bool& stopped) {
    stopped = probe && !probe(0);
    for (std::size_t i = 0; i < renames.size() && !stopped; ++i) {
        const FileRename& r = renames[i];
        std::error_code ec;
        // A rename replaces what holds its new name: only what the plan moved away first may have.
        if (!r.replace && fs::exists(fs::symlink_status(r.to, ec))) {
            return Status::failure("章节文件名已被占用：" + r.to.string());
        }
        fs::rename(r.from, r.to, ec);
        if (ec) {
            return Status::failure("无法重命名章节文件 " + r.from.filename().string() + "：" + ec.message());
        }
        done.push_back(r);
        stopped = probe && !probe(done.size());
    }
    return stopped ? Status::failure("重命名章节文件时中止") : success();
}

Result<std::size_t> undoUnfinishedRenames(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<std::size_t>;
    auto journal = loadRenameJournal(folder, task_id);
    if (!journal) {
        return R::failure(journal.error());
    }
    // Each rename moved a file to a name that was free then, so "new name there, old name free" tells
    // a rename done from one never reached, whatever the kill interrupted.
    std::size_t undone = 0;
    for (auto it = journal->rbegin(); it != journal->rend(); ++it) {
        const fs::path from(it->from), to(it->to);
        std::error_code ec;
        if (!fs::exists(to, ec) || fs::exists(from, ec)) {
            continue;
        }
        fs::rename(to, from, ec);
        if (ec) {
            // The journal stays, so the next start tries again.
            return R::failure("无法复原章节文件 " + to.filename().string() + "：" + ec.message());
        }
        ++undone;
    }
    if (!journal->empty()) {
        if (Status s = clearRenameJournal(folder, task_id); !s) {
            return R::failure(s.error());
        }
    }
    return undone;
}

}  // namespace tomewick
