#include "tasks/ebook_convert.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/ebook_formats.h"

#include "engine/chapter_capture.h"
#include "storage/task_store.h"
#include "tasks/final_output.h"

extern char** environ;

namespace tomewick {

namespace fs = std::filesystem;

namespace {

// The converter's last few lines, which say why it stopped.
std::string tailOf(const fs::path& log) {
    std::ifstream in(log, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    std::string out;
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        out += (out.empty() ? "" : "\n") + lines[i];
    }
    return out;
}

}  // namespace

Status convertEbook(const fs::path& epub, const fs::path& target) {
    const auto converter = findEbookConvert();
    if (!converter) {
        return Status::failure(std::string(STR_CALIBRE_MISSING));
    }
    // ebook-convert tells the format by the extension, so the temporary name keeps it.
    fs::path partial = target;
    partial.replace_filename(".tomewick-" + target.stem().string() + ".part" + target.extension().string());
    fs::path log = target;
    log.replace_filename(".tomewick-" + target.stem().string() + ".convert.log");
    std::vector<std::string> args = {converter->string(), epub.string(), partial.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, converter->c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return Status::failure("ebook-convert 无法启动：" + std::string(std::strerror(spawned)));
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::is_regular_file(partial, ec);
    const std::string why = ok ? std::string() : tailOf(log);
    fs::remove(log, ec);
    if (!ok) {
        fs::remove(partial, ec);
        return Status::failure("ebook-convert 转换失败" + (why.empty() ? std::string() : "：" + why));
    }
    fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        return Status::failure("无法写入 " + target.string());
    }
    return success();
}

bool convertsFromOutput(int saveModel) {
    return saveModel == SAVE_EPUB_KEEP || saveModel == SAVE_EPUB_DELETE;
}

Result<fs::path> convertTaskBook(const ProgramFolder& folder, std::int64_t task_id, const std::string& format,
                                 std::optional<TextConversion> conversion) {
    using R = Result<fs::path>;
    if (!findEbookConvert()) {
        return R::failure(std::string(STR_CALIBRE_MISSING));
    }
    auto task = loadTask(folder, task_id);
    if (!task) {
        return R::failure(task.error());
    }
    auto chapters = loadChapters(folder, task_id);
    if (!chapters) {
        return R::failure(chapters.error());
    }
    std::vector<fs::path> files;
    const auto n = static_cast<std::int64_t>(chapters->size());
    for (std::int64_t i = 0; i < n; ++i) {
        files.push_back(fs::path(task->save) / getChapterFilename(i + 1, n, (*chapters)[i].name));
    }
    const fs::path target = outputFilePath(task->save, task->name, format, files);
    std::error_code ec;
    const fs::path stored = task->filename;
    if (stored.extension() == ".epub" && fs::is_regular_file(stored, ec) &&
        convertsFromOutput(task->saveModel)) {
        if (Status s = convertEbook(stored, target); !s) {
            return R::failure(s.error());
        }
        return target;
    }
    for (const fs::path& f : files) {
        if (!fs::is_regular_file(f, ec)) {
            return R::failure("章节文件不全，无法生成电子书：" + f.string());
        }
    }
    // An EPUB of its own, made aside and removed once converted.
    const fs::path aside = fs::path(task->save) / ".tomewick-convert";
    fs::create_directories(aside, ec);
    OutputOptions options = taskOutputOptions(folder, task_id, conversion);
    options.folder = aside;
    options.keepChapterFiles = true;
    auto epub = OutputFinalFile(SAVE_EPUB_KEEP, files, task->name, task->code, options);
    Status converted = epub ? convertEbook(epub->path, target) : Status::failure(epub.error());
    fs::remove_all(aside, ec);
    if (!converted) {
        return R::failure(converted.error());
    }
    return target;
}

}  // namespace tomewick
