#include "engine/memory_budget.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "engine/fetch.h"
#include "engine/html_tree.h"
#include "engine/page_reader.h"
#include "support/http_server.h"

namespace tomewick {
namespace {

using namespace std::chrono_literals;

TEST(MemoryBudget, WaitsForWhatOthersGiveBackAndRefusesWhatCanNeverCome) {
    MemoryBudget budget(100);
    MemoryHold first(budget);
    ASSERT_TRUE(first.reserve(60));
    EXPECT_FALSE(MemoryHold(budget).reserve(101));  // larger than the whole budget

    // Holding nothing, a page waits until the other gives back.
    std::atomic<bool> granted{false};
    std::thread waiter([&] {
        MemoryHold second(budget);
        granted = second.reserve(50);
    });
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(granted.load());
    first.release();
    waiter.join();
    EXPECT_TRUE(granted.load());
    EXPECT_EQ(budget.used(), 0u);
}

TEST(MemoryBudget, TwoHoldersWaitingOnEachOtherDoNotBothWaitForEver) {
    MemoryBudget budget(100);
    std::atomic<int> refused{0}, ready{0};
    auto page = [&] {
        MemoryHold hold(budget);
        ASSERT_TRUE(hold.reserve(40));
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        if (!hold.reserve(90)) {
            refused.fetch_add(1);
        }
    };
    std::thread a(page), b(page);
    a.join();
    b.join();
    // One of them is refused; the other then gets its share.
    EXPECT_EQ(refused.load(), 1);
    EXPECT_EQ(budget.used(), 0u);
}

TEST(PageReader, PagesBeyondTheBudgetAreRefusedNotParsed) {
    test::HttpServer server;
    server.server().Get("/text", [](const httplib::Request&, httplib::Response& res) {
        std::string page = "<html><body><div id=\"content\">";
        while (page.size() < 200000) {
            page += "第一章 少年出山，天下大势。";
        }
        res.set_content(page + "</div></body></html>", "text/html; charset=utf-8");
    });
    server.server().Get("/tags", [](const httplib::Request&, httplib::Response& res) {
        std::string page;
        while (page.size() < 200000) {
            page += "<a>";
        }
        res.set_content(page, "text/html");
    });
    server.start();
    // Room for the text page, not for the parse tree of a page of nothing but tags.
    MemoryBudget budget(std::size_t{4} * 1024 * 1024);
    {
        MemoryHold hold(budget);
        ReadPage page = readPage(server.url("/text"), "自动检测", INT_MAX_CHAPTER_BODY_BYTES, 5, 0, hold);
        EXPECT_TRUE(page.refusal.empty()) << page.refusal;
        ASSERT_TRUE(page.doc);
        EXPECT_EQ(page.code, "UTF-8");
        EXPECT_TRUE(page.response->body.empty());  // released once parsed
        EXPECT_LE(hold.held(), budget.total());
    }
    {
        MemoryHold hold(budget);
        ReadPage page = readPage(server.url("/tags"), "自动检测", INT_MAX_CHAPTER_BODY_BYTES, 5, 0, hold);
        EXPECT_FALSE(page.doc);
        EXPECT_NE(page.refusal.find("内存预算"), std::string::npos) << page.refusal;
    }
    EXPECT_EQ(budget.used(), 0u);
    // The body itself over the budget: refused while it arrives, and not fetched again.
    MemoryBudget tiny(std::size_t{300} * 1024);
    MemoryHold hold(tiny);
    const int before = server.requestCount();
    ReadPage page = readPage(server.url("/text"), "自动检测", INT_MAX_CHAPTER_BODY_BYTES, 5, 3, hold);
    EXPECT_FALSE(page.doc);
    EXPECT_FALSE(page.refusal.empty());
    EXPECT_EQ(server.requestCount(), before + 1);
}

TEST(PageReader, ChapterPagesHaveASmallerLimitThanContentsPages) {
    test::HttpServer server;
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<p>" + std::string(INT_MAX_CHAPTER_BODY_BYTES, 'x') + "</p>", "text/html");
    });
    server.start();
    MemoryHold chapterHold, contentsHold;
    // Time-outs of their own: an 8 MB body under the sanitizers on a busy machine takes a while.
    ReadPage chapter = readPage(server.url("/big"), "UTF-8", INT_MAX_CHAPTER_BODY_BYTES, 60, 3, chapterHold);
    EXPECT_FALSE(chapter.doc);
    EXPECT_NE(chapter.refusal.find("larger than"), std::string::npos) << chapter.refusal;
    EXPECT_EQ(server.requestCount(), 1);  // a page over the limit is not fetched again
    ReadPage contents = readPage(server.url("/big"), "UTF-8", INT_MAX_BODY_BYTES, 60, 0, contentsHold);
    EXPECT_TRUE(contents.doc);
}

}  // namespace
}  // namespace tomewick
