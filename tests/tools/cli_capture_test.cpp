// tomewick-cli add and run against the demo site, and a capture killed with SIGKILL part way.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "demo_site/demo_misbehaviour.h"
#include "demo_site/demo_site.h"
#include "engine/file_utils.h"
#include "storage/db_operations.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "tasks/zip_writer.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

// `tomewick-cli --program-dir DIR add URL` with the demo book's own rules and any further options.
std::vector<std::string> addArgs(const fs::path& programDir, const std::string& tocUrl,
                                 const demo::DemoBook& book, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--program-dir", programDir.string(), "add", tocUrl};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::vector<std::string> rules = demoRuleArgs(book);
    args.insert(args.end(), rules.begin(), rules.end());
    return args;
}

std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class CliCapture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(cliProgram())) {
            GTEST_SKIP() << "tomewick-cli not built";
        }
    }
    TempDir dir{"tomewick-cli-capture"};
    fs::path program = dir.path() / "program";

    // Adds the site's big book as a task; its id, or empty when that failed.
    std::string addBigBook(const demo::DemoSite& site) {
        for (const auto& b : site.books()) {
            if (b.id != "big") {
                continue;
            }
            CliRun added = runCli(addArgs(program, site.url(b.tocPath), b));
            EXPECT_EQ(added.code, 0) << added.err;
            return added.code == 0 ? nonBlankLines(added.out).at(0) : std::string();
        }
        ADD_FAILURE() << "no big book";
        return {};
    }
};

TEST_F(CliCapture, AddAndRunSmartWithFailingRequestsCompletesEveryChapter) {
    demo::DemoSite site(demo::DemoOptions{0, 9, 0});
    ASSERT_GT(site.start(), 0);
    const auto& book = site.books().front();
    const auto add = addArgs(program, site.url(book.tocPath), book, {"--save-model", "6"});
    CliRun added = runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);

    CliRun run = runCli({"--program-dir", program.string(), "run", id, "--mode", "smart"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(nonBlankLines(run.out).size(),
              book.chapterTitles.size() + 1);  // a line per chapter, then the output

    ProgramFolder folder = programFolderAt(program);
    auto task = loadTask(folder, std::stoll(id));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task->name, book.name);
    EXPECT_EQ(fs::path(task->save), folder.downloadDir() / book.name);
    auto chapters = loadChapters(folder, task->id);
    ASSERT_EQ(chapters->size(), book.chapterTitles.size());
    for (const auto& c : *chapters) {
        EXPECT_EQ(c.complete, 1);
        EXPECT_TRUE(fs::exists(fs::path(task->save) / c.filename));
        // Every page of every chapter, none lost to a failed request.
        EXPECT_EQ(nonBlankLines(readBytes(fs::path(task->save) / c.filename)),
                  nonBlankLines(site.chapterText(book.id, static_cast<int>(c.serial) - 1)))
            << c.filename;
    }
    auto log = getDatabFromSQL(folder, "SELECT chapter, capture, savepath FROM log WHERE task_id=?",
                               {SqlValue{task->id}});
    ASSERT_TRUE(log.ok());
    ASSERT_EQ(log->size(), 1u);
    EXPECT_EQ(sqlInt((*log)[0][0]), static_cast<std::int64_t>(book.chapterTitles.size()));
    EXPECT_EQ(sqlInt((*log)[0][1]), static_cast<std::int64_t>(book.chapterTitles.size()));
    const fs::path epub = fs::path(task->save) / (book.name + ".epub");
    EXPECT_EQ(fs::path(task->filename), epub);
    ASSERT_TRUE(readZipArchive(epub).ok());
    if (fs::exists("/usr/bin/epubcheck")) {
        const std::string cmd = "java -jar /usr/bin/epubcheck -q '" + epub.string() + "' > /dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Produced again: nothing missing, the same book written anew.
    CliRun again = runCli({"--program-dir", program.string(), "run", id});
    EXPECT_EQ(again.code, 0) << again.err;
}

// A finished task whose chapter files were removed is captured again; the bar counts each chapter once.
TEST_F(CliCapture, BarOnTerminalAfterChapterFilesWentMissing) {
    demo::DemoSite site(demo::DemoOptions{0, 0, 0});
    ASSERT_GT(site.start(), 0);
    const auto& book = site.books().front();
    const auto add = addArgs(program, site.url(book.tocPath), book);
    CliRun added = runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);
    ASSERT_EQ(runCli({"--program-dir", program.string(), "run", id}).code, 0);
    ProgramFolder folder = programFolderAt(program);
    auto task = loadTask(folder, std::stoll(id));
    auto chapters = loadChapters(folder, std::stoll(id));
    ASSERT_TRUE(chapters.ok());
    const std::string total = std::to_string(chapters->size());
    const std::string whole = total + "/" + total;
    for (std::size_t removed : {std::size_t{1}, chapters->size()}) {
        for (std::size_t i = 0; i < removed; ++i) {
            fs::remove(fs::path(task->save) / (*chapters)[i].filename);
        }
        CliRun run = runCliOnTerminal({"--program-dir", program.string(), "run", id});
        EXPECT_EQ(run.code, 0) << removed << "\n" << run.err;
        const auto last = run.err.rfind(whole);
        EXPECT_NE(last, std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("terminate"), std::string::npos) << run.err;
        for (const auto& c : *chapters) {
            EXPECT_TRUE(fs::exists(fs::path(task->save) / c.filename)) << c.filename;
        }
    }
}

