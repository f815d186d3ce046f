// The demo site's misbehaviour switches: a rate limit with Retry-After, a ban page served as 200,
// ad pages in place of chapters, and a contents page that grows on each visit.

#include <algorithm>
#include <cctype>
#include <chrono>

#include <gtest/gtest.h>

#include "demo_site/demo_misbehaviour.h"
#include "demo_site/demo_site.h"
#include "engine/fetch.h"

namespace tomewick {
namespace {

using demo::DemoOptions;
using demo::DemoSite;

HttpResponse get(const DemoSite& site, const std::string& path) {
    auto res = getHtmlRequests(site.url(path), 5, 1);
    EXPECT_TRUE(res.has_value()) << path;
    return res.value_or(HttpResponse{});
}

std::string header(const HttpResponse& res, const std::string& name) {
    for (const auto& [key, value] : res.headers) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower == name) {
            return value;
        }
    }
    return {};
}

bool holds(const HttpResponse& res, const char* text) {
    return res.body.find(text) != std::string::npos;
}

int listedChapters(const HttpResponse& res) {
    int n = 0;
    for (auto at = res.body.find("<dd>"); at != std::string::npos; at = res.body.find("<dd>", at + 1)) {
        ++n;
    }
    return n;
}

TEST(DemoMisbehaviour, AllOffByDefault) {
    DemoOptions options;
    options.bigChapters = 6;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    for (int i = 0; i < 12; ++i) {
        const HttpResponse res = get(site, "/big/2.html");
        EXPECT_EQ(res.status, 200);
        EXPECT_FALSE(holds(res, demo::DEMO_BAN_TEXT));
        EXPECT_FALSE(holds(res, demo::DEMO_AD_TEXT));
    }
    EXPECT_EQ(listedChapters(get(site, "/big/index.html")), 6);
    EXPECT_EQ(listedChapters(get(site, "/big/index.html")), 6);
    EXPECT_EQ(site.limitedCount(), 0);
}

TEST(DemoMisbehaviour, RateLimitAnswers429WithRetryAfterOnAStillClock) {
    auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
    DemoOptions options;
    options.ratePerSecond = 3;
    options.retryAfterSeconds = 7;
    options.clock = [&now] { return now; };
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    std::vector<long> statuses;
    std::string retryAfter;
    for (int i = 0; i < 5; ++i) {
        const HttpResponse res = get(site, "/utf8/1.html");
        statuses.push_back(res.status);
        if (res.status == 429) {
            retryAfter = header(res, "retry-after");
        } else {
            EXPECT_EQ(header(res, "retry-after"), "");
        }
    }
    EXPECT_EQ(statuses, (std::vector<long>{200, 200, 200, 429, 429}));
    EXPECT_EQ(retryAfter, "7");
    EXPECT_EQ(site.limitedCount(), 2);
    now += std::chrono::seconds(1);  // a new second: the budget is back
    EXPECT_EQ(get(site, "/utf8/1.html").status, 200);
    EXPECT_EQ(site.requestCount(), 6);
}

TEST(DemoMisbehaviour, BanPageEveryNthRequestServedAs200) {
    DemoOptions options;
    options.banEvery = 4;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    std::vector<bool> banned;
    for (int i = 0; i < 8; ++i) {
        const HttpResponse res = get(site, "/utf8/1.html");
        EXPECT_EQ(res.status, 200);
        banned.push_back(holds(res, demo::DEMO_BAN_TEXT));
        EXPECT_NE(holds(res, "第1章"), banned.back());
    }
    EXPECT_EQ(banned, (std::vector<bool>{false, false, false, true, false, false, false, true}));
}

TEST(DemoMisbehaviour, AdPageOnTheFirstVisitOfEveryNthChapter) {
    DemoOptions options;
    options.bigChapters = 6;
    options.adEvery = 3;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    struct Case {
        const char* path;
        bool ad;
    };
    const Case cases[] = {
        {"/big/1.html", false},     {"/big/3.html", true},
        {"/big/3.html", false},  // the retry gets the text
        {"/big/6.html", true},      {"/big/6.html", false},
        {"/utf8/3.html", true},     {"/utf8/3_2.html", false},  // later pages of a chapter are left alone
        {"/big/index.html", false}, {"/gbk/1002/3.html", false},
    };
    for (const auto& c : cases) {
        const HttpResponse res = get(site, c.path);
        EXPECT_EQ(res.status, 200) << c.path;
        EXPECT_EQ(holds(res, demo::DEMO_AD_TEXT), c.ad) << c.path;
    }
}

TEST(DemoMisbehaviour, ContentsGrowOnEachVisitUpToTheWholeBook) {
    DemoOptions options;
    options.bigChapters = 10;
    options.growFrom = 2;
    options.growBy = 3;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    std::vector<int> listed;
    for (int i = 0; i < 5; ++i) {
        const HttpResponse res = get(site, "/big/index.html");
        listed.push_back(listedChapters(res));
        EXPECT_TRUE(holds(res, "</dl>"));
    }
    EXPECT_EQ(listed, (std::vector<int>{2, 5, 8, 10, 10}));
    // Each book's contents count their own visits; the order of chapters stays.
    const HttpResponse first = get(site, "/utf8/index.html");
    EXPECT_EQ(listedChapters(first), 2);
    EXPECT_LT(first.body.find("1.html"), first.body.find("2.html"));
}

TEST(DemoMisbehaviour, DroppedChapterLeavesTheContentsAfterTheFirstVisit) {
    DemoOptions options;
    options.bigChapters = 6;
    options.dropOnRevisit = 3;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    const HttpResponse first = get(site, "/big/index.html");
    EXPECT_EQ(listedChapters(first), 6);
    const HttpResponse later = get(site, "/big/index.html");
    EXPECT_EQ(listedChapters(later), 5);
    EXPECT_EQ(later.body.find("\"3.html\""), std::string::npos);
    EXPECT_NE(later.body.find("\"4.html\""), std::string::npos);
}

// Faults that do not follow the pace: every Nth request a 429 without Retry-After, or an empty page.
TEST(DemoMisbehaviour, RefusalsAndEmptyPagesByRequestCount) {
    DemoOptions options;
    options.bigChapters = 6;
    options.refuseEvery = 3;
    options.emptyEvery = 4;
    DemoSite site(options);
    ASSERT_GT(site.start(), 0);
    for (int n = 1; n <= 12; ++n) {
        const HttpResponse res = get(site, "/big/2.html");
        if (n % 3 == 0) {
            EXPECT_EQ(res.status, 429) << n;
            EXPECT_EQ(header(res, "retry-after"), "") << n;
        } else if (n % 4 == 0) {
            EXPECT_EQ(res.status, 200) << n;
            EXPECT_TRUE(res.body.empty()) << n;
        } else {
            EXPECT_EQ(res.status, 200) << n;
            EXPECT_FALSE(res.body.empty()) << n;
        }
    }
}

}  // namespace
}  // namespace tomewick
