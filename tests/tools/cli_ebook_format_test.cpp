// Other e-book formats made by Calibre's ebook-convert from the book's EPUB: `run --format` beside an
// EPUB form and beside a text form; the converter missing says which package to install.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "demo_site/demo_site.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"
#include "tasks/ebook_convert.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* name;
    int saveModel;
    const char* format;
    std::size_t offset;  // where the format's signature stands
    const char* signature;
};

class EbookFormat : public ::testing::TestWithParam<Case> {};

TEST_P(EbookFormat, RunMakesTheBookInTheFormat) {
    if (!findEbookConvert()) {
        GTEST_SKIP() << "ebook-convert is not installed (package calibre): the conversion is not tried";
    }
    const Case c = GetParam();
    demo::DemoSite site;
    ASSERT_GT(site.start(), 0);
    test::TempDir dir;
    const std::string program = (dir.path() / "program").string();
    const demo::DemoBook& book = test::demoBook("pic");
    std::vector<std::string> add = {"--program-dir",        program,        "add",
                                    site.url(book.tocPath), "--save-model", std::to_string(c.saveModel)};
    for (const std::string& arg : test::demoRuleArgs(book)) {
        add.push_back(arg);
    }
    const test::CliRun added = test::runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    const test::CliRun run = test::runCli({"--program-dir", program, "run", id, "--format", c.format});
    ASSERT_EQ(run.code, 0) << run.err;
    auto task = loadTask(programFolderAt(program), std::stoll(id));
    ASSERT_TRUE(task.ok());
    const fs::path converted = fs::path(task->save) / (book.name + "." + c.format);
    ASSERT_TRUE(fs::is_regular_file(converted)) << run.err;
    const std::string bytes = test::readBytes(converted);
    EXPECT_EQ(bytes.substr(c.offset, std::string_view(c.signature).size()), c.signature);
    EXPECT_FALSE(fs::exists(fs::path(task->save) / ".tomewick-convert"));
    EXPECT_NE(run.err.find("已生成"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Formats, EbookFormat,
                         ::testing::Values(Case{"azw3_from_the_epub", 6, "azw3", 60, "BOOKMOBI"},
                                           Case{"docx_beside_merged_text", 1, "docx", 0, "PK"}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(EbookFormatOption, NamesAndAMissingConverter) {
    EXPECT_EQ(ebookFormat("AZW3"), "azw3");
    EXPECT_EQ(ebookFormat("epub"), std::nullopt);
    const test::CliRun bad = test::runCli({"run", "1", "--format", "txt"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("--format 应为 azw3、mobi、pdf 或 docx"), std::string::npos) << bad.err;

    // Without the converter on the PATH the package to install is named.
    test::TempDir empty;
    const char* path = std::getenv("PATH");
    const std::string saved = path != nullptr ? path : "";
    setenv("PATH", empty.path().c_str(), 1);
    const bool missing = !findEbookConvert().has_value();
    const Status converted = convertEbook(empty.path() / "a.epub", empty.path() / "a.azw3");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_TRUE(missing);
    ASSERT_FALSE(converted.ok());
    EXPECT_NE(converted.error().find("请安装软件包 calibre"), std::string::npos) << converted.error();
}

}  // namespace
}  // namespace tomewick