TEST_F(CliCapture, QuietRunPrintsOnlyTheResultEvenOnATerminal) {
    demo::DemoSite site(demo::DemoOptions{0, 0, 0});
    ASSERT_GT(site.start(), 0);
    CliRun added = runCli(addArgs(program, site.url(site.books().front().tocPath), site.books().front()));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);
    CliRun plain = runCli({"--program-dir", program.string(), "run", id, "--quiet"});
    EXPECT_EQ(plain.code, 0) << plain.err;
    const auto lines = nonBlankLines(plain.out);
    ASSERT_EQ(lines.size(), 1u) << plain.out;
    // The bare path, for a script to use.
    auto task = loadTask(programFolderAt(program), std::stoll(id));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(lines[0], task->filename) << plain.out;
    EXPECT_EQ(plain.err, "");
    CliRun terminal = runCliOnTerminal({"--program-dir", program.string(), "run", id, "--quiet"});
    EXPECT_EQ(terminal.code, 0);
    EXPECT_EQ(terminal.err, "");
}

// The book's templates: the program folder's own, or else those beside the program.
TEST_F(CliCapture, EpubTemplatesFromTheProgramFolderOrBesideTheProgram) {
    if (!fs::is_regular_file(cliProgram().parent_path() / "template" / "chapter.html")) {
        GTEST_SKIP() << "no templates beside tomewick-cli";
    }
    demo::DemoSite site(demo::DemoOptions{0, 0, 0});
    ASSERT_GT(site.start(), 0);
    const auto& book = site.books().front();
    for (bool own : {false, true}) {
        const fs::path folder = dir.path() / (own ? "own" : "data-only");
        if (own) {
            fs::create_directories(folder / "template");
            writeBytes(folder / "template" / "chapter.html",
                       "<?xml version=\"1.0\" encoding=\"[!code]\"?>\n<html "
                       "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>[!chapter]</title></head>"
                       "<body><!-- own -->[!content]</body></html>\n");
        }
        const auto add = addArgs(folder, site.url(book.tocPath), book, {"--save-model", "6"});
        CliRun added = runCli(add);
        ASSERT_EQ(added.code, 0) << added.err;
        CliRun run = runCli({"--program-dir", folder.string(), "run", nonBlankLines(added.out).at(0)});
        ASSERT_EQ(run.code, 0) << run.err;
        auto task = loadTask(programFolderAt(folder), std::stoll(nonBlankLines(added.out).at(0)));
        auto entries = readZipArchive(task->filename);
        ASSERT_TRUE(entries.ok()) << task->filename;
        std::map<std::string, std::string> byName;
        for (const auto& e : *entries) {
            byName[e.name] = e.data;
        }
        EXPECT_EQ(byName.count("OEBPS/styles/stylesheet.css"), own ? 0u : 1u) << own;
        EXPECT_EQ(byName["OEBPS/text/1.xhtml"].find("<!-- own -->") != std::string::npos, own);
        if (!own) {
            EXPECT_EQ(byName["OEBPS/styles/stylesheet.css"],
                      readBytes(cliProgram().parent_path() / "template" / "stylesheet.css"));
        }
    }
}

