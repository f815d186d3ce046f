// Rules found for the user, given back to the engine: the walk and the chapter capture must then read
// the right book, every chapter in the site's order, and clean text.

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "engine/rule_proposal.h"
#include "engine/text_lines.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

fs::path casesDir() {
    return test::sourceDir() / "tests" / "engine" / "proposal_cases";
}

// Serves /real/<site>/<file> from the saved real pages and /cases/<case>/<file> from the fixtures;
// anything else answers 404 like a site past its last page.
class PageServer {
public:
    PageServer() {
        m_server.server().Get(R"(/(real|cases)/([\w-]+)/([\w-]+\.\w+))", [](const httplib::Request& req,
                                                                            httplib::Response& res) {
            const fs::path dir = req.matches[1].str() == "real" ? test::realPagesDir() : casesDir();
            const std::string bytes =
                dir.empty() ? std::string()
                            : test::readBytes(dir / req.matches[2].str() / req.matches[3].str());
            if (bytes.empty()) {
                res.status = 404;
                res.set_content("<html><body><h1>404</h1></body></html>", "text/html");
                return;
            }
            res.set_content(bytes, "text/html");
        });
        m_server.start();
    }
    std::string url(const std::string& path) const { return m_server.url(path); }

private:
    test::HttpServer m_server;
};

int intValue(const RuleProposal& p, std::string_view key) {
    return std::stoi(p.value(key).value_or("0"));
}
std::string textValue(const RuleProposal& p, std::string_view key) {
    return p.value(key).value_or("");
}

struct Chapters {
    std::string book;
    std::vector<std::string> names;
    std::vector<std::string> urls;
};

// The walk by the proposed rules; with a newest-chapters block the rule could not leave out, the
// duplicates are removed keeping the last, as the reason tells the user to do.
Chapters walkWith(const RuleProposal& p, const std::string& url) {
    DirectoryResult result = getPageChapterHyperlinks(
        url, "自动检测", intValue(p, "DirPage"), intValue(p, "DirPageModel"), textValue(p, "DirPageUrl"),
        intValue(p, "DirModel"), textValue(p, "DirTagName"), textValue(p, "DirAttrName"),
        textValue(p, "DirAttrValue"), intValue(p, "DirRegular"), nullptr, 5, 0, textValue(p, "BookNameTag"),
        textValue(p, "BookNameAttr"), textValue(p, "BookNameValue"));
    Chapters all{result.bookName, {}, {}};
    for (const PageLinks& page : result.pages) {
        for (std::size_t i = 0; i < page.urls.size(); ++i) {
            all.names.push_back(trimName(page.names[i]));
            all.urls.push_back(page.urls[i]);
        }
    }
    if (p.repeatedAtStart == 0) {
        return all;
    }
    Chapters kept{all.book, {}, {}};
    std::set<std::string> later;
    for (std::size_t i = all.urls.size(); i-- > 0;) {
        if (later.insert(all.urls[i]).second) {
            kept.names.insert(kept.names.begin(), all.names[i]);
            kept.urls.insert(kept.urls.begin(), all.urls[i]);
        }
    }
    return kept;
}

// The chapter by the proposed rules, its pages joined as the chapter file holds them.
std::string chapterWith(const RuleProposal& p, const std::string& url) {
    const int pages = intValue(p, "ContentPage");
    ChapterTexts chapter =
        getChapterTexts(url, "自动检测", intValue(p, "ContentModel"), textValue(p, "ContentTagName"),
                        textValue(p, "ContentAttrName"), textValue(p, "ContentAttrValue"),
                        pages > 1 ? pages : 0, intValue(p, "PageModel"), pages, textValue(p, "PageUrl"),
                        intValue(p, "TrimModel"), intValue(p, "DelAhead"), intValue(p, "DelBehind"),
                        textValue(p, "CleanAd1"), textValue(p, "CleanAd2"), intValue(p, "AdRegular"), 5, 0);
    EXPECT_TRUE(chapter.failed.empty()) << url;
    std::string text;
    for (std::size_t i = 0; i < chapter.texts.size(); ++i) {
        text += (i > 0 ? "\n" : "") + chapter.texts[i];
    }
    return text;
}

std::vector<std::string> nonBlankLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string_view piece : splitLines(text)) {
        std::string line = trimName(piece);
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

class RealPageProposals : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::realPagesDir().empty() || !fs::exists(test::realPagesDir() / "README.md")) {
            GTEST_SKIP() << "real pages not available";
        }
    }
    PageServer m_server;
};

