#include "tasks/file_renames.h"

#include <system_error>

namespace tomewick {

namespace fs = std::filesystem;

void undoRenames(const std::vector<FileRename>& done) {
    for (auto it = done.rbegin(); it != done.rend(); ++it) {
        std::error_code ec;
        fs::rename(it->to, it->from, ec);
    }
}

Status renameAll(const std::vector<FileRename>& renames, std::vector<FileRename>& done) {
    for (const FileRename& r : renames) {
        std::error_code ec;
        fs::rename(r.from, r.to, ec);
        if (ec) {
            undoRenames(done);
            done.clear();
            return Status::failure("无法重命名章节文件 " + r.from.filename().string() + "：" + ec.message());
        }
        done.push_back(r);
    }
    return success();
}

}  // namespace tomewick
