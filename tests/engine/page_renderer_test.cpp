// Pages loaded in headless Chromium (chromium-headless-shell, which the test machines install): the text a
// script writes arrives, the request settings and cookies go with the page, and a missing browser says
// what to install.

#include "engine/page_renderer.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

#include "demo_site/demo_guarded.h"
#include "demo_site/demo_site.h"
#include "engine/chapter_capture.h"
#include "engine/cookie_jar.h"
#include "support/demo_rules.h"

namespace tomewick {
namespace {

class Rendering : public ::testing::Test {
protected:
    void SetUp() override {
        demo::DemoOptions options;
        options.guardedBooks = true;
        site = std::make_unique<demo::DemoSite>(options);
        ASSERT_GT(site->start(), 0);
        for (const auto& b : site->books()) {
            if (b.id == "script") {
                book = b;
            }
        }
    }
    ChapterTexts chapter(const std::string& path) {
        const RuleSet r = test::demoRuleSet(book);
        return getChapterTexts(site->url(path), "UTF-8", r.ContentModel, r.ContentTagName, r.ContentAttrName,
                               r.ContentAttrValue, 0, r.PageModel, 1, r.PageUrl, r.TrimModel, r.DelAhead,
                               r.DelBehind, r.CleanAd1, r.CleanAd2, r.AdRegular, 15, 0);
    }
    static std::string joined(const ChapterTexts& c) {
        std::string out;
        for (const auto& t : c.texts) {
            std::size_t at = 0;
            while (at < t.size()) {
                auto end = t.find('\n', at);
                std::string line = t.substr(at, end == std::string::npos ? std::string::npos : end - at);
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                if (!line.empty()) {
                    out += (out.empty() ? "" : "\n") + line;
                }
                if (end == std::string::npos) {
                    break;
                }
                at = end + 1;
            }
        }
        return out;
    }

    std::unique_ptr<demo::DemoSite> site;
    demo::DemoBook book;
};

TEST_F(Rendering, TheTextAScriptWritesIsThereOnlyWhenRendered) {
    EXPECT_EQ(joined(chapter("/script/2.html")), "");

    FetchContext context;
    context.profile.render = RENDER_CHAPTERS;
    context.renderer = rendererFor(context.profile, 2);
    FetchContextScope scope(&context);
    EXPECT_EQ(joined(chapter("/script/2.html")), site->chapterText("script", 1));
    // The contents page is still fetched: only chapters are rendered.
    {
        PageKindScope kind(PageKind::Contents);
        auto res = getHtmlRequests(site->url(book.tocPath), 5, 0);
        ASSERT_TRUE(res.has_value());
        EXPECT_EQ(res->body.find("<!DOCTYPE html>\n<html><head>"), std::string::npos);
    }
    const pid_t browser = context.renderer->browserPid();
    ASSERT_GT(browser, 0);
    context.renderer->close();
    EXPECT_NE(::kill(browser, 0), 0);  // reaped and gone
}

TEST_F(Rendering, TheBrowserAsksWithTheRefererAndTheCookies) {
    FetchContext context;
    context.profile.render = RENDER_CHAPTERS;
    context.profile.referer = std::string(STR_REFERER_CONTENTS);
    context.contentsUrl = site->url("/guard/index.html");
    context.cookies = std::make_shared<CookieJar>(std::vector<Cookie>{
        {"127.0.0.1", false, "/", false, 0, demo::STR_DEMO_COOKIE_NAME, demo::STR_DEMO_COOKIE_VALUE, false}});
    context.renderer = rendererFor(context.profile, 1);
    FetchContextScope scope(&context);
    PageKindScope kind(PageKind::Chapter);
    for (const char* path : {"/guard/2.html", "/guard/3.html"}) {
        auto res = getHtmlRequests(site->url(path), 10, 0);
        ASSERT_TRUE(res.has_value()) << path;
        EXPECT_EQ(res->status, 200) << path;
    }
    // Another task's browser, without the cookie: the site refuses, and the status says so. (A task's
    // browser keeps what it was given for the rest of the task.)
    FetchContext other = context;
    other.cookies = std::make_shared<CookieJar>();
    other.renderer = rendererFor(other.profile, 1);
    FetchContextScope otherScope(&other);
    auto refused = getHtmlRequests(site->url("/guard/3.html"), 10, 0);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->status, 403);
}

// Killed as a crash kills it, and waited for until it is a zombie its renderer has to reap.
void killBrowser(pid_t pid) {
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT), 0);
}

// No process of that id any more: reaped, not a zombie.
bool reaped(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

TEST_F(Rendering, ABrowserThatDiesIsReplacedForTheNextPage) {
    FetchContext context;
    context.profile.render = RENDER_CHAPTERS;
    context.renderer = rendererFor(context.profile, 2);
    FetchContextScope scope(&context);
    EXPECT_EQ(joined(chapter("/script/1.html")), site->chapterText("script", 0));
    const pid_t first = context.renderer->browserPid();
    killBrowser(first);

    // No retry asked for: the page itself goes to a new browser.
    EXPECT_EQ(joined(chapter("/script/2.html")), site->chapterText("script", 1));
    const pid_t second = context.renderer->browserPid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(reaped(first));
    EXPECT_EQ(context.renderer->browserStarts(), 2);
    context.renderer->close();
    EXPECT_TRUE(reaped(second));
}

TEST_F(Rendering, ABrowserThatKeepsDyingLeavesTheRestUnrendered) {
    FetchContext context;
    context.profile.render = RENDER_CHAPTERS;
    context.renderer = rendererFor(context.profile, 1);
    FetchContextScope scope(&context);
    std::vector<pid_t> browsers;
    for (int i = 0; i < INT_BROWSER_DEATHS; ++i) {
        EXPECT_EQ(joined(chapter("/script/" + std::to_string(i + 1) + ".html")),
                  site->chapterText("script", i));
        browsers.push_back(context.renderer->browserPid());
        killBrowser(browsers.back());
    }
    const int requests = site->requestCount();
    for (const char* path : {"/script/5.html", "/script/6.html"}) {
        const ChapterTexts left = chapter(path);
        EXPECT_EQ(joined(left), "");
        EXPECT_EQ(left.error, browserGaveUpText()) << path;
    }
    EXPECT_EQ(site->requestCount(), requests);
    EXPECT_EQ(context.renderer->browserStarts(), INT_BROWSER_DEATHS);
    EXPECT_EQ(context.renderer->browserPid(), 0);
    for (pid_t pid : browsers) {
        EXPECT_TRUE(reaped(pid)) << pid;
    }
}

TEST_F(Rendering, AMissingBrowserSaysWhatToInstall) {
    RenderOptions options;
    options.browser = "/nonexistent/chromium-headless-shell";
    options.profile.render = RENDER_BOTH;
    FetchContext context;
    context.profile = options.profile;
    context.renderer = std::make_shared<PageRenderer>(options);
    FetchContextScope scope(&context);
    PageKindScope kind(PageKind::Chapter);
    std::string refusal;
    FetchLimits limits;
    limits.refusal = &refusal;
    EXPECT_FALSE(getHtmlRequests(site->url("/script/1.html"), 5, 3, limits).has_value());
    EXPECT_NE(refusal.find("chromium-headless-shell"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("apt install"), std::string::npos) << refusal;
    EXPECT_EQ(site->requestCount(), 0);
}

}  // namespace
}  // namespace tomewick
