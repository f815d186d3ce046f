// tomewick-cli add: a download task stored without the windows, as the chapter list editor stores it;
// one contents address, or a file of them each read by the preset of its domain.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "commands.h"
#include "engine/book_images.h"
#include "engine/constants.h"
#include "engine/directory.h"
#include "engine/encoding.h"
#include "engine/file_utils.h"
#include "engine/url.h"
#include "output_forms.h"
#include "progress_line.h"
#include "storage/book_info_store.h"
#include "storage/cookie_store.h"
#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/request_store.h"
#include "storage/rule_set.h"
#include "storage/settings.h"
#include "storage/task_store.h"

namespace tomewick::cli {

namespace {

namespace fs = std::filesystem;

// What the options choose for every task this command adds.
struct AddChoices {
    std::optional<std::string> name;
    std::optional<int> saveModel;
    std::optional<std::string> chapterCode;
    std::optional<fs::path> output;  // parent of the save folders
    int first = 1;                   // chapter range by position in the contents, from 1
    std::optional<int> last;
    std::optional<std::string> fromFile;
    CliOptions common;
};

bool knownChapterCode(const std::string& code) {
    if (code == STR_CODE_SAME_AS_TOC) {
        return true;
    }
    for (auto c : STRS_COMBOBOX_CODE) {
        if (c == code) {
            return true;
        }
    }
    return isKnownEncoding(code);
}

Result<AddChoices> parseAddOptions(std::vector<std::string> args) {
    using R = Result<AddChoices>;
    AddChoices choices;
    auto name = takeValue(args, "--name");
    auto format = takeValue(args, "--format");
    auto model = takeValue(args, "--save-model");
    auto chapterCode = takeValue(args, "--chapter-code");
    auto output = takeValue(args, "--output");
    auto first = takeValue(args, "--first");
    auto last = takeValue(args, "--last");
    auto fromFile = takeValue(args, "--from-file");
    for (const auto* taken : {&name, &format, &model, &chapterCode, &output, &first, &last, &fromFile}) {
        if (!*taken) {
            return R::failure(taken->error());
        }
    }
    choices.name = *name;
    choices.fromFile = *fromFile;
    if (*format && *model) {
        return R::failure("--format 与 --save-model 只能给出一个");
    }
    if (*format) {
        choices.saveModel = parseOutputForm(**format);
        if (!choices.saveModel) {
            return R::failure(
                "--format 应为 chapters、merged-only、merged、zip、zip-only、zip-merged、epub、"
                "epub-only 或 0 到 7：" +
                **format);
        }
    }
    if (*model) {
        auto number = numberOption("--save-model", **model, 0, 7);
        if (!number) {
            return R::failure(number.error());
        }
        choices.saveModel = *number;
    }
    if (*chapterCode) {
        if (!knownChapterCode(**chapterCode)) {
            return R::failure("--chapter-code 未知的编码：" + **chapterCode);
        }
        choices.chapterCode = **chapterCode;
    }
    if (*output) {
        if ((*output)->empty()) {
            return R::failure("--output 缺少取值");
        }
        std::error_code ec;
        choices.output = fs::absolute(**output, ec).lexically_normal();
    }
    constexpr int kMostChapters = 1000000;
    if (*first) {
        auto number = numberOption("--first", **first, 1, kMostChapters);
        if (!number) {
            return R::failure(number.error());
        }
        choices.first = *number;
    }
    if (*last) {
        auto number = numberOption("--last", **last, 1, kMostChapters);
        if (!number) {
            return R::failure(number.error());
        }
        choices.last = *number;
    }
    if (choices.last && *choices.last < choices.first) {
        return R::failure("--last 不能小于 --first：" + std::to_string(*choices.last) + " < " +
                          std::to_string(choices.first));
    }
    auto common = parseCliOptions(args);
    if (!common) {
        return R::failure(common.error());
    }
    choices.common = std::move(*common);
    if (choices.fromFile &&
        (!choices.common.positional.empty() || !choices.common.rules.empty() || choices.name)) {
        return R::failure("--from-file 不能与网址、--rule 或 --name 同时给出（规则取自各网址的预设网站）");
    }
    if (!choices.common.help && !choices.fromFile && choices.common.positional.size() != 1) {
        return R::failure(choices.common.positional.empty() ? "缺少目录页网址" : "只能给出一个目录页网址");
    }
    return choices;
}

struct TaskSource {
    std::string url;
    RuleSet rules;
    std::string tocCode;
    std::string chapterCode;  // may be "同目录页"
    RequestProfile request;   // the preset's request settings
    BookInfoRules bookRules;
};

// Reads the whole contents and stores the task; its id, or why not (in Chinese).
Result<std::int64_t> addTask(const CliContext& context, const ProgramFolder& folder, const Settings& settings,
                             const TaskSource& source, const AddChoices& choices) {
    using R = Result<std::int64_t>;
    const RuleSet& rules = source.rules;
    const CliOptions& options = choices.common;
    // The options' settings go with the task: its captures ask as its contents were asked for. The
    // settings' proxy is the program's, not the task's.
    auto fetchContext = fetchContextFor(options, folder, source.request, source.url);
    if (!fetchContext) {
        return R::failure(fetchContext.error());
    }
    FetchContextScope scope(&*fetchContext);
    RequestProfile stored = fetchContext->profile;
    if (options.request.proxy.empty() && source.request.proxy.empty()) {
        stored.proxy.clear();
    }
    WalkProgress progress(context.terminal, context.columns);
    const bool showProgress = !options.quiet && rules.DirPage != 1;
    DirectoryResult directory = getPageChapterHyperlinks(
        source.url, source.tocCode, rules.DirPage, rules.DirPageModel, rules.DirPageUrl, rules.DirModel,
        rules.DirTagName, rules.DirAttrName, rules.DirAttrValue, rules.DirRegular,
        showProgress ? &progress : nullptr, options.timeout, options.tries, rules.BookNameTag,
        rules.BookNameAttr, rules.BookNameValue, source.bookRules);

    NewTask task;
    task.info = directory.info;
    task.infoRules = source.bookRules;
    for (const PageLinks& page : directory.pages) {
        for (std::size_t i = 0; i < page.urls.size() && i < page.names.size(); ++i) {
            task.chapters.push_back({trimName(page.names[i]), page.urls[i]});
        }
    }
    if (task.chapters.empty()) {
        return R::failure(directory.error.empty() ? "未发现有章节链接存在，无法创建任务！" : directory.error);
    }
    // A task short of the chapters behind a page that failed to arrive would look complete later.
    if (!directory.warning.empty()) {
        return R::failure(directory.warning + "\n未创建任务，请稍后重试。");
    }
    const std::size_t count = task.chapters.size();
    if (static_cast<std::size_t>(choices.first) > count) {
        return R::failure("目录中只有 " + std::to_string(count) + " 章，--first 为 " +
                          std::to_string(choices.first) + "，未创建任务。");
    }
    const std::size_t end = choices.last ? std::min(count, static_cast<std::size_t>(*choices.last)) : count;
    task.chapters = std::vector<NewChapter>(task.chapters.begin() + (choices.first - 1),
                                            task.chapters.begin() + static_cast<std::ptrdiff_t>(end));

    task.name = choices.name ? *choices.name : trimName(directory.bookName);
    if (trimName(task.name).empty()) {
        task.name = "未命名书籍";
    }
    task.url = source.url;
    task.status = directory.bookStatus == BookStatus::Finished ? TaskStatus::Finished : TaskStatus::Ongoing;
    task.code = settings.Code;
    task.saveModel = choices.saveModel.value_or(settings.SaveModel);
    const fs::path parent = choices.output.value_or(fs::path(settings.SavePath));
    task.save = (parent / legalFileName(task.name)).string();
    // "同目录页" takes the contents page's encoding only when the user named one: an encoding found on
    // the contents page is that page's alone (a plain-ASCII contents page says nothing of the
    // chapters), so each chapter page is then decided on its own bytes.
    const std::string textCode =
        source.chapterCode == STR_CODE_SAME_AS_TOC ? source.tocCode : source.chapterCode;
    task.rules = makeRuleList(rules, source.tocCode, textCode);
    task.request = stored;
    // The save folder's parent is made here: the capture creates only the last level.
    std::error_code ec;
    fs::create_directories(parent, ec);
    auto id = storeTask(folder, task);
    if (!id) {
        return R::failure("任务保存失败：" + id.error());
    }
    // --cookies go with the task, kept where only the user can read them.
    if (!options.cookies.empty()) {
        auto cookies = readCookiesFile(options.cookies);
        Status kept = cookies ? storeCookies(folder, CookieOwner::task(*id), *cookies)
                              : Status::failure(cookies.error());
        if (!kept) {
            return R::failure("任务 " + std::to_string(*id) + " 已保存，但 Cookie 未能保存：" + kept.error());
        }
    }
    // The cover comes with the contents page; one that does not arrive is tried again by the output.
    if (!task.info.cover.empty()) {
        fs::create_directories(task.save, ec);
        (void)fetchCoverFile(task.info.cover, task.save, options.timeout, options.tries);
    }
    return *id;
}

std::string trimmedLine(const std::string& line) {
    const auto start = line.find_first_not_of(" \t\r\n");
    if (start == std::string::npos) {
        return {};
    }
    const auto stop = line.find_last_not_of(" \t\r\n");
    return line.substr(start, stop - start + 1);
}

// Each address with its domain's preset; a line that fails is told and the rest go on.
int addFromFile(const CliContext& context, const ProgramFolder& folder, const Settings& settings,
                const AddChoices& choices) {
    std::ifstream in(*choices.fromFile, std::ios::binary);
    if (!in) {
        std::cerr << "无法读取文件：" << *choices.fromFile << '\n';
        return 1;
    }
    int failed = 0, lineNumber = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++lineNumber;
        const std::string url = trimmedLine(raw);
        if (url.empty() || url[0] == '#') {
            continue;
        }
        auto fail = [&](const std::string& reason) {
            std::cerr << "第 " << lineNumber << " 行（" << url << "）：" << reason << '\n';
            ++failed;
        };
        const std::string domain = getDomainFromeUrl(url, 1);
        auto sites =
            domain.empty() ? Result<std::vector<SiteRow>>::failure("") : findWebSitesByDomain(folder, domain);
        if (!sites || sites->empty()) {
            fail("没有与该网址的域名相符的预设网站。");
            continue;
        }
        const SiteRow& site = sites->front();
        TaskSource source{url,
                          decodePresetMap(getDictFromDb(folder, site.id)),
                          site.code.empty() ? std::string(STR_CODE_DETECT) : site.code,
                          choices.chapterCode.value_or(
                              site.textCode.empty() ? std::string(STR_CODE_SAME_AS_TOC) : site.textCode),
                          readPresetRequest(folder, site.id),
                          bookRulesFromMap(getDictFromDb(folder, site.id))};
        auto id = addTask(context, folder, settings, source, choices);
        if (!id) {
            fail(id.error());
            continue;
        }
        std::cout << *id << '\n' << std::flush;
    }
    if (failed > 0) {
        std::cerr << failed << " 个网址未能新建任务。\n";
    }
    return failed > 0 ? 1 : 0;
}

}  // namespace

