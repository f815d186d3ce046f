// Pages loaded in headless Chromium (chromium-headless-shell, which the test machines install): the text a
// script writes arrives, the request settings and cookies go with the page, and a missing browser says
// what to install.

#include "engine/page_renderer.h"

#include <gtest/gtest.h>

#include <signal.h>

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
