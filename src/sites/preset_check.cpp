#include "sites/preset_check.h"

#include <algorithm>
#include <thread>

#include "engine/chapter_capture.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/fetch.h"
#include "engine/memory_budget.h"
#include "engine/page_reader.h"
#include "engine/page_renderer.h"
#include "engine/url.h"
#include "engine/utf8.h"
#include "storage/cookie_store.h"
#include "storage/request_store.h"
#include "storage/site_pace_store.h"
#include "storage/task_store.h"

namespace tomewick {

namespace {

std::string n(std::size_t value) {
    return std::to_string(value);
}

// The text's first line that holds more than blanks.
std::string firstLineOf(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = trimName(std::string_view(text).substr(start, end - start));
        if (!line.empty()) {
            return line;
        }
        start = end + 1;
    }
    return {};
}

// Characters of the text that are not blanks.
std::size_t textLength(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        count += countCodePoints(trimName(std::string_view(text).substr(start, end - start)));
        start = end + 1;
    }
    return count;
}

// "网站无法访问：…" for a page that did not arrive or was refused; empty when it came.
std::string unreachable(const ReadPage& read, const std::string& what) {
    if (!read.refusal.empty()) {
        return "网站无法访问：" + what + read.refusal;
    }
    if (!read.response) {
        return "网站无法访问：" + what + "没有回应（连接失败或超时）";
    }
    if (read.response->status >= 400 || !read.doc) {
        return "网站无法访问：" + what + "服务器返回 " + std::to_string(read.response->status);
    }
    return {};
}

PresetCheck brokenAt(PresetCheck check, CheckStep step, std::string result) {
    check.broken = step;
    check.result = std::move(result);
    return check;
}

}  // namespace

PresetCheck checkPreset(const SiteRow& site, const RuleSet& rules, const std::optional<PresetSample>& sample,
                        int timeout, int tries) {
    PresetCheck check;
    check.siteId = site.id;
    check.name = site.name;
    check.hadSample = sample.has_value();
    PresetSample& fresh = check.fresh;
    fresh.siteId = site.id;
    fresh.tocUrl = sample && !sample->tocUrl.empty() ? sample->tocUrl : site.url;
    if (fresh.tocUrl.empty()) {
        return brokenAt(std::move(check), CheckStep::Site, "网站无法访问：预设网站没有目录页网址");
    }

    // Step 1: the contents page by the contents rule.
    const std::string tocCode = site.code.empty() ? std::string(STR_CODE_DETECT) : site.code;
    std::string chapterCode;
    {
        PageKindScope kind(PageKind::Contents);
        MemoryHold hold;
        const ReadPage page = readPage(fresh.tocUrl, tocCode, INT_CHECK_PAGE_BYTES, timeout, tries, hold);
        if (std::string why = unreachable(page, ""); !why.empty()) {
            return brokenAt(std::move(check), CheckStep::Site, why);
        }
        auto links = getChapterHyperlinks(
            page.doc, page.response->url.empty() ? fresh.tocUrl : page.response->url, rules.DirModel,
            rules.DirTagName, rules.DirAttrName, rules.DirAttrValue, rules.DirRegular);
        if (!links) {
            return brokenAt(std::move(check), CheckStep::Contents, "目录规则：" + links.error());
        }
        const std::size_t count = std::min(links->names.size(), links->urls.size());
        const std::string before =
            sample ? "（上次" + n(static_cast<std::size_t>(sample->chapters)) + "个）" : "";
        if (count == 0) {
            return brokenAt(std::move(check), CheckStep::Contents, "目录规则：0个链接" + before);
        }
        if (sample && count * 2 < static_cast<std::size_t>(sample->chapters)) {
            return brokenAt(std::move(check), CheckStep::Contents,
                            "目录规则：只有" + n(count) + "个链接" + before);
        }
        fresh.chapters = static_cast<std::int64_t>(count);
        fresh.firstTitle = trimName(links->names.front());
        fresh.lastTitle = trimName(links->names[count - 1]);
        fresh.bookName = stripSiteSuffixes(
            trimName(getBookName(page.doc, rules.BookNameTag, rules.BookNameAttr, rules.BookNameValue)));
        if (fresh.bookName.empty() && !(sample && sample->bookName.empty())) {
            return brokenAt(std::move(check), CheckStep::BookName,
                            sample ? "书名：空（上次“" + sample->bookName + "”）" : "书名：空");
        }
        fresh.chapterUrl = links->urls.front();
        chapterCode =
            site.textCode.empty() || site.textCode == STR_CODE_SAME_AS_TOC ? page.code : site.textCode;
    }

    // Step 2: one chapter (the one of the sample, which is known to have held text) by the chapter rule.
    if (sample && !sample->chapterUrl.empty()) {
        fresh.chapterUrl = sample->chapterUrl;
    }
    PageKindScope kind(PageKind::Chapter);
    MemoryHold hold;
    const ReadPage page = readPage(fresh.chapterUrl, chapterCode, INT_CHECK_PAGE_BYTES, timeout, tries, hold);
    if (std::string why = unreachable(page, "章节页"); !why.empty()) {
        return brokenAt(std::move(check), CheckStep::Site, why);
    }
    auto text = pageTextFromDocument(
        page.doc, rules.ContentModel, rules.ContentTagName, rules.ContentAttrName, rules.ContentAttrValue,
        rules.TrimModel, rules.DelAhead, rules.DelBehind, rules.CleanAd1, rules.CleanAd2, rules.AdRegular);
    if (!text) {
        return brokenAt(std::move(check), CheckStep::Chapter, "章节规则：" + text.error());
    }
    const std::size_t length = textLength(*text);
    if (length == 0) {
        return brokenAt(std::move(check), CheckStep::Chapter, "章节规则：正文为空");
    }
    const bool shortText =
        sample && sample->textLength > 0
            ? length * 100 < static_cast<std::size_t>(sample->textLength) * INT_CHECK_SHORT_PERCENT
            : length < INT_CHECK_SHORT_TEXT;
    if (shortText) {
        const std::string before = sample && sample->textLength > 0
                                       ? "（上次" + n(static_cast<std::size_t>(sample->textLength)) + "字）"
                                       : "";
        return brokenAt(std::move(check), CheckStep::Chapter,
                        "章节规则：正文只有" + n(length) + "字" + before);
    }
    fresh.firstLine = firstLineOf(*text);
    fresh.textLength = static_cast<std::int64_t>(length);
    fresh.sampled = localTimeText();
    check.result = "正常：目录" + n(static_cast<std::size_t>(fresh.chapters)) + "个链接，书名“" +
                   fresh.bookName + "”，正文" + n(length) + "字";
    return check;
}