TEST_F(CliCapture, UsageErrorsExitTwo) {
    for (std::vector<std::string> args : {std::vector<std::string>{"run"},
                                          {"run", "abc"},
                                          {"run", "1", "--mode", "fast"},
                                          {"add"},
                                          {"add", "http://127.0.0.1:1/", "--save-model", "9"}}) {
        std::vector<std::string> all = {"--program-dir", program.string()};
        all.insert(all.end(), args.begin(), args.end());
        EXPECT_EQ(runCli(all).code, 2) << args.back();
    }
}

TEST_F(CliCapture, UnreachableChaptersExitOneAndAreListed) {
    demo::DemoSite site(demo::DemoOptions{0, 0, 0});
    ASSERT_GT(site.start(), 0);
    const auto& book = site.books().front();
    const auto add = addArgs(program, site.url(book.tocPath), book);
    CliRun added = runCli(add);
    ASSERT_EQ(added.code, 0) << added.err;
    site.stop();
    ProgramFolder folder = programFolderAt(program);
    ASSERT_TRUE(setDatabFromSQL(folder, "INSERT INTO setup (name, value) VALUES ('AutoTry', '1')", {}));
    CliRun run = runCli({"--program-dir", program.string(), "run", nonBlankLines(added.out).at(0),
                         "--timeout", "1", "--try", "0"});
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(book.chapterTitles.front()), std::string::npos) << run.err;
}

TEST_F(CliCapture, PlainAsciiContentsPageLeavesChapterPagesTheirOwnEncoding) {
    HttpServer server;
    server.server().Get("/toc/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><dl><dd><a href=\"1.html\">c1</a></dd></dl></body></html>", "text/html");
    });
    server.server().Get("/toc/1.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><div id=\"content\">第一章 少年出山，天下大势。</div></body></html>",
                        "text/html");
    });
    server.start();
    CliRun added = runCli({"--program-dir", program.string(),
                           "add",           server.url("/toc/"),
                           "--name",        "书",
                           "--save-model",  "0",
                           "--rule",        "DirModel=0",
                           "--rule",        "DirTagName=dd",
                           "--rule",        "ContentModel=3",
                           "--rule",        "ContentTagName=div",
                           "--rule",        "ContentAttrName=id",
                           "--rule",        "ContentAttrValue=content"});
    ASSERT_EQ(added.code, 0) << added.err;
    CliRun run = runCli({"--program-dir", program.string(), "run", nonBlankLines(added.out).at(0)});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string chapter = readBytes(program / "download" / "书" / "1 c1.txt");
    EXPECT_NE(chapter.find("第一章 少年出山，天下大势。"), std::string::npos) << chapter;
    EXPECT_EQ(chapter.find("\xEF\xBF\xBD"), std::string::npos) << chapter;
}

TEST_F(CliCapture, AddStoresNoTaskWhenAContentsPageDidNotArrive) {
    // Every 2nd request answers 500: the GBK book's second contents page is request 2.
    demo::DemoSite site(demo::DemoOptions{0, 2, 0});
    ASSERT_GT(site.start(), 0);
    const auto& book = site.books().at(1);
    ASSERT_EQ(book.code, "GBK");
    CliRun added = runCli({"--program-dir", program.string(),
                           "add",           site.url(book.tocPath),
                           "--rule",        "DirModel=3",
                           "--rule",        "DirTagName=li",
                           "--rule",        "DirAttrName=class",
                           "--rule",        "DirAttrValue=chapter",
                           "--rule",        "DirPage=0",
                           "--rule",        "ContentModel=2",
                           "--rule",        "ContentAttrName=class",
                           "--rule",        "ContentAttrValue=showtxt"});
    EXPECT_EQ(added.code, 1);
    EXPECT_NE(added.err.find("第2页"), std::string::npos) << added.err;
    auto tasks = loadTasks(programFolderAt(program));
    EXPECT_TRUE(!tasks.ok() || tasks->empty());
}

