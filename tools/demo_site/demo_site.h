#pragma once

// A small novel site on 127.0.0.1 for tests, benchmarks and trying the program by hand.
// Each book carries the rules that read it; tests and benchmarks take them from there.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tomewick::demo {

// How the <dl> books ("utf8", "big") look: as their rules read them, or redesigned in one way (a site
// that changed its layout under a preset).
enum class DemoLayout {
    Original,
    NoChapterList,  // the contents list their chapters in <li> instead of <dd>
    NoBookName,     // the contents show the book name in a <div class="bookname"> instead of <h1>
    NoChapterText,  // the chapter pages hold their text in div#chaptertext instead of div#content
    ShortChapters,  // the chapter pages hold one short notice instead of their text
};
inline constexpr const char* DEMO_SHORT_CHAPTER_TEXT = "本章内容正在审核中，请稍后再来阅读。";

struct DemoOptions {
    int latencyMs = 0;            // each request sleeps this long
    int failEvery = 0;            // every Nth request answers 500 (0 = never)
    int bigChapters = 0;          // size of the generated big book (0 = no big book)
    int keepAliveRequests = 100;  // replies over one connection before it is closed (1: every reply)
    // Compress when the client accepts it (costs the site more than the program spends on a page).
    bool compress = false;

    // Misbehaving like a real site; each is off at 0.
    int ratePerSecond = 0;      // requests past this many in one second answer 429 with Retry-After
    int retryAfterSeconds = 1;  // the Retry-After of those 429s
    int banEvery = 0;           // every Nth request answers 200 with a "访问太频繁" page
    int refuseEvery = 0;        // every Nth request answers 429 without Retry-After, whatever the pace
    int emptyEvery = 0;         // every Nth request answers 200 with an empty page
    int adEvery = 0;            // chapter N, 2N, … of the <dl> books answer an ad page on their first visit
    int growFrom = 0;           // the <dl> books' contents list this many chapters on the first visit…
    int growBy = 0;             // …and this many more on each later visit (growFrom 0: start at growBy)
    int dropOnRevisit = 0;      // the <dl> books' contents leave out chapter N after the first visit
    // From their Nth visit on (1: every visit) the <dl> books' contents list another book, DEMO_OTHER_BOOK
    // with its own chapters at /other/<i>.html (the address of a book whose site now serves another).
    int anotherBookFrom = 0;
    DemoLayout layout = DemoLayout::Original;  // also changed while the site runs by setLayout
    // The "guard" and "script" books (a chapter for logged-in readers, one only from the contents page,
    // text written by a script), which a plain request cannot read whole.
    bool guardedBooks = false;
    // The clock of the rate limit; empty for the steady clock. Tests hand a still one.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// One rule key and its value as text, the form `tomewick-cli --rule KEY=VALUE` and a preset row take.
using DemoRule = std::pair<std::string, std::string>;

struct DemoBook {
    std::string id;                          // path prefix: "utf8", "gbk", "seq", "big"
    std::string name;                        // book name as shown on its table of contents
    std::string code;                        // encoding of its pages: "UTF-8" or "GBK"
    std::vector<std::string> chapterTitles;  // as a table-of-contents walk reads them
    std::string tocPath;                     // first table-of-contents page, e.g. "/utf8/index.html"
    // Every contents, chapter and text rule a task of this book needs (all 24 keys); read with them
    // the chapters hold exactly the lines of chapterText.
    std::vector<DemoRule> rules;
    // What its contents page's og:novel:status says ("连载中", "已完结"); empty: it says nothing.
    std::string status;
};

// The books as the site serves them (the big one only when bigChapters > 0), without starting it.
std::vector<DemoBook> demoBooks(int bigChapters = 0, bool guardedBooks = false);

class DemoSite {
public:
    explicit DemoSite(const DemoOptions& options = {});
    ~DemoSite();
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Listens on 127.0.0.1 (port 0 = any free port) on its own thread; returns the port, or -1.
    int start(int port = 0);
    void stop();
    std::string url(const std::string& path = "/") const;
    int requestCount() const;
    // Requests answered 429 by the rate limit.
    int limitedCount() const;
    // The <dl> books change their layout from the next request on.
    void setLayout(DemoLayout layout);

    const std::vector<DemoBook>& books() const;
    // The clean text of chapter `index` (0-based, as chapterTitles) over all its pages: its
    // paragraphs joined by "\n", without indents, advertising or blank lines. A capture with the
    // book's rules gives these lines (the saved file may hold extra line ends). Empty when unknown.
    std::string chapterText(const std::string& bookId, int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tomewick::demo
