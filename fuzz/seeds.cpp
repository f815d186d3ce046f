// Writes the starting corpus of every fuzz target: the demo site's pages read by its README rules,
// the pages in a real-pages folder read by rules that fit them, and the address, numeral and
// pattern forms the tests know. Real pages are read where they lie and never kept in the repository.
//   tomewick-fuzz-seeds OUT_DIR [REAL_PAGES_DIR]

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "demo_site/demo_books.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/encoding.h"
#include "engine/tag_select.h"
#include "fuzz_input.h"

namespace fs = std::filesystem;
using namespace tomewick;
using tomewick::fuzz::packInput;

namespace {

constexpr std::string_view kDemoAddress = "http://127.0.0.1:8808";
constexpr std::string_view kAd1 = "^.*(本章未完|www\\.demo-novel\\.test).*\\n?";
constexpr std::string_view kAd2 = "^.*ad_show\\(.*\\n?";
// Pages past this are cut: the fuzzer mutates small inputs far faster, and the start of a page holds
// every kind of markup the rest repeats.
constexpr std::size_t kPageBytes = 16 * 1024;

class SeedWriter {
public:
    explicit SeedWriter(fs::path root) : m_root(std::move(root)) {}

    void add(const std::string& target, const std::string& input) {
        const fs::path folder = m_root / target;
        fs::create_directories(folder);
        std::ostringstream name;
        name << "seed-" << std::hex << std::hash<std::string>{}(input);
        std::ofstream(folder / name.str(), std::ios::binary) << input;
        ++m_count;
    }
    int count() const { return m_count; }

private:
    fs::path m_root;
    int m_count = 0;
};

struct PageRule {
    int model;
    std::string name, attrs, value;
    int regular;
};

void addPage(SeedWriter& out, const std::string& page, const std::string& url, const PageRule& rule,
             const std::string& ad1 = std::string(kAd1), const std::string& ad2 = std::string(kAd2)) {
    const std::string cut = page.substr(0, kPageBytes);
    out.add("tags", packInput({static_cast<std::uint8_t>(rule.model), static_cast<std::uint8_t>(rule.regular),
                               3, 0, 0, 40, 0},
                              {rule.name, rule.attrs, rule.value, url, ad1, ad2, cut}));
}

// The names and raw addresses a contents rule finds, for the numeral and address seeds.
void addLinksOf(SeedWriter& out, const std::string& page, const std::string& url, const PageRule& rule) {
    auto parts =
        selectTags(HtmlDocument::parse(page), rule.model, rule.name, rule.attrs, rule.value, rule.regular);
    if (!parts) {
        return;
    }
    for (std::size_t i = 0; i < parts->size() && i < 12; ++i) {
        const HtmlNode& part = (*parts)[i];
        out.add("numerals", packInput({1, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(i), 0, 120, 1, 1, 1},
                                      {part.text(), "第1章", "0"}));
        std::string href = part.attribute("href").value_or(getDownSubtagContent(part));
        out.add("urls", packInput({2, 0, 3, 1, static_cast<std::uint8_t>(i)}, {url, "_2", href, "1002"}));
    }
}

void addDemoSite(SeedWriter& out) {
    const demo::DemoContent content = demo::buildDemoContent(0);
    for (const demo::DemoBook& book : content.books) {
        PageRule toc, chapter;
        std::string chapterPart;
        if (book.id == "gbk") {
            toc = {3, "li", "class", "chapter", 0};
            chapter = {2, "", "class", "showtxt", 0};
        } else if (book.id == "seq") {
            toc = {4, "", "", "\\d+_1\\.html", 1};
            chapter = {3, "div", "id", "chaptercontent", 0};
        } else {
            toc = {0, "dd", "", "", 0};
            chapter = {3, "div", "id", "content", 0};
            chapterPart = "_2";
        }
        const std::string prefix = "/" + book.id + "/";
        int chapters = 0;
        for (const auto& [path, page] : content.pages) {
            if (!path.starts_with(prefix)) {
                continue;
            }
            const std::string url = std::string(kDemoAddress) + path;
            const std::string html = decodeLenient(page.body, book.code);
            if (path == book.tocPath) {
                addPage(out, html, url, toc);
                addLinksOf(out, html, url, toc);
                out.add("urls", packInput({3, 0, 0, 1, 1}, {url, "_2", "../c/2_1.html", "1002"}));
                out.add("urls", packInput({4, 1, 3, 0, 7}, {url, "", "/gbk/1002_3.html", "0999"}));
            } else if (chapters++ < 6) {
                addPage(out, html, url, chapter);
                out.add("urls", packInput({3, 0, 3, 1, 2}, {url, chapterPart, "1_3.html", "9"}));
            }
        }
    }
}

// Rules that read the saved pages (their README says where the links and the text stand).
void addRealPages(SeedWriter& out, const fs::path& folder) {
    struct Saved {
        std::string file, url;
        PageRule rule;
    };
    const std::vector<Saved> saved = {
        {"biquge-info/toc.html", "http://127.0.0.1/10_10218/", {0, "dd", "", "", 0}},
        {"biquge-info/chapter.html",
         "http://127.0.0.1/10_10218/5001527.html",
         {3, "div", "id", "content", 0}},
        {"biquge-info/challenge.html", "http://127.0.0.1/10_10218/", {0, "script", "", "", 0}},
        {"xbiquge/toc.html", "https://127.0.0.1/book/1/", {0, "dd", "", "", 0}},
        {"xbiquge/toc-short.html", "https://127.0.0.1/book/1/", {3, "div", "id", "list", 0}},
        {"xbiquge/chapter.html", "https://127.0.0.1/book/1/1.html", {3, "div", "id", "content", 0}},
        {"hjwzw/toc.html", "http://127.0.0.1:8080/Book/Chapter/1", {4, "", "", "Book/Read", 1}},
        {"hjwzw/chapter.html", "http://127.0.0.1:8080/Book/Read/1,1", {0, "p", "", "", 0}},
    };
    for (const Saved& page : saved) {
        std::ifstream in(folder / page.file, std::ios::binary);
        if (!in) {
            continue;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const std::string html = decodeLenient(bytes.str(), "UTF-8");
        addPage(out, html, page.url, page.rule, "^.*(最快更新|本章未完).*$", "");
        addLinksOf(out, html, page.url, page.rule);
        // A chapter's text as a subject for the advertisement patterns.
        const std::string text = html.substr(0, 8 * 1024);
        out.add("regex", packInput({2, 0}, {"^.*(最快更新|本章未完).*$", "", text}));
    }
}

void addForms(SeedWriter& out) {
    const std::vector<std::array<std::string, 4>> addresses = {
        {"http://127.0.0.1:8808/gbk/1002.html", "_2", "1002_2.html", "1002"},
        {"127.0.0.1:8808/toc/", "_2?u=http://x", "//127.0.0.1/x", "99"},
        {"/b1799/", "1_1", " \thttp://127.0.0.1/a\n.html ", "0"},
        {"https://127.0.0.1/book/12/index_3.html", "_p2", "./../c/./1.html?x#y", "0009"},
        {"HTTP://127.0.0.1/a/b/c.php", "-2", "a.b.c/d", ""},
        {"http:/127.0.0.1^x/1.htm", "_2.html", "..", "18446744073709551615"},
    };
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const auto& [url, part, link, digits] = addresses[i];
        out.add("urls",
                packInput({static_cast<std::uint8_t>(i + 2), static_cast<std::uint8_t>(i % 2), 4, 1, 9},
                          {url, part, link, digits}));
    }

    const std::vector<std::string> titles = {
        "第一百零五章 开始", "第 12 章",   "第１２卷 风起", "第十二话", "二〇二二",
        "一亿二千万",        "壹佰贰拾叁", "千万",          "一百一",   "第12章 第三回"};
    const std::vector<std::string> patterns = {"第1章", "第一章", "壹.", "1 一 壹", ""};
    for (std::size_t i = 0; i < titles.size(); ++i) {
        out.add("numerals", packInput({static_cast<std::uint8_t>(i % 8), 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc,
                                       0xde, 0, static_cast<std::uint8_t>(i * 25),
                                       static_cast<std::uint8_t>(i % 3), 1, static_cast<std::uint8_t>(i % 2)},
                                      {titles[i], patterns[i % patterns.size()], i % 2 ? " " : "0"}));
    }

    const std::vector<std::array<std::string, 3>> patterns2 = {
        {std::string(kAd1), "", "第一章\n本章未完，请点击下一页继续阅读\n正文"},
        {std::string(kAd2), "", "ad_show('x');\n正文"},
        {"\\d+_1\\.html", "", "../c/12_1.html"},
        {std::string(STR_REGULAR_CHAPTER_TITLE), "", "第 12 章 开始"},
        {"\\u3000+|\\U0001F600", "-", "\u3000\u3000正文😀"},
        {"(a+)+$", "", std::string(40, 'a') + "!"},
        {"x{,3}y\\Z", "z", "xxxy"},
        {"[^]]+[]a]", "", "b]a"},
        {"(?i)^\\s*$\\n", "", "A\n  \nB"},
    };
    for (std::size_t i = 0; i < patterns2.size(); ++i) {
        out.add("regex", packInput({static_cast<std::uint8_t>(i % 8), static_cast<std::uint8_t>(i)},
                                   {patterns2[i][0], patterns2[i][1], patterns2[i][2]}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tomewick-fuzz-seeds OUT_DIR [REAL_PAGES_DIR]\n";
        return 2;
    }
    SeedWriter out(argv[1]);
    addDemoSite(out);
    addForms(out);
    if (argc > 2 && fs::is_directory(argv[2])) {
        addRealPages(out, argv[2]);
    } else {
        std::cerr << "no real pages folder: seeds from the demo site only\n";
    }
    std::cout << out.count() << " seeds written to " << argv[1] << "\n";
    return 0;
}
