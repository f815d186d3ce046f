#include "demo_books.h"

#include <array>
#include <string_view>

#include "demo_guarded.h"
#include "engine/encoding.h"

namespace tomewick::demo {
namespace {

using namespace std::string_view_literals;

constexpr std::array kPhrases = {
    "山风吹过林间，树叶沙沙作响。"sv,
    "他抬头望向远方，心中默默盘算着下一步。"sv,
    "城门外的集市早已热闹起来，叫卖声此起彼伏。"sv,
    "她轻轻合上书卷，窗外的月色正好。"sv,
    "老人笑而不语，只是把茶杯推到他的面前。"sv,
    "远处传来钟声，一声接着一声，悠长而沉稳。"sv,
    "少年握紧手中的木剑，眼中闪过一丝坚定。"sv,
    "夜色渐深，客栈里只剩下一盏昏黄的油灯。"sv,
};

constexpr std::array kTitleWords = {"出发"sv, "山门"sv, "夜雨"sv, "旧友"sv, "迷雾"sv, "归来"sv, "风起"sv,
                                    "对弈"sv, "远行"sv, "灯火"sv, "长街"sv, "落雪"sv, "孤舟"sv, "故人"sv};

constexpr std::string_view kSiteLine = "演示小说网 www.demo-novel.test 最快更新，无弹窗！";
constexpr std::string_view kGbkSiteLine = "请记住本书首发域名：www.demo-novel.test。";
constexpr std::string_view kGoOn = "本章未完，请点击下一页继续阅读";
constexpr std::string_view kNbspIndent = "&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr std::string_view kWideIndent = "\u3000\u3000";

std::string num(int n) {
    return std::to_string(n);
}

std::string chineseNumber(int n) {
    static constexpr std::array digits = {"零"sv, "一"sv, "二"sv, "三"sv, "四"sv,
                                          "五"sv, "六"sv, "七"sv, "八"sv, "九"sv};
    if (n < 10) {
        return std::string(digits[n]);
    }
    std::string out = n >= 20 ? std::string(digits[n / 10]) : std::string();
    out += "十";
    if (n % 10) {
        out += digits[n % 10];
    }
    return out;
}

std::string titleWord(int i) {
    return std::string(kTitleWords[(i - 1) % kTitleWords.size()]);
}

// A paragraph unique to its book, chapter, page and place.
std::string paragraph(int salt, int chapter, int page, int k) {
    return std::string(kPhrases[(salt + chapter * 7 + page * 5 + k) % kPhrases.size()]) + "（" +
           num(chapter) + "-" + num(page) + "-" + num(k) + "）";
}

std::string head(std::string_view charset, std::string_view title) {
    return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"" + std::string(charset) + "\">\n<title>" +
           std::string(title) + "_演示小说网</title>\n</head>\n<body>\n" +
           "<div class=\"header\"><a href=\"/\">演示小说网</a> <a href=\"/\">书架</a></div>\n";
}

std::string foot() {
    return "<div class=\"footer\">本站所有小说均由网友上传，仅供演示。</div>\n</body>\n</html>\n";
}

void addUtf8Page(DemoContent& c, const std::string& path, std::string html) {
    c.pages[path] = DemoPage{200, "text/html; charset=utf-8", std::move(html), {}};
}

void addGbkPage(DemoContent& c, const std::string& path, const std::string& html) {
    // Every text of the GBK book is chosen to be encodable.
    c.pages[path] = DemoPage{200, "text/html", encodeText(html, "GBK").valueOr(html), {}};
}

// Every book's text rules follow its own: leading blanks and blank lines trimmed, the site's
// advertising lines and the script inside the text element cleared.
std::vector<DemoRule> withTextRules(std::vector<DemoRule> own) {
    own.insert(own.end(), {{"TrimModel", "3"},
                           {"DelAhead", "0"},
                           {"DelBehind", "0"},
                           {"CleanAd1", "^.*(本章未完|www\\.demo-novel\\.test).*\\n?"},
                           {"CleanAd2", "^.*ad_show\\(.*\\n?"},
                           {"AdRegular", "1"}});
    return own;
}

// Links in <dd>, the book name in <h1> (found when <h2> is not there), text in div#content.
std::vector<DemoRule> ddBookRules(int pages) {
    return withTextRules({{"DirModel", "0"},
                          {"DirTagName", "dd"},
                          {"DirAttrName", ""},
                          {"DirAttrValue", ""},
                          {"DirRegular", "0"},
                          {"BookNameTag", "h2"},
                          {"BookNameAttr", ""},
                          {"BookNameValue", ""},
                          {"DirPage", "1"},
                          {"DirPageModel", "0"},
                          {"DirPageUrl", "_2"},
                          {"ContentModel", "3"},
                          {"ContentTagName", "div"},
                          {"ContentAttrName", "id"},
                          {"ContentAttrValue", "content"},
                          {"ContentPage", num(pages)},
                          {"PageModel", "0"},
                          {"PageUrl", "_2"}});
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) {
        if (!out.empty()) {
            out += '\n';
        }
        out += line;
    }
    return out;
}

// Table of contents as <dl><dd><a>, chapters at <i>.html (+ "_2", "_3" … for later pages) with
// &nbsp; indents, <br/> breaks, a script and advertising lines inside the text element.
void addDdBook(DemoContent& c, const std::string& id, const std::string& name, int chapters, int pages,
               int paragraphs, int salt) {
    DemoBook book{id, name, "UTF-8", {}, "/" + id + "/index.html", ddBookRules(pages)};
    std::string toc = head("utf-8", name) + "<div id=\"info\">\n<h1>  " + name +
                      "  </h1>\n<p>作者：林远</p>\n</div>\n<div id=\"list\">\n<dl>\n<dt>《" + name +
                      "》正文</dt>\n";
    std::vector<std::string> texts;
    for (int i = 1; i <= chapters; ++i) {
        const std::string title = "第" + num(i) + "章 " + titleWord(i);
        book.chapterTitles.push_back(title);
        // One title written over two lines, as some sites do; the reader joins it.
        const std::string written = i == 3 ? "第" + num(i) + "章\n " + titleWord(i) : title;
        toc += "<dd><a href=\"" + num(i) + ".html\">" + written + "</a></dd>\n";

        std::vector<std::string> lines;
        for (int p = 1; p <= pages; ++p) {
            std::string html = head("utf-8", title) + "<div class=\"chapter-title\"><h1>" + title;
            if (pages > 1) {
                html += "（" + num(p) + "/" + num(pages) + "）";
            }
            html += "</h1></div>\n<div id=\"content\"><script>ad_show(\"content\");</script>\n";
            html += std::string(kNbspIndent) + std::string(kSiteLine) + "<br/><br/>\n";
            for (int k = 1; k <= paragraphs; ++k) {
                const std::string text = paragraph(salt, i, p, k);
                lines.push_back(text);
                html += std::string(kNbspIndent) + text + "<br/><br/>\n";
            }
            if (p < pages) {
                html += std::string(kNbspIndent) + std::string(kGoOn) + "<br/>\n";
            }
            html += "</div>\n<div class=\"page-links\">";
            if (p < pages) {
                html += "<a href=\"" + num(i) + "_" + num(p + 1) + ".html\">下一页</a>";
            }
            html += "<a href=\"index.html\">目录</a></div>\n" + foot();
            const std::string path = "/" + id + "/" + num(i) + (p == 1 ? "" : "_" + num(p)) + ".html";
            addUtf8Page(c, path, std::move(html));
        }
        texts.push_back(joinLines(lines));
    }
    toc += "</dl>\n</div>\n" + foot();
    addUtf8Page(c, book.tocPath, std::move(toc));
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

// GBK bytes declared by <meta charset=gbk>; a table of contents over three pages
// /gbk/1002.html, /gbk/1002_2.html, /gbk/1002_3.html (later ones answer 404);
// chapters at /gbk/1002/<i>.html with ideographic-space indents.
void addGbkBook(DemoContent& c) {
    const std::string id = "gbk";
    const std::string name = "剑影江湖";
    constexpr int kChapters = 13;
    constexpr int kPerPage = 5;
    // The contents' page count found automatically (3 would do as well).
    DemoBook book{id,
                  name,
                  "GBK",
                  {},
                  "/gbk/1002.html",
                  withTextRules({{"DirModel", "3"},
                                 {"DirTagName", "li"},
                                 {"DirAttrName", "class"},
                                 {"DirAttrValue", "chapter"},
                                 {"DirRegular", "0"},
                                 {"BookNameTag", "div"},
                                 {"BookNameAttr", "class"},
                                 {"BookNameValue", "bookname"},
                                 {"DirPage", "0"},
                                 {"DirPageModel", "0"},
                                 {"DirPageUrl", "_2"},
                                 {"ContentModel", "2"},
                                 {"ContentTagName", ""},
                                 {"ContentAttrName", "class"},
                                 {"ContentAttrValue", "showtxt"},
                                 {"ContentPage", "1"},
                                 {"PageModel", "0"},
                                 {"PageUrl", "_2"}})};
    std::vector<std::string> texts;
    const int tocPages = (kChapters + kPerPage - 1) / kPerPage;
    for (int page = 1; page <= tocPages; ++page) {
        std::string toc = head("gbk", name) + "<div class=\"bookname\">" + name +
                          "</div>\n<p class=\"author\">作者：白石</p>\n<ul class=\"chapters\">\n";
        for (int i = (page - 1) * kPerPage + 1; i <= std::min(kChapters, page * kPerPage); ++i) {
            const std::string title = "第" + chineseNumber(i) + "章 " + titleWord(i + 1);
            book.chapterTitles.push_back(title);
            toc += "<li class=\"chapter\"><a href=\"/gbk/1002/" + num(i) + ".html\">" + title + "</a></li>\n";

            std::vector<std::string> lines;
            std::string html = head("gbk", title) + "<div class=\"content\"><h1>" + title +
                               "</h1>\n<div id=\"content\" class=\"showtxt box\">";
            for (int k = 1; k <= 5; ++k) {
                const std::string text = paragraph(3, i, 1, k);
                lines.push_back(text);
                html += std::string(kWideIndent) + text + "<br />\n";
            }
            html += "<script>ad_show(\"gbk\");</script>" + std::string(kWideIndent) +
                    std::string(kGbkSiteLine) + "<br />\n</div></div>\n" + foot();
            addGbkPage(c, "/gbk/1002/" + num(i) + ".html", html);
            texts.push_back(joinLines(lines));
        }
        toc += "</ul>\n<div class=\"pager\">";
        for (int q = 1; q <= tocPages; ++q) {
            toc += "<a href=\"/gbk/1002" + (q == 1 ? std::string() : "_" + num(q)) + ".html\">第" + num(q) +
                   "页</a>";
        }
        toc += "</div>\n" + foot();
        addGbkPage(c, page == 1 ? book.tocPath : "/gbk/1002_" + num(page) + ".html", toc);
    }
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

// Pages numbered in sequence: table of contents /seq/list/1.html, /seq/list/2.html, where pages
// 3 to 5 answer page 1 again (as some sites do past the end); chapters /seq/c/<i>_1.html, <i>_2.html
// in <p> paragraphs, linked as "../c/<i>_1.html".
void addSequenceBook(DemoContent& c) {
    const std::string id = "seq";
    const std::string name = "雾城旧事";
    constexpr int kChapters = 6;
    constexpr int kPerPage = 3;
    constexpr int kPages = 2;
    // Contents pages and chapter pages both numbered in sequence, so no link part is needed.
    DemoBook book{id,
                  name,
                  "UTF-8",
                  {},
                  "/seq/list/1.html",
                  withTextRules({{"DirModel", "4"},
                                 {"DirTagName", ""},
                                 {"DirAttrName", ""},
                                 {"DirAttrValue", "\\d+_1\\.html"},
                                 {"DirRegular", "1"},
                                 {"BookNameTag", "h2"},
                                 {"BookNameAttr", ""},
                                 {"BookNameValue", ""},
                                 {"DirPage", "0"},
                                 {"DirPageModel", "1"},
                                 {"DirPageUrl", ""},
                                 {"ContentModel", "3"},
                                 {"ContentTagName", "div"},
                                 {"ContentAttrName", "id"},
                                 {"ContentAttrValue", "chaptercontent"},
                                 {"ContentPage", "2"},
                                 {"PageModel", "1"},
                                 {"PageUrl", ""}})};
    std::vector<std::string> texts;
    std::string firstToc;
    for (int page = 1; page <= kChapters / kPerPage; ++page) {
        std::string toc = head("utf-8", name) + "<h2>  " + name + " </h2>\n<div class=\"catalog\">\n";
        for (int i = (page - 1) * kPerPage + 1; i <= page * kPerPage; ++i) {
            const std::string title = "第" + num(i) + "章 " + titleWord(i + 4);
            book.chapterTitles.push_back(title);
            toc += "<a href=\"../c/" + num(i) + "_1.html\">" + title + "</a>\n";

            std::vector<std::string> lines;
            for (int p = 1; p <= kPages; ++p) {
                std::string html = head("utf-8", title) + "<h1 class=\"title\">" + title +
                                   "</h1>\n<div id=\"chaptercontent\">\n";
                for (int k = 1; k <= 4; ++k) {
                    const std::string text = paragraph(5, i, p, k);
                    lines.push_back(text);
                    html += "<p>" + std::string(kWideIndent) + text + "</p>\n";
                }
                if (p < kPages) {
                    html += "<p>" + std::string(kGoOn) + "</p>\n";
                }
                html += "</div>\n" + foot();
                addUtf8Page(c, "/seq/c/" + num(i) + "_" + num(p) + ".html", std::move(html));
            }
            texts.push_back(joinLines(lines));
        }
        toc += "</div>\n<div class=\"pager\"><a href=\"1.html\">首页</a><a href=\"2.html\">末页</a></div>\n" +
               foot();
        if (page == 1) {
            firstToc = toc;
        }
        addUtf8Page(c, "/seq/list/" + num(page) + ".html", std::move(toc));
    }
    for (int page = kChapters / kPerPage + 1; page <= 5; ++page) {
        addUtf8Page(c, "/seq/list/" + num(page) + ".html", firstToc);
    }
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

// The contents page says whether the book goes on, as sites do in their metadata.
void markStatus(DemoContent& c, const std::string& id, const std::string& status) {
    for (DemoBook& book : c.books) {
        if (book.id != id) {
            continue;
        }
        book.status = status;
        // Pages that repeat the first contents page (past the end) repeat its status too.
        const std::string first = c.pages[book.tocPath].body;
        for (auto& [path, page] : c.pages) {
            const std::size_t at = page.body == first ? page.body.find("</head>") : std::string::npos;
            if (at != std::string::npos) {
                page.body.insert(at, "<meta property=\"og:novel:status\" content=\"" + status + "\">\n");
            }
        }
    }
}

// Two tiny images, valid for any reader: a PNG cover and a GIF illustration.
constexpr unsigned char kPngBytes[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00,
    0x00, 0x00, 0x0a, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01,
    0x0d, 0x0a, 0x2d, 0xb4, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
constexpr unsigned char kGifBytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                       0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                       0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                       0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

std::string bytesOf(const unsigned char* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The book page of a site with og:novel meta tags and a cover image; its chapters hold
// illustrations: a plain <img>, a lazy one (data-src over a placeholder) and one by srcset.
// /pic/notags.html is the same contents page without the meta tags.
void addPicBook(DemoContent& c) {
    const std::string id = "pic";
    const std::string name = "画中游记";
    constexpr int kChapters = 4;
    DemoBook book{id, name, "UTF-8", {}, "/pic/index.html", ddBookRules(1)};
    const std::string meta =
        "<meta property=\"og:type\" content=\"novel\">\n<meta property=\"og:novel:book_name\" content=\"" +
        name +
        "\">\n<meta property=\"og:novel:author\" content=\"苏墨\">\n<meta property=\"og:novel:category\" "
        "content=\"游记\">\n<meta property=\"og:description\" "
        "content=\"一位画师走遍山河，&amp;把见闻画进书里。"
        "\">\n<meta property=\"og:image\" content=\"/pic/cover.png\">\n";
    std::string body = "<div id=\"info\">\n<div id=\"fmimg\"><img src=\"/pic/cover.png\" alt=\"" + name +
                       "\"></div>\n<h1>" + name +
                       "</h1>\n<p>作者：苏墨</p>\n<div id=\"intro\">一位画师走遍山河，" +
                       "把见闻画进书里。</div>\n</div>\n<div id=\"list\">\n<dl>\n";
    std::vector<std::string> texts;
    for (int i = 1; i <= kChapters; ++i) {
        const std::string title = "第" + num(i) + "章 " + titleWord(i);
        book.chapterTitles.push_back(title);
        body += "<dd><a href=\"" + num(i) + ".html\">" + title + "</a></dd>\n";
        std::vector<std::string> lines;
        std::string html = head("utf-8", title) + "<h1>" + title + "</h1>\n<div id=\"content\">\n";
        for (int k = 1; k <= 3; ++k) {
            const std::string text = paragraph(2, i, 1, k);
            lines.push_back(text);
            html += std::string(kNbspIndent) + text + "<br/><br/>\n";
            if (k == 1 && i == 2) {
                html += "<img src=\"img/2-1.png\" alt=\"插图\"><br/>\n";
            }
            if (k == 2 && i == 2) {
                html += "<img src=\"/pic/loading.gif\" data-src=\"/pic/img/2-2.gif\" class=\"lazy\"><br/>\n";
            }
            if (k == 1 && i == 3) {
                html += "<img srcset=\"img/3-1.png 1x, img/3-1.png 2x\"><br/>\n";
            }
        }
        html += "</div>\n" + foot();
        addUtf8Page(c, "/" + id + "/" + num(i) + ".html", std::move(html));
        texts.push_back(joinLines(lines));
    }
    body += "</dl>\n</div>\n" + foot();
    std::string page = head("utf-8", name);
    addUtf8Page(c, "/pic/notags.html", page + body);
    page.insert(page.find("<title>"), meta);
    addUtf8Page(c, book.tocPath, page + body);
    for (const char* path : {"/pic/cover.png", "/pic/img/2-1.png", "/pic/img/3-1.png"}) {
        c.pages[path] = DemoPage{200, "image/png", bytesOf(kPngBytes, sizeof kPngBytes), {}};
    }
    for (const char* path : {"/pic/img/2-2.gif", "/pic/loading.gif"}) {
        c.pages[path] = DemoPage{200, "image/gif", bytesOf(kGifBytes, sizeof kGifBytes), {}};
    }
    c.texts[id] = std::move(texts);
    c.books.push_back(std::move(book));
}

void addHomePage(DemoContent& c) {
    std::string html = head("utf-8", "首页") + "<ul class=\"books\">\n";
    for (const auto& book : c.books) {
        html += "<li><a href=\"" + book.tocPath + "\">" + book.name + "</a>（" + book.code + "，" +
                num(static_cast<int>(book.chapterTitles.size())) + "章）</li>\n";
    }
    html += "</ul>\n" + foot();
    addUtf8Page(c, "/", std::move(html));
}

}  // namespace

DemoContent buildDemoContent(int bigChapters, bool guardedBooks) {
    DemoContent c;
    addDdBook(c, "utf8", "星河旅人", 6, 3, 4, 0);
    addGbkBook(c);
    addSequenceBook(c);
    addPicBook(c);
    if (bigChapters > 0) {
        addDdBook(c, "big", "长夜行", bigChapters, 1, 8, 1);
    }
    markStatus(c, "utf8", "连载中");
    markStatus(c, "seq", "已完结");
    if (guardedBooks) {
        addGuardedBooks(c);
    }
    addHomePage(c);
    return c;
}

std::string demoHead(std::string_view charset, std::string_view title) {
    return head(charset, title);
}

std::string demoFoot() {
    return foot();
}

std::vector<DemoRule> demoDdBookRules(int pages) {
    return ddBookRules(pages);
}

std::string demoParagraph(int salt, int chapter, int page, int k) {
    return paragraph(salt, chapter, page, k);
}

DemoPage notFoundPage() {
    return DemoPage{404,
                    "text/html",
                    "<!DOCTYPE html>\n<html><head><title>404 Not Found</title></head>\n"
                    "<body><h1>404 Not Found</h1><p>The page does not exist.</p><a href=\"/\">Home</a></body>"
                    "</html>\n",
                    {}};
}

}  // namespace tomewick::demo