std::vector<PresetCheck> checkPresets(const ProgramFolder& folder, const std::vector<std::int64_t>& siteIds,
                                      const PresetCheckPolicy& policy, ProgressReporter* progress,
                                      const std::function<void(const PresetCheck&)>& onCheck) {
    std::vector<PresetCheck> checks;
    std::vector<SiteRow> sites;
    if (siteIds.empty()) {
        sites = loadSites(folder).valueOr({});
    } else {
        for (std::int64_t id : siteIds) {
            if (auto site = loadSite(folder, id)) {
                sites.push_back(*site);
            }
        }
    }
    if (progress != nullptr) {
        progress->open("检查预设网站", static_cast<int>(sites.size()));
    }
    std::string lastHost;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const SiteRow& site = sites[i];
        if (progress != nullptr) {
            progress->update(static_cast<int>(i + 1),
                             "第" + n(i + 1) + "个，共" + n(sites.size()) + "个：" + site.name);
            if (progress->cancelled()) {
                break;
            }
        }
        auto sample = loadPresetSample(folder, site.id).valueOr(std::nullopt);
        const std::string host = getDomainFromeUrl(sample ? sample->tocUrl : site.url, 0);
        if (!host.empty() && host == lastHost) {
            // Two checks on one site: at the pace captures learned there, never closer than the gap.
            auto gap = CHECK_SAME_SITE_GAP;
            const std::size_t colon = host.rfind(':');
            const std::string name = host.substr(0, colon);
            const int port = colon == std::string::npos ? 0 : std::atoi(host.c_str() + colon + 1);
            if (auto learned = loadSitePace(folder, name, port > 0 ? port : 80); learned && *learned) {
                gap = std::max(gap, std::chrono::milliseconds((*learned)->delayMs));
            }
            if (policy.sleep) {
                policy.sleep(gap);
            } else {
                std::this_thread::sleep_for(gap);
            }
        }
        lastHost = host;
        // Asked as the preset's tasks ask: its request settings, its cookies, rendered where it renders.
        FetchContext context;
        context.profile = withSettingsProxy(folder, readPresetRequest(folder, site.id));
        context.contentsUrl = sample && !sample->tocUrl.empty() ? sample->tocUrl : site.url;
        context.cookies = cookieJarFor(folder, context.contentsUrl, 0, site.id);
        context.renderer = rendererFor(context.profile, 1);
        FetchContextScope scope(&context);
        PresetCheck check = checkPreset(site, decodePresetMap(getDictFromDb(folder, site.id)), sample,
                                        policy.timeout, policy.tries);
        if (check.broken == CheckStep::None) {
            (void)savePresetSample(folder, check.fresh);
        }
        (void)savePresetCheck(folder, site.id, PresetCheckRecord{check.result, localTimeText()});
        if (onCheck) {
            onCheck(check);
        }
        checks.push_back(std::move(check));
    }
    if (progress != nullptr) {
        progress->close();
    }
    return checks;
}

}  // namespace tomewick
