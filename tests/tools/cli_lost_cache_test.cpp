// A lost page cache: after a run the system crashed before the latest chapter files reached the disk
// (simulated by cutting them short, zeroing their tails and removing one folder entry). The next `run`
// or `update` finds exactly those chapters by their recorded sizes and hashes and captures them again.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>

#include "demo_site/demo_site.h"
#include "storage/task_store.h"
#include "support/cli_demo_book.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliLostCache : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* bin = std::getenv("TOMEWICK_BIN_DIR");
        if (!fs::exists(fs::path(bin ? bin : ".") / "tomewick-cli")) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
    }

    std::string addBigBook(const demo::DemoSite& site) { return addDemoBookByCli(program, site, "big"); }

    CliRun cli(const std::string& command, const std::string& id) {
        return runCli({"--program-dir", program.string(), command, id});
    }

    TempDir dir{"tomewick-cli-lost-cache"};
    fs::path program = dir.path() / "program";
};

TEST_P(CliLostCache, TheChaptersACrashLostAreCapturedAgainAndOnlyThose) {
    const std::string command = GetParam();
    demo::DemoOptions options;
    options.bigChapters = 40;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    ASSERT_EQ(cli("run", id).code, 0);
    const ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);
    const fs::path save = loadTask(folder, taskId)->save;
    const auto rows = *loadChapters(folder, taskId);
    std::map<std::string, std::string> written;
    for (const auto& r : rows) {
        written[r.filename] = readBytes(save / r.filename);
    }

    // Nothing lost: the intact book is not captured again (an update only reads the contents).
    int before = site.requestCount();
    CliRun intact = cli(command, id);
    ASSERT_EQ(intact.code, 0) << intact.err;
    const int contentsRequests = site.requestCount() - before;
    if (command == "run") {
        EXPECT_EQ(contentsRequests, 0);
    }

    // The system lost what it had not written out: two files cut short or zeroed, one folder entry.
    std::error_code ec;
    const fs::path cut = save / rows[36].filename, zeroed = save / rows[38].filename,
                   gone = save / rows[39].filename;
    fs::resize_file(cut, fs::file_size(cut) / 3, ec);
    {
        const auto size = fs::file_size(zeroed);
        std::fstream out(zeroed, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(size / 2));
        out << std::string(size - size / 2, '\0');
    }
    fs::remove(gone, ec);

    before = site.requestCount();
    CliRun again = cli(command, id);
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.err.find("3 个最近下载的章节文件与记录的大小或校验值不符"), std::string::npos)
        << again.err;
    EXPECT_EQ(site.requestCount() - before, contentsRequests + 3);  // exactly the three chapters
    for (const auto& r : rows) {
        EXPECT_EQ(readBytes(save / r.filename), written[r.filename]) << r.filename;
    }
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 40);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliLostCache, ::testing::Values("run", "update"));

}  // namespace
}  // namespace tomewick::test
