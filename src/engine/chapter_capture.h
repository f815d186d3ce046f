#pragma once

// One chapter: fetching its pages, extracting and cleaning the text, writing the chapter file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_utils.h"
#include "engine/page_urls.h"
#include "engine/result.h"

namespace tomewick {

class HtmlDocument;

struct ChapterTexts {
    std::vector<std::string> texts;   // processed text of each page
    std::vector<std::string> urls;    // address of each page
    std::vector<std::string> failed;  // pages whose fetch failed
    std::string code;                 // encoding the first page was decoded with
    std::string error;                // set when the pages could not even be addressed or the rule is bad
    long status = 0;         // the first page that did not arrive, else the last page; 0: none answered
    std::string retryAfter;  // that answer's Retry-After header, empty when absent
};

ChapterTexts getChapterTexts(const std::string& url, std::string_view code, int model, std::string_view name,
                             std::string_view attribute, std::string_view value, int page, int pageModel,
                             int count, std::string_view pagePart, int op = 0, int ahead = 0, int behind = 0,
                             std::string_view expression1 = "", std::string_view expression2 = "",
                             int regular = 1, int timeout = 15, int _try = 3,
                             std::vector<std::string>* imageUrls = nullptr);

// Text of one decoded chapter page: a line end before each selected part's text, then the text
// settings. Failure only for a rule that cannot select.
Result<std::string> pageTextFromHtml(const std::string& html, int model, std::string_view name,
                                     std::string_view attribute, std::string_view value, int op, int ahead,
                                     int behind, std::string_view expression1, std::string_view expression2,
                                     int regular);

// The same on a parsed page.
Result<std::string> pageTextFromDocument(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name, std::string_view attribute,
                                         std::string_view value, int op, int ahead, int behind,
                                         std::string_view expression1, std::string_view expression2,
                                         int regular);
// With `imageUrls`, each image in the text stands as a marker line (illustrationMarker) and its
// address, absolute against `pageUrl`, is added to the list.
Result<std::string> pageTextFromDocument(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name, std::string_view attribute,
                                         std::string_view value, int op, int ahead, int behind,
                                         std::string_view expression1, std::string_view expression2,
                                         int regular, const std::string& pageUrl,
                                         std::vector<std::string>* imageUrls);

// The 17 values of one capture: 0 ContentModel, 1 ContentTagName, 2 ContentAttrName, 3 ContentAttrValue,
// 4 page encoding, 5 ContentPage, 6 PageModel, 7 PageUrl, 8 TrimModel, 9 DelAhead, 10 DelBehind,
// 11 CleanAd1, 12 CleanAd2, 13 AdRegular, 14 save folder, 15 file encoding, 16 file name.
// Integer entries are decimal text.
using CaptureRequest = std::array<std::string, 17>;

// Decimal integer with optional sign and surrounding blanks; anything else (or out of range) gives 0.
int requestInt(std::string_view value);

// Decides on a chapter's whole text before it is written: empty accepts it, a reason rejects it
// and nothing is written.
using ChapterGate = std::function<std::string(std::string_view text)>;

// What the site answered, for the caller's pace.
struct CaptureAnswer {
    long status = 0;                          // as ChapterTexts::status
    std::string retryAfter;                   // as ChapterTexts::retryAfter
    std::string rejection;                    // the gate's reason when it refused the text
    std::optional<std::uintmax_t> fileBytes;  // size of the chapter file written
    std::optional<std::uint64_t> fileHash;    // contentHash() of its bytes
};

// Captures and writes the chapter; the failure says why.
Status captureChapter(const std::string& url, const CaptureRequest& rules, int timeout = 15, int _try = 3);
// The same with the text passed through `gate` (may be empty) and the site's answer in `answer`.
Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer);
Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer, Durability durability);
// With `illustrations` the chapter's images are fetched into the save folder's images/ and stand in
// the text as "[插图：FILE]" lines (engine/chapter_images.h).
Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer, Durability durability,
                             bool illustrations);
// The same, the file not yet synced: syncWrittenFiles() of the save folder must come before the
// chapter is marked complete.
Status captureChapterForBatch(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                              const ChapterGate& gate, CaptureAnswer& answer);
Status captureChapterForBatch(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                              const ChapterGate& gate, CaptureAnswer& answer, bool illustrations);
bool captureChapterText(const std::string& url, const CaptureRequest& rules, int timeout = 15, int _try = 3);

// "005 第5章 开始.txt": position zero-filled to the digits of `count`, a blank, the legal name, ".txt".
std::string getChapterFilename(std::int64_t index, std::int64_t count, std::string_view name);

}  // namespace tomewick
