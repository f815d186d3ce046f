// The toc and chapter subcommands: one rule applied to one address, the result on standard output.

#include <algorithm>
#include <iostream>

#include <nlohmann/json.hpp>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/chapter_capture.h"
#include "engine/directory.h"
#include "progress_line.h"

namespace tomewick::cli {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool blankText(std::string_view text) {
    for (char c : text) {
        if (!isSpace(c)) {
            return false;
        }
    }
    return true;
}

// One field of the plain toc output: a line end inside would start a new line and a tab a new field.
// Line ends are deleted as the engine does for chapter names; tabs become blanks.
std::string plainField(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }),
               text.end());
    std::replace(text.begin(), text.end(), '\t', ' ');
    return text;
}

// Page text may still hold a byte the decoder let through; output stays valid UTF-8 whatever happens.
std::string dumpJson(const nlohmann::ordered_json& json) {
    return json.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Parses the options of a one-address subcommand; returns an exit code when the command ends here.
std::optional<int> prepare(const std::vector<std::string>& args, std::string_view command,
                           CliOptions& options, RuleSet& rules) {
    auto parsed = parseCliOptions(args);
    if (!parsed) {
        std::cerr << parsed.error() << '\n' << usageLine(command);
        return 2;
    }
    options = std::move(*parsed);
    if (options.help) {
        std::cout << commandHelp(command);
        return 0;
    }
    if (options.positional.size() != 1) {
        std::cerr << (options.positional.empty() ? "缺少网址" : "只能给出一个网址") << '\n'
                  << usageLine(command);
        return 2;
    }
    auto built = rulesFromOptions(options);
    if (!built) {
        std::cerr << built.error() << '\n';
        return 2;
    }
    rules = std::move(*built);
    return std::nullopt;
}

}  // namespace

int runTocCommand(const CliContext& context, const std::vector<std::string>& args) {
    CliOptions options;
    RuleSet rules;
    if (auto done = prepare(args, "toc", options, rules)) {
        return *done;
    }
    const std::string& url = options.positional.front();
    const auto fetchContext = fetchContextFor(options, cliProgramFolder(context), {}, url);
    if (!fetchContext) {
        std::cerr << fetchContext.error() << '\n';
        return 2;
    }
    FetchContextScope scope(&*fetchContext);

    WalkProgress progress(context.terminal, context.columns);
    const bool showProgress = !options.quiet && rules.DirPage != 1;
    DirectoryResult directory = getPageChapterHyperlinks(
        url, options.code, rules.DirPage, rules.DirPageModel, rules.DirPageUrl, rules.DirModel,
        rules.DirTagName, rules.DirAttrName, rules.DirAttrValue, rules.DirRegular,
        showProgress ? &progress : nullptr, options.timeout, options.tries, rules.BookNameTag,
        rules.BookNameAttr, rules.BookNameValue, bookRulesFromOptions(options));
    if (directory.pages.empty()) {
        std::cerr << (directory.error.empty() ? "未能捕获到章节链接，请重设规则。" : directory.error) << '\n';
        return 1;
    }
    if (!directory.warning.empty()) {
        std::cerr << directory.warning << '\n';
    }

    if (options.json) {
        nlohmann::ordered_json pages = nlohmann::ordered_json::array();
        for (std::size_t p = 0; p < directory.pages.size(); ++p) {
            nlohmann::ordered_json chapters = nlohmann::ordered_json::array();
            const PageLinks& links = directory.pages[p];
            for (std::size_t i = 0; i < links.urls.size(); ++i) {
                chapters.push_back({{"name", trimName(links.names[i])}, {"url", links.urls[i]}});
            }
            pages.push_back({{"page", directory.pageUrls[p]}, {"chapters", std::move(chapters)}});
        }
        const BookInfo& info = directory.info;
        nlohmann::ordered_json out = {{"book", directory.bookName},      {"author", info.author},
                                      {"description", info.description}, {"cover", info.cover},
                                      {"category", info.category},       {"code", directory.code},
                                      {"pages", std::move(pages)}};
        std::cout << dumpJson(out) << '\n';
    } else {
        std::cout << plainField(directory.bookName) << '\n';
        for (const PageLinks& links : directory.pages) {
            for (std::size_t i = 0; i < links.urls.size(); ++i) {
                std::cout << plainField(trimName(links.names[i])) << '\t' << links.urls[i] << '\n';
            }
        }
    }
    return 0;
}

int runChapterCommand(const CliContext& context, const std::vector<std::string>& args) {
    CliOptions options;
    RuleSet rules;
    if (auto done = prepare(args, "chapter", options, rules)) {
        return *done;
    }
    const std::string& url = options.positional.front();
    const auto fetchContext = fetchContextFor(options, cliProgramFolder(context), {}, {});
    if (!fetchContext) {
        std::cerr << fetchContext.error() << '\n';
        return 2;
    }
    FetchContextScope scope(&*fetchContext);

    const int pages = rules.ContentPage > 1 ? rules.ContentPage : 1;
    ChapterTexts chapter =
        getChapterTexts(url, options.code, rules.ContentModel, rules.ContentTagName, rules.ContentAttrName,
                        rules.ContentAttrValue, pages > 1 ? pages : 0, rules.PageModel, pages, rules.PageUrl,
                        rules.TrimModel, rules.DelAhead, rules.DelBehind, rules.CleanAd1, rules.CleanAd2,
                        rules.AdRegular, options.timeout, options.tries);
    if (chapter.texts.empty()) {
        std::cerr << chapter.error << '\n';
        return 1;
    }
    if (!chapter.failed.empty() && chapter.failed.front() == chapter.urls.front()) {
        std::cerr << "未能获取章节页：" << url << refusalNote(chapter.status) << '\n';
        return 1;
    }
    bool anyText = false;
    for (const std::string& text : chapter.texts) {
        anyText = anyText || !blankText(text);
    }
    if (!anyText) {
        // A page the server refused holds no text, and no rule would find one.
        std::cerr << (chapter.status >= 400   ? "未能获取章节页：" + url + refusalNote(chapter.status)
                      : chapter.error.empty() ? std::string("未能提取到章节内容，请重设规则。")
                                              : chapter.error)
                  << '\n';
        return 1;
    }

    if (options.json) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < chapter.texts.size(); ++i) {
            list.push_back({{"url", chapter.urls[i]}, {"text", chapter.texts[i]}});
        }
        nlohmann::ordered_json out = {
            {"code", chapter.code}, {"pages", std::move(list)}, {"failed", chapter.failed}};
        std::cout << dumpJson(out) << '\n';
    } else {
        // The pages joined as the chapter file would hold them.
        for (std::size_t i = 0; i < chapter.texts.size(); ++i) {
            if (i > 0) {
                std::cout << '\n';
            }
            std::cout << chapter.texts[i];
        }
        std::cout << '\n';
    }
    return 0;
}

}  // namespace tomewick::cli
