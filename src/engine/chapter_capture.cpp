#include "engine/chapter_capture.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <filesystem>
#include <functional>

#include "engine/chapter_images.h"
#include "engine/constants.h"
#include "engine/fetch.h"
#include "engine/file_utils.h"
#include "engine/html_tree.h"
#include "engine/log.h"
#include "engine/memory_budget.h"
#include "engine/numerals.h"
#include "engine/page_reader.h"
#include "engine/tag_select.h"
#include "engine/text_cleanup.h"
#include "engine/url.h"
#include "engine/utf8.h"

namespace tomewick {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool sameNameNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string headerValue(const HttpResponse& res, std::string_view name) {
    for (const auto& [key, value] : res.headers) {
        if (sameNameNoCase(key, name)) {
            return value;
        }
    }
    return {};
}

// The site asks to come back later: the chapter's other pages would only be asked in vain.
bool asksToWait(long status) {
    return status == 429 || status == 503;
}

}  // namespace

int requestInt(std::string_view value) {
    while (!value.empty() && isBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && isBlank(value.back())) {
        value.remove_suffix(1);
    }
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty() || value.front() < '0' || value.front() > '9') {
        return 0;
    }
    long long number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        return 0;
    }
    if (negative) {
        number = -number;
    }
    if (number < INT_MIN || number > INT_MAX) {
        return 0;
    }
    return static_cast<int>(number);
}

Result<std::string> pageTextFromHtml(const std::string& html, int model, std::string_view name,
                                     std::string_view attribute, std::string_view value, int op, int ahead,
                                     int behind, std::string_view expression1, std::string_view expression2,
                                     int regular) {
    return pageTextFromDocument(HtmlDocument::parse(html), model, name, attribute, value, op, ahead, behind,
                                expression1, expression2, regular);
}

Result<std::string> pageTextFromDocument(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name, std::string_view attribute,
                                         std::string_view value, int op, int ahead, int behind,
                                         std::string_view expression1, std::string_view expression2,
                                         int regular) {
    return pageTextFromDocument(doc, model, name, attribute, value, op, ahead, behind, expression1,
                                expression2, regular, {}, nullptr);
}

Result<std::string> pageTextFromDocument(const std::shared_ptr<const HtmlDocument>& doc, int model,
                                         std::string_view name, std::string_view attribute,
                                         std::string_view value, int op, int ahead, int behind,
                                         std::string_view expression1, std::string_view expression2,
                                         int regular, const std::string& pageUrl,
                                         std::vector<std::string>* imageUrls) {
    // The chapter rule has no regular-expression flag: its value is always plain text.
    auto parts = selectTags(doc, model, name, attribute, value, 0);
    if (!parts) {
        return Result<std::string>::failure(parts.error());
    }
    const std::function<std::string(const GumboNode*)> image = [&](const GumboNode* img) -> std::string {
        const std::string address = illustrationAddress(img);
        if (address.empty()) {
            return {};
        }
        imageUrls->push_back(getWholeURL(address, pageUrl));
        return illustrationMarker(imageUrls->size());
    };
    std::string text;
    for (const HtmlNode& part : *parts) {
        text += '\n';
        text += imageUrls != nullptr ? nodeTextWithImages(part, image) : nodeTextWithBreaks(part);
    }
    return getHandleText(text, op, ahead, behind, expression1, expression2, regular);
}

ChapterTexts getChapterTexts(const std::string& url, std::string_view code, int model, std::string_view name,
                             std::string_view attribute, std::string_view value, int page, int pageModel,
                             int count, std::string_view pagePart, int op, int ahead, int behind,
                             std::string_view expression1, std::string_view expression2, int regular,
                             int timeout, int _try, std::vector<std::string>* imageUrls) {
    PageKindScope kind(PageKind::Chapter);
    ChapterTexts result;
    result.urls = chapterPageUrls(url, page != 0 ? count : 1, pageModel, pagePart);
    if (result.urls.empty()) {
        result.error = "章节分页网址无法生成：" + url;
        return result;
    }
    result.texts.reserve(result.urls.size());
    bool failureAnswered = false;
    for (std::size_t i = 0; i < result.urls.size(); ++i) {
        const std::string& address = result.urls[i];
        // The page's memory is counted against every other page being read at the same time.
        MemoryHold hold;
        ReadPage fetched = readPage(address, code, INT_MAX_CHAPTER_BODY_BYTES, timeout, _try, hold);
        const bool arrived = !pageDidNotArrive(fetched.response);
        if (fetched.response && !failureAnswered) {
            result.status = fetched.response->status;
            result.retryAfter = headerValue(*fetched.response, "Retry-After");
            failureAnswered = !arrived;
        }
        if (!arrived && asksToWait(result.status)) {
            for (std::size_t j = i; j < result.urls.size(); ++j) {
                result.failed.push_back(result.urls[j]);
                result.texts.emplace_back();
            }
            break;
        }
        if (!fetched.refusal.empty()) {
            result.error = fetched.refusal;
            result.failed.push_back(address);
            result.texts.emplace_back();
            continue;
        }
        // A page that did not arrive fails; a missing page (404) is one the chapter lacks.
        if (!fetched.doc) {
            result.failed.push_back(address);
            result.texts.emplace_back();
            continue;
        }
        if (result.code.empty()) {
            result.code = fetched.code;
        }
        auto text = pageTextFromDocument(fetched.doc, model, name, attribute, value, op, ahead, behind,
                                         expression1, expression2, regular, address, imageUrls);
        if (!text) {
            result.error = text.error();
        }
        result.texts.push_back(text.valueOr(std::string()));
    }
    return result;
}

