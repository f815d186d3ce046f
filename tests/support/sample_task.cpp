#include "support/sample_task.h"

#include <algorithm>
#include <filesystem>

#include "engine/file_utils.h"
#include "storage/task_store.h"
#include "support/temp_dir.h"

namespace tomewick::test {

Result<std::int64_t> storeSampleTask(const ProgramFolder& folder, const SampleTask& sample) {
    NewTask task;
    task.name = sample.name;
    task.url = sample.url.empty() ? "http://127.0.0.1:1/" + sample.name + "/" : sample.url;
    task.code = sample.code;
    task.save = (folder.downloadDir() / legalFileName(sample.name)).string();
    task.saveModel = sample.saveModel;
    task.rules = sample.rules;
    const std::size_t count = sample.chapterUrls.empty()
                                  ? static_cast<std::size_t>(std::max(0, sample.chapters))
                                  : sample.chapterUrls.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i + 1);
        task.chapters.push_back(
            {i < sample.chapterNames.size() ? sample.chapterNames[i] : "第" + number + "章",
             sample.chapterUrls.empty() ? task.url + number + ".html" : sample.chapterUrls[i]});
    }
    std::filesystem::create_directories(task.save);
    auto id = storeTask(folder, task);
    if (!id || sample.complete <= 0) {
        return id;
    }
    auto rows = loadChapters(folder, *id);
    if (!rows) {
        return Result<std::int64_t>::failure(rows.error());
    }
    std::vector<std::int64_t> done;
    for (int i = 0; i < sample.complete && i < static_cast<int>(rows->size()); ++i) {
        done.push_back((*rows)[i].id);
        if (sample.files) {
            writeBytes(std::filesystem::path(task.save) / (*rows)[i].filename, "chapter text");
        }
    }
    if (Status marked = markChaptersComplete(folder, done); !marked) {
        return Result<std::int64_t>::failure(marked.error());
    }
    return id;
}

}  // namespace tomewick::test