TEST_F(CliCapture, KilledCaptureLosesNothingCompleteAndRerunFinishes) {
    demo::DemoSite site(demo::DemoOptions{40, 0, 60});
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);

    const CliProcess cli =
        startCli({"--program-dir", program.string(), "run", id, "--mode", "multi"}, dir.path());
    ASSERT_GT(cli.pid, 0);
    // Kill it once some chapters are marked complete (the deadline only guards a hung run).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        auto counts = loadTaskCount(folder, taskId);
        if (counts && counts->complete >= 5) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(cli.pid, SIGKILL);
    ASSERT_EQ(waitCli(cli).code, -1);  // the signal ended it

    auto task = loadTask(folder, taskId);
    auto chapters = loadChapters(folder, taskId);
    ASSERT_TRUE(chapters.ok());
    int complete = 0;
    for (std::size_t i = 0; i < chapters->size(); ++i) {
        const auto& c = (*chapters)[i];
        if (c.complete != 1) {
            continue;
        }
        ++complete;
        auto text = getTextfileContent(fs::path(task->save) / c.filename, "UTF-8");
        ASSERT_TRUE(text.ok()) << c.filename;
        EXPECT_EQ(nonBlankLines(*text), nonBlankLines(site.chapterText("big", static_cast<int>(i))))
            << c.filename;
    }
    EXPECT_GE(complete, 5);
    EXPECT_LT(complete, 60);

    const int before = site.requestCount();
    CliRun rerun = runCli({"--program-dir", program.string(), "run", id});
    ASSERT_EQ(rerun.code, 0) << rerun.err;
    EXPECT_LE(site.requestCount() - before, 60 - complete + 2);  // only what was missing is fetched
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 60);
}

// Chapter files are synced a batch at a time, just before the batch is marked complete. Killed while
// files are written but not yet marked, every file under its own name is whole, every chapter marked
// complete has its file, and a rerun fetches only the chapters not marked.
TEST_F(CliCapture, KilledBetweenChapterWritesAndTheirBatchSyncLeavesOnlyWholeFiles) {
    demo::DemoSite site(demo::DemoOptions{20, 0, 80});
    ASSERT_GT(site.start(), 0);
    const std::string id = addBigBook(site);
    ASSERT_FALSE(id.empty());
    ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);
    auto task = loadTask(folder, taskId);
    ASSERT_TRUE(task.ok());
    auto chapterFiles = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(task->save, ec)) {
            n += entry.path().extension() == ".txt" && !entry.path().filename().string().starts_with(".");
        }
        return n;
    };

    const CliProcess cli =
        startCli({"--program-dir", program.string(), "run", id, "--mode", "multi"}, dir.path());
    ASSERT_GT(cli.pid, 0);
    int filesSeen = 0, markedSeen = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        auto counts = loadTaskCount(folder, taskId);
        const int marked = counts ? static_cast<int>(counts->complete) : 0;
        const int files = chapterFiles();
        if (files >= 3 && files > marked && marked < 80) {
            filesSeen = files;
            markedSeen = marked;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(cli.pid, SIGKILL);
    ASSERT_EQ(waitCli(cli).code, -1);  // the signal ended it
    ASSERT_GT(filesSeen, markedSeen) << "the run was never seen between its writes and their sync";

    auto chapters = loadChapters(folder, taskId);
    ASSERT_TRUE(chapters.ok());
    int complete = 0;
    for (std::size_t i = 0; i < chapters->size(); ++i) {
        const auto& c = (*chapters)[i];
        const fs::path file = fs::path(task->save) / c.filename;
        std::error_code ec;
        const bool present = fs::exists(file, ec);
        if (c.complete == 1) {
            ++complete;
            ASSERT_TRUE(present) << c.filename;
        }
        if (!present) {
            continue;
        }
        auto text = getTextfileContent(file, "UTF-8");
        ASSERT_TRUE(text.ok()) << c.filename;
        EXPECT_EQ(nonBlankLines(*text), nonBlankLines(site.chapterText("big", static_cast<int>(i))))
            << c.filename;
    }
    EXPECT_LT(complete, 80);

    const int before = site.requestCount();
    CliRun rerun = runCli({"--program-dir", program.string(), "run", id});
    ASSERT_EQ(rerun.code, 0) << rerun.err;
    EXPECT_LE(site.requestCount() - before, 80 - complete + 2);  // only what was not marked is fetched
    EXPECT_EQ(loadTaskCount(folder, taskId)->complete, 80);
}

