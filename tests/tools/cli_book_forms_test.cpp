// The illustrated demo book (meta tags, a cover, illustrations in its chapters) captured by the
// command-line tool in every output form, each output opened again and checked.

#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "demo_site/demo_site.h"
#include "engine/file_utils.h"
#include "storage/program_folder.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/epubcheck.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "tasks/zip_writer.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

struct Form {
    const char* name;
    int saveModel;
    int epubVersion;  // EPUB forms
};

std::map<std::string, std::string> members(const fs::path& archive) {
    std::map<std::string, std::string> byName;
    auto entries = readZipArchive(archive);
    EXPECT_TRUE(entries.ok()) << archive;
    for (ZipEntry& e : entries.valueOr({})) {
        byName[e.name] = std::move(e.data);
    }
    return byName;
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

class BookForms : public ::testing::TestWithParam<Form> {
protected:
    static void SetUpTestSuite() {
        site = new demo::DemoSite();
        ASSERT_GT(site->start(), 0);
    }
    static void TearDownTestSuite() {
        delete site;
        site = nullptr;
    }
    static demo::DemoSite* site;
};
demo::DemoSite* BookForms::site = nullptr;

TEST_P(BookForms, CoverMetadataAndIllustrationsInTheOutput) {
    const Form form = GetParam();
    test::TempDir dir;
    const fs::path program = dir.path() / "program";
    const std::string dirArg = program.string();
    if (form.epubVersion == 2) {
        ASSERT_EQ(test::runCli({"--program-dir", dirArg, "settings", "set", "EpubVersion", "2"}).code, 0);
    }
    const demo::DemoBook& book = test::demoBook("pic");
    std::vector<std::string> add = {"--program-dir",         dirArg,         "add",
                                    site->url(book.tocPath), "--save-model", std::to_string(form.saveModel)};
    for (const std::string& arg : test::demoRuleArgs(book)) {
        add.push_back(arg);
    }
    const test::CliRun added = test::runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    const test::CliRun run = test::runCli({"--program-dir", dirArg, "run", id});
    ASSERT_EQ(run.code, 0) << run.err;

    const ProgramFolder folder = programFolderAt(program);
    auto task = loadTask(folder, std::stoll(id));
    ASSERT_TRUE(task.ok()) << task.error();
    const fs::path save = task->save;
    EXPECT_TRUE(fs::is_regular_file(save / "cover.png")) << "the cover beside the chapter files";
    const fs::path output = task->filename;
    const std::string folderName = save.filename().string();
    // The illustrations beside the chapter files, named by chapter and order: a plain one, a lazy one
    // (data-src over a placeholder) and one by srcset.
    for (const char* image : {"2-1.png", "2-2.gif", "3-1.png"}) {
        EXPECT_TRUE(fs::is_regular_file(save / "images" / image)) << image;
    }
    EXPECT_FALSE(fs::exists(save / "images" / "missing.txt"));

    switch (form.saveModel) {
        case 1:
        case 2: {
            std::string text = getTextfileContent(output, "UTF-8").valueOr("");
            std::erase(text, '\r');  // as read back
            EXPECT_TRUE(text.starts_with("书名：画中游记\n作者：苏墨\n类别：游记\n简介：\n")) << text;
            // The lines stand where the images stood: after the first paragraph, after the second.
            const std::size_t first = text.find("（2-1-1）\n[插图：2-1.png]\n");
            const std::size_t second = text.find("（2-1-2）\n[插图：2-2.gif]\n");
            EXPECT_NE(first, std::string::npos) << text;
            EXPECT_LT(first, second) << text;
            EXPECT_NE(text.find("[插图：3-1.png]"), std::string::npos) << text;
            break;
        }
        case 3:
        case 4:
        case 5: {
            const auto zip = members(output);
            EXPECT_EQ(zip.count(folderName + "/cover.png"), 1u);
            // The text's [插图：FILE] lines name files the archive carries.
            for (const char* image : {"2-1.png", "2-2.gif", "3-1.png"}) {
                EXPECT_EQ(zip.count(folderName + "/images/" + image), 1u) << image;
            }
            EXPECT_EQ(zip.size(), (form.saveModel == 5 ? 1u : 4u) + 4u);
            break;
        }
        default: {
            const auto epub = members(output);
            const std::string& opf = epub.at("OEBPS/content.opf");
            EXPECT_TRUE(has(opf, "<dc:creator>苏墨</dc:creator>")) << opf;
            EXPECT_TRUE(has(opf, "<dc:subject>游记</dc:subject>")) << opf;
            EXPECT_TRUE(has(opf, "<dc:description>一位画师走遍山河，&amp;把见闻画进书里。</dc:description>"))
                << opf;
            EXPECT_TRUE(has(opf, "href=\"images/cover.png\" media-type=\"image/png\"")) << opf;
            if (form.epubVersion == 3) {
                EXPECT_TRUE(has(opf, "properties=\"cover-image\"")) << opf;
            } else {
                EXPECT_TRUE(has(opf, "<meta name=\"cover\" content=\"cover-image\"/>")) << opf;
            }
            const std::size_t spine = opf.find("<spine");
            EXPECT_EQ(opf.find("<itemref", spine), opf.find("<itemref idref=\"titlepage\"/>", spine)) << opf;
            EXPECT_EQ(epub.count("OEBPS/images/cover.png"), 1u);
            for (const char* image : {"2-1.png", "2-2.gif", "3-1.png"}) {
                EXPECT_EQ(epub.count(std::string("OEBPS/images/") + image), 1u) << image;
                EXPECT_TRUE(has(opf, std::string("href=\"images/") + image + "\"")) << image;
            }
            EXPECT_TRUE(has(opf, "href=\"images/2-2.gif\" media-type=\"image/gif\"")) << opf;
            const std::string chapter = form.epubVersion == 3 ? "OEBPS/text/2.xhtml" : "OEBPS/text/2.html";
            const std::string& page = epub.at(chapter);
            EXPECT_TRUE(has(page, "<img src=\"../images/2-1.png\" alt=\"插图\"/>")) << page;
            EXPECT_LT(page.find("images/2-1.png"), page.find("images/2-2.gif")) << page;
            EXPECT_FALSE(has(page, "[插图")) << page;
            EXPECT_TRUE(has(epub.at("OEBPS/cover.xhtml"), "src=\"images/cover.png\""));
            if (test::epubcheckInstalled()) {
                EXPECT_EQ(test::epubcheckProblems(output), "");
            }
        }
    }
}

// With the setting off the chapters keep their text alone and nothing is fetched for them.
TEST(BookFormsSetting, IllustrationsOffLeavesThemOut) {
    demo::DemoSite site;
    ASSERT_GT(site.start(), 0);
    test::TempDir dir;
    const std::string program = (dir.path() / "program").string();
    ASSERT_EQ(test::runCli({"--program-dir", program, "settings", "set", "Illustrations", "0"}).code, 0);
    const demo::DemoBook& book = test::demoBook("pic");
    std::vector<std::string> add = {"--program-dir",        program,        "add",
                                    site.url(book.tocPath), "--save-model", "2"};
    for (const std::string& arg : test::demoRuleArgs(book)) {
        add.push_back(arg);
    }
    const test::CliRun added = test::runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    ASSERT_EQ(test::runCli({"--program-dir", program, "run", id}).code, 0);
    auto task = loadTask(programFolderAt(program), std::stoll(id));
    ASSERT_TRUE(task.ok());
    EXPECT_FALSE(fs::exists(fs::path(task->save) / "images"));
    const std::string text = getTextfileContent(task->filename, "UTF-8").valueOr("");
    EXPECT_EQ(text.find("[插图"), std::string::npos) << text;
    EXPECT_NE(text.find("（2-1-2）"), std::string::npos) << text;
}

// An illustration the site does not have: the chapter and the book are made all the same, and the
// integrity report names the image (the lines, the summary and the JSON object).
TEST(BookFormsSetting, AMissingIllustrationIsNamedAndNeverBlocksTheBook) {
    test::HttpServer server;
    const std::string story(40, 'x');
    server.server().Get("/b/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(
            "<html><body><dl><dd><a href=\"1.html\">c1</a></dd><dd><a href=\"2.html\">c2</a></dd>"
            "</dl></body></html>",
            "text/html");
    });
    for (const char* chapter : {"1", "2"}) {
        const std::string image = std::string(chapter) == "2" ? "<img src=\"gone.png\">" : "";
        std::string page = "<html><body><div id=\"content\">第";
        page.append(chapter).append("章 山路蜿蜒，旅人前行。").append(story).append("<br>").append(image);
        page.append("<br>夜色渐深。").append(story).append("</div></body></html>");
        server.server().Get("/b/" + std::string(chapter) + ".html",
                            [page](const httplib::Request&, httplib::Response& res) {
                                res.set_content(page, "text/html; charset=utf-8");
                            });
    }
    server.start();
    test::TempDir dir;
    const std::string program = (dir.path() / "program").string();
    const test::CliRun added = test::runCli({"--program-dir", program,
                                             "add",           server.url("/b/"),
                                             "--name",        "书",
                                             "--save-model",  "2",
                                             "--rule",        "DirModel=0",
                                             "--rule",        "DirTagName=dd",
                                             "--rule",        "ContentModel=3",
                                             "--rule",        "ContentTagName=div",
                                             "--rule",        "ContentAttrName=id",
                                             "--rule",        "ContentAttrValue=content"});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = added.out.substr(0, added.out.find('\n'));
    const test::CliRun run =
        test::runCli({"--program-dir", program, "run", id, "--json", "--timeout", "2", "--try", "0"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.err.find("插图未能获取1张"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("c2：插图 2-1.png 未能获取（" + server.url("/b/gone.png") + "）"),
              std::string::npos)
        << run.err;
    const auto json = nlohmann::json::parse(run.out.substr(run.out.find('{')), nullptr, false);
    ASSERT_FALSE(json.is_discarded()) << run.out;
    const auto& listed = json["report"]["illustrations"];
    ASSERT_EQ(listed.size(), 1u) << run.out;
    EXPECT_EQ(listed[0]["chapter"], 2);
    EXPECT_EQ(listed[0]["file"], "2-1.png");
    auto task = loadTask(programFolderAt(program), std::stoll(id));
    ASSERT_TRUE(task.ok());
    const std::string text = getTextfileContent(task->filename, "UTF-8").valueOr("");
    EXPECT_NE(text.find("[插图：2-1.png]"), std::string::npos) << text;
    EXPECT_NE(text.find("夜色渐深"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, BookForms,
                         ::testing::Values(Form{"merged_only", 1, 3}, Form{"merged", 2, 3}, Form{"zip", 3, 3},
                                           Form{"zip_only", 4, 3}, Form{"zip_merged", 5, 3},
                                           Form{"epub", 6, 3}, Form{"epub_only", 7, 3}, Form{"epub2", 6, 2}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick
