// Illustrations in a chapter's text: which address an <img> stands for, the lines that name them, and
// an image that does not arrive at first, listed and fetched later.

#include "engine/chapter_images.h"

#include <gtest/gtest.h>

#include <atomic>

#include "engine/chapter_capture.h"
#include "engine/html_tree.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace tomewick {
namespace {

namespace fs = std::filesystem;

const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

TEST(ChapterImages, TheAddressAnImageStandsFor) {
    const std::pair<const char*, const char*> cases[] = {
        {"<img src=\"a.png\">", "a.png"},
        {"<img src=\"loading.gif\" data-src=\"real.jpg\">", "real.jpg"},
        {"<img data-original=\"o.jpg\" src=\"x.gif\">", "o.jpg"},
        {"<img srcset=\"small.png 1x, big.png 2x\" src=\"s.png\">", "small.png"},
        {"<img src=\"data:image/png;base64,AAAA\">", ""},
        {"<img>", ""},
    };
    for (const auto& [html, want] : cases) {
        auto doc = HtmlDocument::parseFragment(html);
        const GumboNode* img = nullptr;
        const GumboVector* children = html::childrenOf(doc->root());
        for (unsigned i = 0; i < children->length && !img; ++i) {
            auto* n = static_cast<const GumboNode*>(children->data[i]);
            if (html::hasName(n, "img")) {
                img = n;
            }
        }
        ASSERT_NE(img, nullptr) << html;
        EXPECT_EQ(illustrationAddress(img), want) << html;
    }
}

TEST(ChapterImages, LinesAndNames) {
    EXPECT_EQ(illustrationLine("02-1.png"), "[插图：02-1.png]");
    EXPECT_EQ(illustrationFile("  [插图：02-1.png]  "), "02-1.png");
    EXPECT_EQ(illustrationFile("[插圖：02-1.png]"), "02-1.png");
    EXPECT_EQ(illustrationFile("[插图：]"), std::nullopt);
    EXPECT_EQ(illustrationFile("他说[插图：x]"), std::nullopt);
    EXPECT_EQ(illustrationName("002 第2章 山门.txt", 3, "gif"), "002-3.gif");
}

// The chapter's text keeps its images in place as marker lines, in page order.
TEST(ChapterImages, MarkersStandWhereTheImagesStood) {
    const std::string html =
        "<html><body><div id=\"content\">第一段<br/><img src=\"/i/1.png\"><br/>第二段<br/>"
        "<img data-src=\"2.gif\" src=\"ph.gif\"></div></body></html>";
    std::vector<std::string> urls;
    auto text = pageTextFromDocument(HtmlDocument::parse(html), 3, "div", "id", "content", 0, 0, 0, "", "", 1,
                                     "http://novel.test/book/1.html", &urls);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(urls, (std::vector<std::string>{"http://novel.test/i/1.png", "http://novel.test/book/2.gif"}));
    const std::size_t first = text->find("[插图：#1]");
    const std::size_t second = text->find("[插图：#2]");
    EXPECT_LT(text->find("第一段"), first) << *text;
    EXPECT_LT(first, text->find("第二段")) << *text;
    EXPECT_LT(text->find("第二段"), second) << *text;
}

TEST(ChapterImages, AnImageThatDoesNotArriveIsListedAndFetchedLater) {
    std::atomic<bool> serve{false};
    test::HttpServer server;
    server.server().Get("/i/1.gif", [&](const httplib::Request&, httplib::Response& res) {
        if (!serve) {
            res.status = 404;
            return;
        }
        res.set_content(kGif, "image/gif");
    });
    server.start();
    test::TempDir dir;
    std::vector<MissingImage> missing;
    const std::string text =
        placeIllustrations("一\n" + illustrationMarker(1) + "\n二", {server.url("/i/1.gif")}, dir.path(),
                           "7 第7章 雨.txt", 5, 0, &missing);
    EXPECT_EQ(text, "一\n[插图：7-1.gif]\n二");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(readMissingImages(dir.path()).size(), 1u);
    EXPECT_FALSE(fs::exists(dir.path() / "images" / "7-1.gif"));

    EXPECT_EQ(retryMissingImages(dir.path(), 5, 0).size(), 1u);  // still not there
    serve = true;
    EXPECT_TRUE(retryMissingImages(dir.path(), 5, 0).empty());
    EXPECT_TRUE(fs::is_regular_file(dir.path() / "images" / "7-1.gif"));
    EXPECT_FALSE(fs::exists(dir.path() / "images" / "missing.txt"));
}

}  // namespace
}  // namespace tomewick
