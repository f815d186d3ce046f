// tomewick-cli as a script uses it, against the demo site: tasks listed, output forms by name, the save
// folder and a chapter range, a file of addresses, settings, bare output paths, one JSON shape, the
// progress line on a narrow terminal, and every option of --help accepted.

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "demo_site/demo_site.h"
#include "engine/url.h"
#include "progress_line.h"
#include "storage/preset_store.h"
#include "storage/settings.h"
#include "storage/task_store.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"
#include "support/temp_dir.h"

namespace tomewick::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) {
        fields.push_back(field);
    }
    return fields;
}

class CliScript : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_GT(m_site.start(), 0);
        m_book = &m_site.books().front();
        ASSERT_EQ(m_book->id, "utf8");
    }

    std::vector<std::string> withFolder(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--program-dir", m_program.string()});
        return args;
    }

    // add with the book's own rules; the new task's id.
    std::int64_t add(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {"add", m_site.url(m_book->tocPath)};
        args.insert(args.end(), extra.begin(), extra.end());
        const std::vector<std::string> rules = demoRuleArgs(*m_book);
        args.insert(args.end(), rules.begin(), rules.end());
        CliRun run = runCli(withFolder(args));
        EXPECT_EQ(run.code, 0) << run.err;
        return run.code == 0 ? std::stoll(run.out) : 0;
    }

    demo::DemoSite m_site{demo::DemoOptions{}};
    const demo::DemoBook* m_book = nullptr;
    TempDir m_dir{"tomewick-cli-script"};
    fs::path m_program = m_dir.path() / "program";
    ProgramFolder folder() const { return programFolderAt(m_program); }
};