const demo::DemoBook& bigBook(const demo::DemoSite& site) {
    for (const auto& b : site.books()) {
        if (b.id == "big") {
            return b;
        }
    }
    return site.books().front();
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

// The site's contents grew by ten: exactly those ten join the book, in order, and only they are fetched.
TEST_F(CliCapture, UpdateAddsTheNewChaptersInOrderAndRebuildsTheOutput) {
    demo::DemoOptions options;
    options.bigChapters = 40;
    options.growFrom = 20;
    options.growBy = 10;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook& big = bigBook(site);
    CliRun added = runCli(addArgs(program, site.url(big.tocPath), big, {"--save-model", "2"}));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);
    ASSERT_EQ(runCli({"--program-dir", program.string(), "run", id}).code, 0);
    ProgramFolder folder = programFolderAt(program);
    const std::int64_t taskId = std::stoll(id);
    ASSERT_EQ(loadChapters(folder, taskId)->size(), 20u);

    const int before = site.requestCount();
    CliRun update = runCli({"--program-dir", program.string(), "update", id});
    ASSERT_EQ(update.code, 0) << update.err;
    EXPECT_NE(update.out.find("新增 10 章："), std::string::npos) << update.out;
    EXPECT_EQ(update.out.find("网站已不再列出"), std::string::npos) << update.out;
    EXPECT_EQ(site.requestCount() - before, 11);  // the contents, then the ten new chapters

    auto task = loadTask(folder, taskId);
    auto chapters = loadChapters(folder, taskId);
    ASSERT_EQ(chapters->size(), 30u);
    for (std::size_t i = 0; i < chapters->size(); ++i) {
        const auto& c = (*chapters)[i];
        EXPECT_EQ(c.name, big.chapterTitles[i]);
        EXPECT_EQ(c.serial, static_cast<std::int64_t>(i) + 1);
        EXPECT_EQ(c.complete, 1);
        EXPECT_EQ(nonBlankLines(readBytes(fs::path(task->save) / c.filename)),
                  nonBlankLines(site.chapterText("big", static_cast<int>(i))))
            << c.filename;
    }
    // The merged book is written anew with every chapter once.
    const std::string merged = readBytes(fs::path(task->save) / (big.name + ".txt"));
    const auto firstLine = [&](int i) { return nonBlankLines(site.chapterText("big", i)).at(0); };
    EXPECT_EQ(occurrences(merged, firstLine(0)), 1u);
    EXPECT_EQ(occurrences(merged, firstLine(29)), 1u);
    EXPECT_LT(merged.find(firstLine(19)), merged.find(firstLine(20)));

    // Grown to the whole book, then nothing new: the contents are read and nothing else.
    ASSERT_EQ(runCli({"--program-dir", program.string(), "update", id}).code, 0);
    EXPECT_EQ(loadChapters(folder, taskId)->size(), 40u);
    const int settled = site.requestCount();
    CliRun none = runCli({"--program-dir", program.string(), "update", id});
    EXPECT_EQ(none.code, 0) << none.err;
    EXPECT_EQ(nonBlankLines(none.out), std::vector<std::string>{"没有新章节。"});
    EXPECT_EQ(site.requestCount() - settled, 1);
}

// The site dropped chapter 5 and added ten: chapter 5 stays where it was and is reported; nothing shifts.
TEST_F(CliCapture, UpdateKeepsAndReportsAChapterTheSiteRemoved) {
    demo::DemoOptions options;
    options.bigChapters = 30;
    options.growFrom = 20;
    options.growBy = 10;
    options.dropOnRevisit = 5;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook& big = bigBook(site);
    CliRun added = runCli(addArgs(program, site.url(big.tocPath), big));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);
    ASSERT_EQ(runCli({"--program-dir", program.string(), "run", id}).code, 0);

    CliRun update = runCli({"--program-dir", program.string(), "update", id, "--quiet"});
    ASSERT_EQ(update.code, 0) << update.err;
    const auto lines = nonBlankLines(update.out);
    const auto at = std::find(lines.begin(), lines.end(), "网站已不再列出 1 章，仍保留在书中：");
    ASSERT_NE(at, lines.end()) << update.out;
    ASSERT_NE(at + 1, lines.end());
    EXPECT_EQ(*(at + 1), "  5 " + big.chapterTitles[4]);

    ProgramFolder folder = programFolderAt(program);
    auto chapters = loadChapters(folder, std::stoll(id));
    ASSERT_EQ(chapters->size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ((*chapters)[i].name, big.chapterTitles[i]) << i;
        EXPECT_EQ((*chapters)[i].complete, 1) << i;
    }
}