Status captureChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try) {
    CaptureAnswer answer;
    return captureCheckedChapter(url, rules, timeout, _try, {}, answer);
}

Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer) {
    return captureCheckedChapter(url, rules, timeout, _try, gate, answer, Durability::Now);
}

Status captureChapterForBatch(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                              const ChapterGate& gate, CaptureAnswer& answer) {
    return captureCheckedChapter(url, rules, timeout, _try, gate, answer, Durability::Later);
}

Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer, Durability durability) {
    return captureCheckedChapter(url, rules, timeout, _try, gate, answer, durability, false);
}

Status captureChapterForBatch(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                              const ChapterGate& gate, CaptureAnswer& answer, bool illustrations) {
    return captureCheckedChapter(url, rules, timeout, _try, gate, answer, Durability::Later, illustrations);
}

Status captureCheckedChapter(const std::string& url, const CaptureRequest& rules, int timeout, int _try,
                             const ChapterGate& gate, CaptureAnswer& answer, Durability durability,
                             bool illustrations) {
    const int pages = requestInt(rules[5]);
    std::vector<std::string> imageUrls;
    ChapterTexts chapter = getChapterTexts(
        url, rules[4], requestInt(rules[0]), rules[1], rules[2], rules[3], pages, requestInt(rules[6]), pages,
        rules[7], requestInt(rules[8]), requestInt(rules[9]), requestInt(rules[10]), rules[11], rules[12],
        requestInt(rules[13]), timeout, _try, illustrations ? &imageUrls : nullptr);
    answer.status = chapter.status;
    answer.retryAfter = chapter.retryAfter;
    if (chapter.texts.empty()) {
        return Status::failure(chapter.error);
    }
    // Saving a chapter with a page missing would mark it complete and lose that page for good;
    // failing it lets a later pass fetch it whole.
    if (!chapter.failed.empty()) {
        return Status::failure(chapter.error.empty() ? "未能获取章节页：" + chapter.failed.front()
                                                     : chapter.error);
    }
    if (countCodePoints(chapter.texts.front()) < static_cast<std::size_t>(INT_MIN_COUNT_ERR_TEXT)) {
        if (!chapter.error.empty()) {
            return Status::failure(chapter.error);
        }
        return Status::failure("章节首页文本不足" + std::to_string(INT_MIN_COUNT_ERR_TEXT) + "个字符：" +
                               url);
    }
    std::string text;
    for (std::size_t i = 0; i < chapter.texts.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += chapter.texts[i];
    }
    if (gate) {
        answer.rejection = gate(text);
        if (!answer.rejection.empty()) {
            return Status::failure(answer.rejection + "：" + url);
        }
    }
    if (!imageUrls.empty()) {
        // Fetched with the chapter; one that does not arrive is listed and never fails the chapter.
        text = placeIllustrations(std::move(text), imageUrls, std::filesystem::path(rules[14]), rules[16],
                                  timeout, _try);
    }
    const std::filesystem::path file = std::filesystem::path(rules[14]) / std::filesystem::path(rules[16]);
    Result<WrittenFile> written = writeTextFileSized(file, text, rules[15], durability);
    if (!written.ok()) {
        logLine("writeTextFile " + file.string() + ": " + written.error());
        return Status::failure("章节文件未能以" + rules[15] + "写入：" + file.string());
    }
    answer.fileBytes = written->size;
    answer.fileHash = written->hash;
    return success();
}

bool captureChapterText(const std::string& url, const CaptureRequest& rules, int timeout, int _try) {
    // Runs on worker threads: nothing may escape it.
    try {
        return captureChapter(url, rules, timeout, _try).ok();
    } catch (...) {
        return false;
    }
}

std::string getChapterFilename(std::int64_t index, std::int64_t count, std::string_view name) {
    const std::string prefix = getTextIndex(index, count) + " ";
    constexpr std::string_view suffix = ".txt";
    const std::size_t room =
        INT_MAX_FILE_NAME_BYTES - std::min(prefix.size() + suffix.size(), INT_MAX_FILE_NAME_BYTES);
    return prefix + shortenFileName(legalFileName(name), room) + std::string(suffix);
}

}  // namespace tomewick