// The chapter range by position, the output form by name or number, and the save folder.
TEST_F(CliScript, AddTakesARangeAFormByNameAndASaveFolder) {
    const std::size_t count = m_book->chapterTitles.size();
    ASSERT_GE(count, 5u);
    const fs::path shelf = m_dir.path() / "书架";
    struct Case {
        std::vector<std::string> options;
        std::size_t first, last;  // positions from 1
        int saveModel;
        fs::path parent;  // empty: the SavePath setting
    };
    const std::vector<Case> cases = {
        {{"--format", "epub"}, 1, count, 6, {}},
        {{"--format", "zip-merged", "--first", "2", "--last", "4"}, 2, 4, 5, {}},
        {{"--format=merged-only", "--first=3"}, 3, count, 1, {}},
        {{"--save-model", "2", "--last", "99"}, 1, count, 2, {}},
        {{"--format", "3", "--output", shelf.string(), "--last", "1"}, 1, 1, 3, shelf},
    };
    for (const Case& c : cases) {
        const std::int64_t id = add(c.options);
        ASSERT_GT(id, 0) << c.options.front();
        auto task = loadTask(folder(), id);
        auto chapters = loadChapters(folder(), id);
        ASSERT_TRUE(task.ok() && chapters.ok());
        EXPECT_EQ(task->saveModel, c.saveModel) << c.options.front();
        const fs::path parent = c.parent.empty() ? folder().downloadDir() : c.parent;
        EXPECT_EQ(fs::path(task->save), parent / m_book->name);
        ASSERT_EQ(chapters->size(), c.last - c.first + 1) << c.options.front();
        for (std::size_t i = 0; i < chapters->size(); ++i) {
            EXPECT_EQ((*chapters)[i].name, m_book->chapterTitles[c.first - 1 + i]);
        }
    }
    EXPECT_TRUE(fs::is_directory(shelf));

    struct Refused {
        std::vector<std::string> options;
        int code;
        std::string says;
    };
    const std::vector<Refused> refused = {
        {{"--format", "pdf"}, 2, "--format"},
        {{"--format", "epub", "--save-model", "6"}, 2, "只能给出一个"},
        {{"--save-model", "8"}, 2, "0 到 7"},
        {{"--first", "0"}, 2, "--first"},
        {{"--first", "3", "--last", "2"}, 2, "--last 不能小于 --first"},
        {{"--first", "99"}, 1, "目录中只有"},
    };
    auto before = loadTasks(folder());
    for (const Refused& r : refused) {
        std::vector<std::string> args = {"add", m_site.url(m_book->tocPath)};
        args.insert(args.end(), r.options.begin(), r.options.end());
        for (const std::string& rule : demoRuleArgs(*m_book)) {
            args.push_back(rule);
        }
        CliRun run = runCli(withFolder(args));
        EXPECT_EQ(run.code, r.code) << r.options.front() << "\n" << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    EXPECT_EQ(loadTasks(folder())->size(), before->size());
}

TEST_F(CliScript, ListShowsEveryTaskWithCountsFormAndOutput) {
    CliRun empty = runCli(withFolder({"list"}));
    EXPECT_EQ(empty.code, 0) << empty.err;
    EXPECT_EQ(empty.out, "");
    const std::int64_t done = add({"--format", "epub"});
    const std::int64_t pending = add({"--format", "zip", "--last", "2"});
    ASSERT_GT(done, 0);
    ASSERT_GT(pending, 0);

    // Quiet: the bare path of the output, nothing else.
    CliRun run = runCli(withFolder({"run", std::to_string(done), "--quiet"}));
    ASSERT_EQ(run.code, 0) << run.err;
    auto task = loadTask(folder(), done);
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(run.out, task->filename + "\n");
    EXPECT_TRUE(fs::is_regular_file(task->filename));
    EXPECT_EQ(run.err, "");

    CliRun listed = runCli(withFolder({"list"}));
    ASSERT_EQ(listed.code, 0) << listed.err;
    const auto rows = lines(listed.out);
    ASSERT_EQ(rows.size(), 2u) << listed.out;
    const std::string count = std::to_string(m_book->chapterTitles.size());
    EXPECT_EQ(split(rows[0], '\t'),
              (std::vector<std::string>{std::to_string(done), m_book->name, m_site.url(m_book->tocPath),
                                        count + "/" + count, "epub", task->filename}));
    EXPECT_EQ(split(rows[1], '\t'),
              (std::vector<std::string>{std::to_string(pending), m_book->name, m_site.url(m_book->tocPath),
                                        "0/2", "zip", "-"}));

    CliRun json = runCli(withFolder({"list", "--json"}));
    ASSERT_EQ(json.code, 0) << json.err;
    const auto all = nlohmann::json::parse(json.out);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["id"], done);
    EXPECT_EQ(all[0]["complete"], m_book->chapterTitles.size());
    EXPECT_EQ(all[0]["format"], "epub");
    EXPECT_EQ(all[0]["output"], task->filename);
    EXPECT_EQ(all[1]["total"], 2);
    EXPECT_TRUE(all[1]["output"].is_null());
    EXPECT_EQ(runCli(withFolder({"list", "extra"})).code, 2);
}