struct TocCase {
    std::string path;
    std::string book;
    std::size_t count;
    std::string first;
    std::string last;
    int repeatedAtStart;
};

TEST_F(RealPageProposals, ContentsRulesReadEveryChapterInOrder) {
    const TocCase cases[] = {
        {"/real/biquge-info/toc.html", "我师兄实在太稳健了", 687, "第一章 小小灵娥", "【阅后迟焚】请假一天",
         0},
        // The newest twelve stand again at the top of the same list.
        {"/real/xbiquge/toc.html", "神印王座II皓月当空", 220, "引子：皓月当空", "第二百二十章 陷阱，绝境？",
         12},
        {"/real/xbiquge/toc-short.html", "神印王座II皓月当空", 42, "引子：皓月当空",
         "第二百二十章 陷阱，绝境？", 12},
        {"/real/hjwzw/toc.html", "恐怖修仙世界", 33, "第1章 黑暗恐懼", "完本感言", 0},
    };
    for (const TocCase& c : cases) {
        SCOPED_TRACE(c.path);
        const RuleProposal p = suggestTocRules(m_server.url(c.path), "自动检测", 5, 0);
        ASSERT_TRUE(p.found()) << p.reason;
        EXPECT_EQ(p.reason.find('\n'), std::string::npos);
        EXPECT_EQ(p.repeatedAtStart, c.repeatedAtStart) << p.reason;
        EXPECT_EQ(intValue(p, "DirPage"), 1);
        const Chapters chapters = walkWith(p, m_server.url(c.path));
        EXPECT_EQ(chapters.book, c.book);
        ASSERT_EQ(chapters.names.size(), c.count) << p.reason;
        EXPECT_EQ(chapters.names.front(), c.first);
        EXPECT_EQ(chapters.names.back(), c.last);
        EXPECT_EQ(std::set<std::string>(chapters.urls.begin(), chapters.urls.end()).size(), c.count);
    }
}

struct ChapterCase {
    std::string path;
    std::string begins;
    std::string ends;
    std::string advert;  // must be gone
};

TEST_F(RealPageProposals, ChapterRulesGiveCleanText) {
    const ChapterCase cases[] = {
        {"/real/biquge-info/chapter.html", "噹——", "英武的大师兄！", "go"},
        {"/real/xbiquge/chapter.html", "神圣魔法是光系魔法的升华", "。", "笔趣阁"},
        // An advertising line at the top and a second element of the same style holding only another.
        {"/real/hjwzw/chapter.html", "周凡勉力眨了一下眼睛", "是他們回來了嗎？", "黃金屋"},
    };
    for (const ChapterCase& c : cases) {
        SCOPED_TRACE(c.path);
        const RuleProposal p = suggestChapterRules({m_server.url(c.path)}, "自动检测", 5, 0);
        ASSERT_TRUE(p.found()) << p.reason;
        EXPECT_EQ(intValue(p, "ContentPage"), 1);
        const std::string text = chapterWith(p, m_server.url(c.path));
        const std::vector<std::string> lines = nonBlankLines(text);
        ASSERT_GT(lines.size(), 20u) << p.reason;
        EXPECT_EQ(lines.front().rfind(c.begins, 0), 0u) << lines.front() << "\n" << p.reason;
        EXPECT_TRUE(lines.back().ends_with(c.ends)) << lines.back();
        EXPECT_EQ(text.find(c.advert), std::string::npos) << p.reason;
        EXPECT_EQ(text.find('<'), std::string::npos);
        EXPECT_EQ(text.find("\u00A0"), std::string::npos);
    }
}

TEST(DemoSiteProposals, EveryBookIsReadWholeByTheProposedRules) {
    demo::DemoSite site;
    ASSERT_GT(site.start(), 0);
    for (const demo::DemoBook& book : site.books()) {
        SCOPED_TRACE(book.id);
        const RuleProposal toc = suggestTocRules(site.url(book.tocPath), "自动检测", 5, 0);
        ASSERT_TRUE(toc.found()) << toc.reason;
        const Chapters chapters = walkWith(toc, site.url(book.tocPath));
        EXPECT_EQ(chapters.book, book.name) << toc.reason;
        ASSERT_EQ(chapters.names, book.chapterTitles) << toc.reason;

        // Two chapters, as the user gives them, so lines both hold are found too.
        const RuleProposal chapter =
            suggestChapterRules({chapters.urls[0], chapters.urls[1]}, "自动检测", 5, 0);
        ASSERT_TRUE(chapter.found()) << chapter.reason;
        for (std::size_t i = 0; i < chapters.urls.size(); ++i) {
            SCOPED_TRACE(chapters.urls[i]);
            EXPECT_EQ(nonBlankLines(chapterWith(chapter, chapters.urls[i])),
                      nonBlankLines(site.chapterText(book.id, static_cast<int>(i))))
                << chapter.reason;
        }
    }
}