int runAddCommand(const CliContext& context, const std::vector<std::string>& args) {
    auto choices = parseAddOptions(args);
    if (!choices) {
        std::cerr << choices.error() << '\n' << usageLine("add");
        return 2;
    }
    if (choices->common.help) {
        std::cout << commandHelp("add");
        return 0;
    }
    auto rules = rulesFromOptions(choices->common);
    if (!rules) {
        std::cerr << rules.error() << '\n';
        return 2;
    }
    const ProgramFolder folder = cliProgramFolder(context);
    std::error_code ec;
    fs::create_directories(folder.data, ec);
    createSetupTable(folder);
    const Settings settings = loadSettings(folder, INT_TASK_WINDOW_THREAD_DEFAULT);
    if (choices->fromFile) {
        return addFromFile(context, folder, settings, *choices);
    }
    const TaskSource source{choices->common.positional.front(),
                            *rules,
                            choices->common.code,
                            choices->chapterCode.value_or(std::string(STR_CODE_SAME_AS_TOC)),
                            {},
                            bookRulesFromOptions(choices->common)};
    auto id = addTask(context, folder, settings, source, *choices);
    if (!id) {
        std::cerr << id.error() << '\n';
        return 1;
    }
    std::cout << *id << '\n';
    return 0;
}

}  // namespace tomewick::cli
