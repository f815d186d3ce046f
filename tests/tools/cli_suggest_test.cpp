// tomewick-cli suggest: the proposed rules come out as --rule arguments that toc and chapter accept.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "demo_site/demo_site.h"
#include "support/cli_run.h"
#include "support/http_server.h"

namespace tomewick {
namespace {

using test::runCli;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// The KEY=VALUE lines as --rule arguments after `command URL`.
std::vector<std::string> withRules(const std::string& command, const std::string& url,
                                   const std::string& out) {
    std::vector<std::string> args{command, url};
    for (const std::string& line : lines(out)) {
        EXPECT_NE(line.find('='), std::string::npos) << line;
        args.push_back("--rule");
        args.push_back(line);
    }
    return args;
}

class CliSuggest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_GT(m_site.start(), 0); }
    demo::DemoSite m_site;
};

TEST_F(CliSuggest, ProposedTocRulesReadTheWholeBook) {
    const demo::DemoBook& book = m_site.books().at(1);  // contents over three pages
    const std::string url = m_site.url(book.tocPath);
    auto suggested = runCli({"suggest", "toc", url, "--try", "0"});
    ASSERT_EQ(suggested.code, 0) << suggested.err;
    EXPECT_EQ(lines(suggested.err).size(), 1u) << suggested.err;
    auto toc = runCli(withRules("toc", url, suggested.out));
    ASSERT_EQ(toc.code, 0) << toc.err;
    const auto read = lines(toc.out);
    ASSERT_EQ(read.size(), book.chapterTitles.size() + 1);
    EXPECT_EQ(read.front(), book.name);
    EXPECT_EQ(read[1].substr(0, read[1].find('\t')), book.chapterTitles.front());
    EXPECT_EQ(read.back().substr(0, read.back().find('\t')), book.chapterTitles.back());
}

TEST_F(CliSuggest, ChapterJsonHoldsRulesAndReasonThatChapterAccepts) {
    const std::string first = m_site.url("/utf8/1.html");
    auto suggested = runCli({"suggest", "chapter", first, m_site.url("/utf8/2.html"), "--json"});
    ASSERT_EQ(suggested.code, 0) << suggested.err;
    auto json = nlohmann::json::parse(suggested.out);
    ASSERT_TRUE(json["rules"].is_object());
    EXPECT_EQ(json["rules"]["ContentPage"], "3");
    EXPECT_FALSE(json["reason"].get<std::string>().empty());

    std::vector<std::string> args{"chapter", first};
    for (const auto& [key, value] : json["rules"].items()) {
        args.push_back("--rule");
        args.push_back(key + "=" + value.get<std::string>());
    }
    auto chapter = runCli(args);
    ASSERT_EQ(chapter.code, 0) << chapter.err;
    std::vector<std::string> got;
    for (const std::string& line : lines(chapter.out)) {
        if (!line.empty()) {
            got.push_back(line);
        }
    }
    EXPECT_EQ(got, lines(m_site.chapterText("utf8", 0)));
}

TEST_F(CliSuggest, ASecondChapterThatDoesNotLoadLeavesTheFirstToTell) {
    auto suggested = runCli(
        {"suggest", "chapter", m_site.url("/utf8/1.html"), m_site.url("/utf8/missing.html"), "--try", "0"});
    ASSERT_EQ(suggested.code, 0) << suggested.err;
    EXPECT_EQ(suggested.err.rfind("另一章节无法用于比较，只按第一个章节推荐：", 0), 0u) << suggested.err;
    EXPECT_NE(suggested.out.find("ContentPage=3"), std::string::npos) << suggested.out;
}

TEST_F(CliSuggest, NothingFoundAndUsageErrorsHaveTheirExitCodes) {
    test::HttpServer server;
    server.server().Get("/empty.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p>暂无</p></body></html>", "text/html");
    });
    server.start();
    const struct {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"suggest", "toc", server.url("/empty.html")}, 1},
        {{"suggest", "chapter", server.url("/empty.html")}, 1},
        {{"suggest", "toc", server.url("/missing.html"), "--try", "0"}, 1},
        {{"suggest"}, 2},
        {{"suggest", "book", server.url("/empty.html")}, 2},
        {{"suggest", "toc"}, 2},
        {{"suggest", "toc", "a", "b"}, 2},
        {{"suggest", "chapter", "a", "b", "c"}, 2},
        {{"suggest", "toc", "a", "--rule", "DirModel=0"}, 2},
        {{"suggest", "--help"}, 0},
    };
    for (const auto& c : cases) {
        auto run = runCli(c.args);
        EXPECT_EQ(run.code, c.code) << c.args.back() << "\n" << run.err;
        if (c.code != 0) {
            EXPECT_FALSE(run.err.empty());
        }
        if (c.code == 1) {
            EXPECT_TRUE(run.out.empty());
        }
    }
}

}  // namespace
}  // namespace tomewick