// Each folder of proposal_cases holds the pages of one hard case and expected.txt (key=value lines).
std::map<std::string, std::string> readExpected(const fs::path& file) {
    std::map<std::string, std::string> values;
    const std::string text = test::readBytes(file);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        if (const std::size_t equals = line.find('='); equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
        start = end + 1;
    }
    return values;
}

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(casesDir())) {
        if (entry.is_directory()) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ProposalCases, EveryFolderIsACase) {
    EXPECT_GE(caseNames().size(), 6u);
}

// One case a folder, named for it: a failure says which page was misread.
class ProposalCase : public ::testing::TestWithParam<std::string> {};

TEST_P(ProposalCase, IsReadAsExpected) {
    const std::string& name = GetParam();
    PageServer server;
    auto expected = readExpected(casesDir() / name / "expected.txt");
    const std::string url = server.url("/cases/" + name + "/" + expected["url"]);
    if (expected["kind"] == "chapter") {
        const RuleProposal p = suggestChapterRules(
            {url, server.url("/cases/" + name + "/" + expected["url2"])}, "自动检测", 5, 0);
        ASSERT_TRUE(p.found()) << p.reason;
        EXPECT_NE(p.reason.find(expected["reason"]), std::string::npos) << p.reason;
        EXPECT_EQ(nonBlankLines(chapterWith(p, url)),
                  nonBlankLines(test::readBytes(casesDir() / name / expected["text"])))
            << p.reason;
        return;
    }
    const RuleProposal p = suggestTocRules(url, "自动检测", 5, 0);
    ASSERT_TRUE(p.found()) << p.reason;
    EXPECT_NE(p.reason.find(expected["reason"]), std::string::npos) << p.reason;
    const Chapters chapters = walkWith(p, url);
    EXPECT_EQ(chapters.book, expected["book"]) << p.reason;
    ASSERT_EQ(chapters.names.size(), std::stoul(expected["count"])) << p.reason;
    EXPECT_EQ(chapters.names.front(), expected["first"]);
    EXPECT_EQ(chapters.names.back(), expected["last"]);
}

// The cases are the folders: a case nobody listed cannot go unrun.
INSTANTIATE_TEST_SUITE_P(Folders, ProposalCase, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string>& row) {
                             std::string name = row.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// A chapter given twice (a list whose neighbouring links lead to one page) shares every line with
// itself; none of them is boilerplate.
TEST(ProposalCases, TheSameChapterTwiceProposesWhatItAloneDoes) {
    PageServer server;
    int chapters = 0;
    for (const std::string& name : caseNames()) {
        auto expected = readExpected(casesDir() / name / "expected.txt");
        if (expected["kind"] != "chapter") {
            continue;
        }
        SCOPED_TRACE(name);
        ++chapters;
        const std::string url = server.url("/cases/" + name + "/" + expected["url"]);
        const RuleProposal alone = suggestChapterRules({url}, "自动检测", 5, 0);
        const RuleProposal twice = suggestChapterRules({url, url}, "自动检测", 5, 0);
        ASSERT_TRUE(alone.found()) << alone.reason;
        EXPECT_EQ(twice.rules, alone.rules) << twice.reason;
    }
    EXPECT_GT(chapters, 0);
}

TEST(ProposalFailures, PagesWithoutListsOrTextSayWhy) {
    test::HttpServer server;
    server.server().Get("/empty.html", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body><p>暂无内容</p><a href=\"/\">首页</a></body></html>", "text/html");
    });
    server.start();
    const struct {
        bool toc;
        std::string path;
    } cases[] = {
        {true, "/empty.html"}, {false, "/empty.html"}, {true, "/missing.html"}, {false, "/missing.html"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.toc ? " toc" : " chapter"));
        const RuleProposal p = c.toc ? suggestTocRules(server.url(c.path), "自动检测", 5, 0)
                                     : suggestChapterRules({server.url(c.path)}, "自动检测", 5, 0);
        EXPECT_FALSE(p.found());
        EXPECT_FALSE(p.reason.empty());
    }
}

}  // namespace
}  // namespace tomewick