// One address a line, each read by the preset of its domain; a failing line is told and the rest go on.
TEST_F(CliScript, AddFromFileUsesEachDomainsPresetAndGoesOnPastFailures) {
    SiteRow site;
    site.name = "演示站";
    site.url = m_site.url(m_book->tocPath);
    site.domain = getDomainFromeUrl(site.url, 1);
    site.code = "UTF-8";
    fs::create_directories(m_program);
    ASSERT_TRUE(insertWebSite(folder(), site, demoRuleSet(*m_book)).ok());
    const fs::path list = m_dir.path() / "books.txt";
    writeBytes(list, "# 要下载的书\n" + m_site.url(m_book->tocPath) + "\n\nhttp://unknown.invalid/book/\n" +
                         m_site.url("/utf8/nothing.html") + "\r\n  " + m_site.url(m_book->tocPath) + "  \n");
    CliRun run = runCli(withFolder({"add", "--from-file", list.string(), "--format", "epub"}));
    EXPECT_EQ(run.code, 1) << run.err;
    const auto ids = lines(run.out);
    ASSERT_EQ(ids.size(), 2u) << run.out << run.err;
    EXPECT_NE(run.err.find("第 4 行（http://unknown.invalid/book/）：没有与该网址的域名相符的预设网站"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("第 5 行"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("第 2 行"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 个网址未能新建任务"), std::string::npos) << run.err;
    for (const std::string& id : ids) {
        auto chapters = loadChapters(folder(), std::stoll(id));
        ASSERT_TRUE(chapters.ok());
        EXPECT_EQ(chapters->size(), m_book->chapterTitles.size());
        EXPECT_EQ(loadTask(folder(), std::stoll(id))->saveModel, 6);
    }
    // The preset's chapter rule came along: the book is captured whole.
    CliRun captured = runCli(withFolder({"run", ids[0], "--quiet"}));
    EXPECT_EQ(captured.code, 0) << captured.err;

    writeBytes(list, m_site.url(m_book->tocPath) + "\n");
    EXPECT_EQ(runCli(withFolder({"add", "--from-file", list.string()})).code, 0);
    EXPECT_EQ(runCli(withFolder({"add", "--from-file", list.string(), "--rule", "DirModel=0"})).code, 2);
    EXPECT_EQ(runCli(withFolder({"add", "--from-file", (m_dir.path() / "none.txt").string()})).code, 1);
}

TEST_F(CliScript, SettingsAreCheckedAsTheDialogChecksThemAndUsedByAdd) {
    const fs::path shelf = m_dir.path() / "shelf";
    fs::create_directories(shelf);
    struct Case {
        std::string key, value;
        int code;
        std::string shown;  // get's answer after a set that passed; the refusal's text otherwise
    };
    const std::vector<Case> cases = {
        {"Thread", "64", 0, "64"},
        {"Thread", "65", 2, "1 到 64"},
        {"Thread", "2x", 2, "1 到 64"},
        {"Timeout", "0", 2, "1 到 30"},
        {"Timeout", "30", 0, "30"},
        {"TryTime", "6", 2, "1 到 5"},
        {"AutoTry", "99", 0, "99"},
        {"TipTime", "0", 0, "0"},
        {"Code", "gbk", 0, "GBK"},
        {"Code", "latin1", 2, "UTF-8、GB18030"},
        {"SaveModel", "epub", 0, "epub"},
        {"SaveModel", "3", 0, "zip"},
        {"SaveModel", "8", 2, "0 到 7"},
        {"TextConvert", "s2t", 0, "s2t"},
        {"TextConvert", "1", 0, "t2s"},
        {"TextConvert", "hk", 2, "none、t2s、s2t"},
        {"PoliteCapture", "2", 2, "0 到 1"},
        {"PoliteCapture", "0", 0, "0"},
        {"SavePath", (m_dir.path() / "missing").string(), 2, "已有的文件夹"},
        {"SavePath", shelf.string(), 0, shelf.string()},
        {"BlockSignatures", "请登录\\n 验证码 \\n请登录", 0, "请登录\\n验证码"},
        {"Colour", "red", 2, "未知的设置"},
    };
    for (const Case& c : cases) {
        CliRun set = runCli(withFolder({"settings", "set", c.key, c.value}));
        EXPECT_EQ(set.code, c.code) << c.key << "=" << c.value << "\n" << set.err;
        if (c.code != 0) {
            EXPECT_NE(set.err.find(c.shown), std::string::npos) << set.err;
            continue;
        }
        CliRun get = runCli(withFolder({"settings", "get", c.key}));
        EXPECT_EQ(get.code, 0) << get.err;
        EXPECT_EQ(get.out, c.shown + "\n") << c.key;
    }
    // What the windows read is what was set.
    const Settings stored = loadSettings(folder());
    EXPECT_EQ(stored.Thread, 64);
    EXPECT_EQ(stored.Timeout, 30);
    EXPECT_EQ(stored.Code, "GBK");
    EXPECT_EQ(stored.SaveModel, 3);
    EXPECT_EQ(stored.TextConvert, 1);
    EXPECT_EQ(stored.PoliteCapture, 0);
    EXPECT_EQ(fs::path(stored.SavePath), shelf);
    EXPECT_EQ(stored.BlockSignatures, "请登录\n验证码");

    CliRun listed = runCli(withFolder({"settings", "list"}));
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_EQ(lines(listed.out).size(), 15u)
        << listed.out;  // with EpubVersion, Proxy, Illustrations and EbookFormat
    EXPECT_NE(listed.out.find("Thread=64\n"), std::string::npos);
    auto json = nlohmann::json::parse(runCli(withFolder({"settings", "list", "--json"})).out);
    EXPECT_EQ(json["Thread"], 64);
    EXPECT_EQ(json["SaveModel"], "zip");
    EXPECT_EQ(runCli(withFolder({"settings", "get"})).code, 2);
    EXPECT_EQ(runCli(withFolder({"settings", "remove", "Thread"})).code, 2);

    // A new task takes its output form and save folder from the settings.
    const std::int64_t id = add({});
    auto task = loadTask(folder(), id);
    ASSERT_TRUE(task.ok());
    EXPECT_EQ(task->saveModel, 3);
    EXPECT_EQ(fs::path(task->save), shelf / m_book->name);
}

// update with nothing new prints the object run prints, key for key.
TEST_F(CliScript, UpdateJsonHasTheShapeOfRunJson) {
    const std::int64_t id = add({"--format", "merged"});
    CliRun run = runCli(withFolder({"run", std::to_string(id), "--json"}));
    ASSERT_EQ(run.code, 0) << run.err;
    CliRun update = runCli(withFolder({"update", std::to_string(id), "--json"}));
    ASSERT_EQ(update.code, 0) << update.err;
    const auto ran = nlohmann::json::parse(run.out), updated = nlohmann::json::parse(update.out);
    auto keys = [](const nlohmann::json& object) {
        std::vector<std::string> names;
        for (const auto& [key, value] : object.items()) {
            names.push_back(key + ":" + value.type_name());
        }
        return names;
    };
    EXPECT_EQ(keys(updated), keys(ran));
    EXPECT_EQ(keys(updated["report"]), keys(ran["report"]));
    EXPECT_EQ(keys(updated["rejected"]), keys(ran["rejected"]));
    EXPECT_EQ(updated["output"], ran["output"]);
    EXPECT_EQ(updated["complete"], ran["complete"]);
    EXPECT_TRUE(updated["finished"].get<bool>());
}

TEST_F(CliScript, MessagesAboutAMissingTaskAreChinese) {
    for (const char* command : {"run", "update"}) {
        CliRun run = runCli(withFolder({command, "3"}));
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find("无法读取任务 3：没有这个任务"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("no task"), std::string::npos) << run.err;
    }
}

// Every piece the terminal shows between two returns fits its 40 columns, so each redraw overwrites the
// last; too narrow a terminal gets no redrawn line at all.
TEST(CliTerminal, ProgressFitsANarrowTerminal) {
    demo::DemoOptions options;
    options.bigChapters = 40;
    demo::DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const demo::DemoBook* big = nullptr;
    for (const auto& b : site.books()) {
        big = b.id == "big" ? &b : big;
    }
    ASSERT_NE(big, nullptr);
    TempDir dir("tomewick-cli-terminal");
    const std::string program = (dir.path() / "program").string();
    std::vector<std::string> args = {"--program-dir",        program,    "add",
                                     site.url(big->tocPath), "--format", "chapters"};
    for (const std::string& rule : demoRuleArgs(*big)) {
        args.push_back(rule);
    }
    CliRun added = runCli(args);
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string id = lines(added.out).at(0);
    for (int columns : {40, 24}) {
        const auto chapters = loadChapters(programFolderAt(program), std::stoll(id));
        const auto task = loadTask(programFolderAt(program), std::stoll(id));
        ASSERT_TRUE(chapters.ok() && task.ok());
        for (const auto& c : *chapters) {
            fs::remove(fs::path(task->save) / c.filename);
        }
        CliRun run = runCliOnTerminal({"--program-dir", program, "run", id}, columns);
        EXPECT_EQ(run.code, 0) << run.err;
        // Each redraw: a return, the line, then "erase to the end of the line".
        std::size_t redraws = 0;
        for (std::size_t end = run.err.find("\033[K"); end != std::string::npos;
             end = run.err.find("\033[K", end + 1)) {
            const std::size_t start = run.err.find_last_of("\r\n", end);
            const std::string piece = run.err.substr(start == std::string::npos ? 0 : start + 1,
                                                     end - (start == std::string::npos ? 0 : start + 1));
            EXPECT_LT(cli::displayWidth(piece), static_cast<std::size_t>(columns)) << piece;
            ++redraws;
        }
        EXPECT_GT(redraws, 1u);
        EXPECT_NE(run.err.find("40/40"), std::string::npos) << run.err;
        // Lines that end (status lines, the end of a pass) are few: the bar itself never scrolls.
        EXPECT_LT(std::count(run.err.begin(), run.err.end(), '\n'), 15) << run.err;
    }
    CliRun tiny = runCliOnTerminal({"--program-dir", program, "run", id}, 4);
    EXPECT_EQ(tiny.code, 0) << tiny.err;
    for (std::size_t at = tiny.err.find('\r'); at != std::string::npos; at = tiny.err.find('\r', at + 1)) {
        // The terminal's own CR LF line ends only.
        EXPECT_EQ(tiny.err.substr(at, 2), "\r\n") << tiny.err;
    }
}

// An option the help names but the command does not take would send a script astray: each one, with
// a value where it wants one, is accepted.
TEST(CliHelp, EveryOptionTheHelpNamesIsAccepted) {
    const std::map<std::string, std::string> values = {{"KEY=VALUE", "DirModel=0"},
                                                       {"NAME", "UTF-8"},
                                                       {"S", "5"},
                                                       {"N", "1"},
                                                       {"M", "2"},
                                                       {"FORM", "epub"},
                                                       {"DIR", "/tmp"},
                                                       {"FILE", "/dev/null"},
                                                       {"TEXT", "书"},
                                                       {"smart|multi|single", "multi"},
                                                       {"t2s|s2t", "t2s"},
                                                       {"azw3|mobi|pdf|docx", "azw3"},
                                                       {"'NAME: VALUE'", "X-Reader: 1"},
                                                       {"URL", "http://127.0.0.1:3128"}};
    for (const cli::CommandHelp& command : cli::cliCommands()) {
        CliRun help = runCli({std::string(command.name), "--help"});
        EXPECT_EQ(help.code, 0) << command.name;
        EXPECT_EQ(help.out, cli::commandHelp(command));
        for (const HelpOption& option : command.options) {
            std::vector<std::string> args = {std::string(command.name)};
            for (const std::string& name : split(std::string(option.names), ',')) {
                std::vector<std::string> each = args;
                each.push_back(name.substr(name.find_first_not_of(' ')));
                if (!option.value.empty()) {
                    ASSERT_TRUE(values.count(std::string(option.value))) << option.value;
                    each.push_back(values.at(std::string(option.value)));
                }
                each.push_back("--help");
                CliRun run = runCli(each);
                EXPECT_EQ(run.code, 0) << command.name << " " << name << "\n" << run.err;
            }
        }
    }
    CliRun top = runCli({"--help"});
    EXPECT_EQ(top.code, 0);
    for (const cli::CommandHelp& command : cli::cliCommands()) {
        EXPECT_NE(top.out.find("  " + std::string(command.name) + " "), std::string::npos) << command.name;
    }
}

TEST(ProgressLine, FitsTheTerminalByDroppingPartsThenGivesUp) {
    using namespace std::chrono_literals;
    cli::ProgressFigures f;
    f.done = 300;
    f.total = 1000;
    f.failed = 2;
    f.doneThisRun = 250;
    f.elapsed = 20s;
    struct Case {
        int columns;
        std::optional<std::string> line;
    };
    const std::vector<Case> cases = {
        {120, cli::progressLine(f, 30)},
        {60, cli::progressLine(f, 10)},
        {45, "[###-------] 300/1000  失败 2  12.5 章/秒"},
        {30, "[###-------] 300/1000  失败 2"},
        {26, "[#----] 300/1000  失败 2"},
        {20, "300/1000  失败 2"},
        {16, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cli::fittedProgressLine(f, c.columns), c.line) << c.columns;
        if (c.line) {
            EXPECT_LT(cli::displayWidth(*c.line), static_cast<std::size_t>(c.columns));
        }
    }
    EXPECT_EQ(cli::displayWidth("失败 2"), 6u);
    EXPECT_EQ(cli::fitToWidth("第一章 开端", 5), "第一");
    EXPECT_EQ(cli::fitToWidth("abc", 5), "abc");
}

}  // namespace
}  // namespace tomewick::test