TEST_F(CliCapture, UpdateOfAMissingTaskOrWithoutATaskFails) {
    EXPECT_EQ(runCli({"--program-dir", program.string(), "update"}).code, 2);
    EXPECT_EQ(runCli({"--program-dir", program.string(), "update", "x1"}).code, 2);
    CliRun missing = runCli({"--program-dir", program.string(), "update", "7"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find('7'), std::string::npos);
}

// Ad pages in place of three chapters: refused, captured again, and the report says so; --json
// prints one object.
TEST_F(CliCapture, AdPagesAreRetriedAndTheJsonReportListsThem) {
    demo::DemoOptions options;
    options.bigChapters = 30;
    options.adEvery = 10;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook* big = nullptr;
    for (const auto& b : site.books()) {
        if (b.id == "big") {
            big = &b;
        }
    }
    ASSERT_NE(big, nullptr);
    CliRun added = runCli(addArgs(program, site.url(big->tocPath), *big));
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = nonBlankLines(added.out).at(0);
    CliRun run = runCli({"--program-dir", program.string(), "run", id, "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    const auto out = nlohmann::json::parse(run.out);
    EXPECT_TRUE(out["finished"].get<bool>());
    EXPECT_EQ(out["complete"].get<int>(), 30);
    EXPECT_TRUE(out["report"]["clean"].get<bool>());
    std::vector<int> retried;
    for (const auto& r : out["report"]["retried"]) {
        retried.push_back(r["chapter"].get<int>());
    }
    EXPECT_EQ(retried, (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(out["rejected"]["short"].get<int>(), 3);
    EXPECT_NE(run.err.find("重试后下载成功"), std::string::npos) << run.err;
    auto task = loadTask(programFolderAt(program), std::stoll(id));
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(out["output"].get<std::string>(), task->filename);
    auto chapters = loadChapters(programFolderAt(program), task->id);
    ASSERT_TRUE(chapters.ok());
    for (const auto& c : *chapters) {
        const std::string text = readBytes(fs::path(task->save) / c.filename);
        EXPECT_EQ(text.find("手打中"), std::string::npos) << c.filename;
        EXPECT_EQ(nonBlankLines(text), nonBlankLines(site.chapterText("big", static_cast<int>(c.serial) - 1)))
            << c.filename;
    }
}

// A chapter whose text is another's, twice over: kept on its second capture, named in the report, and
// the book written (the same text from several chapters is never kept: see cli_refusals_test).
TEST_F(CliCapture, ACopyThatComesBackTheSameIsKeptAndNamed) {
    demo::DemoOptions options;
    options.bigChapters = 8;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const ProgramFolder folder = programFolderAt(program);
    fs::create_directories(folder.downloadDir());
    NewTask t;
    t.name = "重复章节";
    t.url = site.url("/big/index.html");
    t.code = "UTF-8";
    t.save = (folder.downloadDir() / t.name).string();
    t.saveModel = 1;
    t.rules = demoRuleList(demoBook("big"), "UTF-8");
    for (int i = 1; i <= 8; ++i) {
        t.chapters.push_back(
            {"第" + std::to_string(i) + "章", site.url("/big/" + std::to_string(i) + ".html")});
    }
    t.chapters.push_back({"第9章", site.url("/big/3.html")});
    auto id = storeTask(folder, t);
    ASSERT_TRUE(id.ok());
    const std::string taskId = std::to_string(*id);

    // One at a time, so chapter 3 always arrives before its copy.
    CliRun run = runCli({"--program-dir", program.string(), "run", taskId, "--json", "--mode", "single"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto out = nlohmann::json::parse(run.out);
    EXPECT_TRUE(out["finished"].get<bool>());
    EXPECT_EQ(out["rejected"]["duplicate"].get<int>(), 1);
    ASSERT_EQ(out["report"]["kept"].size(), 1u);
    EXPECT_EQ(out["report"]["kept"][0]["chapter"].get<int>(), 9);
    EXPECT_EQ(out["report"]["kept"][0]["reason"].get<std::string>(), "与第3章内容相同");
    EXPECT_TRUE(out["report"]["toRecapture"].empty());
    EXPECT_NE(run.err.find("第9章：已保留，曾拒收：与第3章内容相同"), std::string::npos) << run.err;
    auto task = loadTask(folder, *id);
    ASSERT_TRUE(task.ok());
    EXPECT_TRUE(fs::is_regular_file(task->filename)) << task->filename;
}

}  // namespace
}  // namespace tomewick::test
