#include "cli_help.h"

#include <algorithm>
#include <array>

#include "cli_options.h"
#include "output_forms.h"

namespace tomewick::cli {

namespace {

constexpr HelpOption kRule{"--rule", "KEY=VALUE", "设置一个规则键（可重复）；未给出的键取默认值"};
constexpr HelpOption kCode{"--code", "NAME",
                           "页面编码，默认“自动检测”；可用 UTF-8、GB18030、GB2312、GBK、BIG5、UTF-16"};
constexpr HelpOption kJson{"--json", "", "以一个 JSON 对象输出结果"};
constexpr HelpOption kQuiet{"-q, --quiet", "", "只输出结果，不显示进度和状态行"};
constexpr HelpOption kTimeout{"--timeout", "S",
                              "每页超时秒数（1 到 3600）；run、update 默认取设置，其他命令默认 15"};
constexpr HelpOption kTry{"--try", "N", "每页重试次数（0 到 99）；run、update 默认取设置，其他命令默认 3"};
constexpr HelpOption kHelp{"-h, --help", "", "显示本命令的帮助"};
constexpr HelpOption kHeader{"--header", "'NAME: VALUE'",
                             "请求头（可重复），如 'Referer: URL'、'User-Agent: …'；add 的 'Referer: 目录页' "
                             "为每个章节请求发送目录页网址；不接受换行、Host、Cookie 等"};
constexpr HelpOption kProxy{
    "--proxy", "URL",
    "经代理读取页面：http://、https://、socks5:// 或 socks5h://主机:端口；默认取设置 Proxy"};

constexpr HelpOption kCookies{"--cookies", "FILE",
                              "随请求发送 cookies.txt（浏览器扩展导出的 Netscape 格式）中的 Cookie；"
                              "add 将其与任务一同保存在程序文件夹中（只有本用户可读）"};

constexpr HelpOption kRender{"--render", "",
                             "浏览器渲染：页面在无界面 Chromium（软件包 chromium-headless-shell）中载入，"
                             "等其脚本写好正文后再按规则读取；add 与任务一同保存"};

constexpr std::array kPageOptions = {kRule, kCode,  kHeader,  kProxy, kCookies, kRender,
                                     kJson, kQuiet, kTimeout, kTry,   kHelp};

constexpr std::array kAddOptions = {
    kRule,
    kCode,
    HelpOption{"--chapter-code", "NAME", "章节页编码，默认“同目录页”"},
    HelpOption{"--name", "TEXT", "书名，默认取目录页中的书名"},
    HelpOption{"--format", "FORM",
               "输出方式：chapters、merged-only、merged、zip、zip-only、zip-merged、epub、epub-only"
               "（见“输出方式”），默认取设置"},
    HelpOption{"--save-model", "N", "输出方式的编号 0 到 7（同 --format）"},
    HelpOption{"--output", "DIR", "保存位置（其中再建以书名命名的文件夹），默认取设置"},
    HelpOption{"--first", "N", "只要目录中从第 N 章起的章节（按目录中的位置，从 1 数起）"},
    HelpOption{"--last", "M", "只要目录中到第 M 章为止的章节"},
    HelpOption{"--from-file", "FILE",
               "从文件读取目录页网址，每行一个，各按其域名找到的预设网站的规则新建任务；"
               "某行失败时报告并继续，有失败时退出码为 1"},
    kHeader,
    kProxy,
    kCookies,
    kRender,
    kTimeout,
    kTry,
    kQuiet,
    kHelp,
};

constexpr std::array kRunOptions = {
    HelpOption{"--mode", "smart|multi|single", "下载方式：智能、多线程、单线程，默认 smart"},
    kTimeout,
    kTry,
    HelpOption{"--convert", "t2s|s2t",
               "输出文字：t2s 繁体转简体，s2t 简体转繁体（默认按设置“输出文字”；章节文件保持原样）"},
    HelpOption{"--write-anyway", "", "检查报告列出需要重新捕获的章节时，仍然生成输出文件"},
    HelpOption{"--reset-pace", "", "先忘记本任务网站上次学得的下载节奏，按线程设置重新开始"},
    HelpOption{"--keep-listed", "",
               "检查报告列出的拒收章节按拒收时的内容保留（多个章节返回的相同内容除外），然后生成输出文件"},
    HelpOption{
        "--json", "",
        "标准输出只有一个 JSON 对象：任务、章节数、完成数、输出文件（未生成时为 null）、拒收计数与检查报告"},
    HelpOption{"-q, --quiet", "", "不显示进度和状态行；成功时标准输出只有输出文件的路径"},
    HelpOption{
        "--format", "azw3|mobi|pdf|docx",
        "另外生成该格式的电子书（由 EPUB 经 Calibre 的 ebook-convert 转换；未安装时请安装软件包 calibre）"},
    kHelp,
};

// update takes run's options and its own --force.
constexpr std::array kUpdateOptions = {
    kRunOptions[0],
    kRunOptions[1],
    kRunOptions[2],
    kRunOptions[3],
    kRunOptions[4],
    kRunOptions[5],
    kRunOptions[6],
    kRunOptions[7],
    kRunOptions[8],
    HelpOption{"--force", "", "目录页现在像是另一本书时仍然更新（见上）"},
    HelpOption{"--all", "",
               "更新全部连载：每个连载中的任务只加入新章节（不下载），每本一行，最后一行为合计；"
               "可与 --json、--timeout、--try 同用"},
    kHelp,
};
constexpr std::array kStatusOptions = {kHelp};

constexpr std::array kPresetsOptions = {
    HelpOption{"--json", "", "（check）每个预设网站一行一个 JSON 对象"},
    HelpOption{"--timeout", "S", "（check）每页超时秒数，默认取设置"},
    HelpOption{"--try", "N", "（check）每页重试次数，默认 1"},
    kHelp,
};
constexpr std::array kSuggestOptions = {kCode, kHeader,  kProxy, kCookies, kRender,
                                        kJson, kTimeout, kTry,   kHelp};
constexpr std::array kListOptions = {
    HelpOption{"--json", "", "以 JSON 数组输出，每个任务一个对象"},
    kHelp,
};
constexpr std::array kSettingsOptions = {
    HelpOption{"--json", "", "（list）以 JSON 对象输出"},
    kHelp,
};

constexpr std::array kGlobalOptions = {
    HelpOption{"--program-dir", "DIR", "使用 DIR 中的数据库和下载文件夹，而不是程序自己的"},
    HelpOption{"-h, --help", "", "显示命令一览和规则键"},
    HelpOption{"--version", "", "显示版本号"},
};

constexpr std::array kCommands = {
    CommandHelp{"toc", "URL [选项]", "读取目录页，输出书名和章节链接",
                "按 DirPage、DirPageModel、DirPageUrl 读取目录页及其分页，输出书名一行，\n"
                "之后每章一行“名称<TAB>网址”；--json 时输出书名、编码和各页的章节。\n",
                kPageOptions, "0 成功；1 未能读取或未找到章节链接；2 用法错误。", true},
    CommandHelp{
        "chapter", "URL [选项]", "读取章节页，输出整理后的正文",
        "按 ContentPage、PageModel、PageUrl 读取一个章节的各页，按修整方式和广告清除整理后输出正文。\n",
        kPageOptions, "0 成功；1 未能读取或未提取到正文；2 用法错误。", true},
    CommandHelp{"add", "目录页网址 [选项] | --from-file FILE [选项]", "新建下载任务",
                "按规则读取整个目录，保存为下载任务（与任务编辑窗口保存的相同），输出任务编号。\n"
                "保存位置为设置“保存路径”（或 --output）加书名。\n"
                "--from-file 时不给 --rule：每个网址按其域名取预设网站的规则，每新建一个任务输出一个编号。\n"
                "--header、--proxy 与任务一同保存，run、update 读取该任务的页面时照样发送。\n",
                kAddOptions, "0 成功；1 未能读取目录、没有章节或有网址失败；2 用法错误。", true},
    CommandHelp{
        "run", "任务编号 [选项]", "执行下载任务",
        "按保存的设置（线程数、自动重试、超时、重试次数）下载任务缺少的章节，然后生成任务的输出文件。\n"
        "随时可以中断，下次运行只下载缺少的章节。除非关闭设置“按网站节奏下载并检查章节”，\n"
        "它按网站节奏等待（网站回答 429 或 503 时遵守 Retry-After，显示“网站要求暂停N秒”），\n"
        "拒收并重试封锁页面、与其他章节相同和过短的正文，并在生成输出前检查全书（缺失、拒收、\n"
        "重复、过短的章节与章节编号缺口），结果写到标准错误；有章节需要重新捕获时不生成输出文件，\n"
        "除非给出 --write-anyway。网站节奏按网站（主机和端口）学得并保存，下一个任务从它开始，\n"
        "但同时下载的章节数不超过设置“线程数”；沿用学得的节奏时在标准错误中说明，--reset-pace 忘记它。\n"
        "拒收过的正文记在 task.db 中：同一章节在之后的轮次或运行中\n"
        "返回完全相同的正文时予以保留，并在报告中列为“已保留”；多个章节返回的相同正文从不保留。\n"
        "--keep-listed 把报告列出的拒收章节按拒收时的内容保留并生成输出文件。\n"
        "同一任务同时只能由一个程序（run、update 或任务窗口）处理，另一个立即退出；\n"
        "开始前先复原上次被中断的 update 改过的章节文件名，并删除已结束的程序留下的临时文件。\n",
        kRunOptions, "0 全部完成且已输出；1 仍有章节未下载、未生成输出或任务正在别处下载；2 用法错误。"},
    CommandHelp{
        "update", "任务编号 [选项] | --all [--json]",
        "更新连载任务：只加入目录中的新章节，下载并重新生成输出",
        "按任务保存的目录规则重新读取目录，只加入新章节（先按链接、再按章节名对照，不按数量），\n"
        "按网站顺序插入书中，然后下载并重新生成输出文件（选项同 run）。\n"
        "网站不再列出的章节保留在书中并列出。--json 时这些行写到标准错误，标准输出只有一个\n"
        "与 run 相同形式的 JSON 对象（无须下载时同样列出任务、章节数和已有的输出文件）。\n"
        "没有新章节时，输出文件不是最新的（被中断，或早于之后下载的章节）也重新生成。\n"
        "目录页显示的书名变了且可对照的章节中不到 20% 对得上时，视为另一本书，任务不改动；\n"
        "--force 仍然更新。同一任务同时只能由一个程序处理；被中断的更新在下次开始时复原。\n"
        "网站在目录页标明本书已完结（og:novel:status）时，更新后任务不再是连载中。\n"
        "--all 依次更新每个连载中的任务（同一网站的书连在一起，按网站节奏一本一本读目录），\n"
        "只把新章节加入任务，不下载；每本一行“编号<TAB>《书名》：新增N章”（或“没有新章节”、\n"
        "“失败：原因”、“跳过：原因”，网站标明完结的加“（已完结）”），最后一行“N本书有新章节，共M章”。\n"
        "一本失败不影响其余；正在别处下载的任务跳过。--json 时每本一行一个 JSON 对象\n"
        "（id、name、result：new、unchanged、failed、skipped，added、finished、reason），合计写到标准错误。"
        "\n",
        kUpdateOptions,
        "0 已是最新或已全部下载并输出；1 目录读取失败、视为另一本书、仍有章节未下载或任务正在别处下载"
        "（--all：有书失败或被跳过）；2 用法错误。"},
    CommandHelp{
        "status", "任务编号 [ongoing|finished]", "查看或设置任务的连载状态",
        "不给状态时输出任务的状态（ongoing 连载中 或 finished 已完结）；给出时先设置再输出。\n"
        "新任务按目录页的 og:novel:status 设置，页面未标明时为连载中；update --all 只更新连载中的任务。\n",
        kStatusOptions, "0 成功；1 没有这个任务或无法读写任务数据库；2 用法错误。"},
    CommandHelp{
        "list", "[--json]", "列出下载任务",
        "每个任务一行：编号、书名、目录页网址、已完成/总章节数、输出方式、输出文件（未生成时为“-”），\n"
        "以 TAB 分隔，按编号排列。\n",
        kListOptions, "0 成功；1 无法读取任务数据库；2 用法错误。"},
    CommandHelp{"settings", "list [--json] | get 键 | set 键 值", "查看或修改设置",
                "list 列出全部设置（每行“键=值”），get 输出一个设置的值，set 按设置窗口的检查修改一个设置；\n"
                "取值不合适时拒绝并给出可用的范围。键：\n"
                "  Thread 线程数 1-64；Timeout 超时秒数 1-30；TryTime 重试次数 1-5；AutoTry 自动重试 1-99；\n"
                "  TipTime 提示时间 0-100；Code 输出编码（UTF-8、GB18030、GB2312、GBK、BIG5、UTF-16）；\n"
                "  SavePath 保存路径（已有的文件夹）；SaveModel 输出方式（名称或 0-7）；\n"
                "  TextConvert 输出文字（none、t2s、s2t 或 0-2）；PoliteCapture 按网站节奏下载并检查章节（0 "
                "或 1）；\n"
                "  BlockSignatures 封锁页面特征（每行一个，用 \\n 分隔）；EpubVersion "
                "电子书格式（3，或供旧阅读器的 2）；\n"
                "  Proxy 代理（http://、https://、socks5:// 或 socks5h:// 地址，空为不用）；\n"
                "  Illustrations 下载章节中的插图（0 或 1）；\n"
                "  EbookFormat 另存电子书格式（0 无，1 AZW3，2 MOBI，3 PDF，4 DOCX；需安装 calibre）。\n",
                kSettingsOptions, "0 成功；1 无法读取或写入设置；2 用法错误或取值不合适。"},
    CommandHelp{"presets", "export FILE | import FILE | check [编号]... [--json]",
                "导出、导入、检查预设网站（规则交换文件）",
                "export 把所有预设网站（按排序）导出到规则交换文件；import 导入规则交换文件（含旧版本文件）\n"
                "中的预设网站，未能导入的写入程序目录中的 ErrorDatas.ini。\n"
                "check 按各预设网站的规则读取其目录页（一页）和一个章节页，与上次检查正常时的结果比较，\n"
                "指出出错的一步：“目录规则：0个链接（上次232个）”、“书名：空（上次“神印王座”）”、\n"
                "“章节规则：正文为空”、“章节规则：正文只有34字（上次4462字）”、“网站无法访问：…”；\n"
                "正常时为“正常：…”并记下本次结果。每个一行“编号<TAB>名称<TAB>结果”，--json 时每行一个对象\n"
                "（id、name、ok、step：ok、site、contents、bookName、chapter，result、sampled）。\n"
                "不给编号时检查全部；一个接一个检查，同一网站的两个之间至少停 0.5 秒，每页不超过 4 MB。\n",
                kPresetsOptions,
                "0 成功（check：全部正常）；1 没有可导出或可检查的预设网站、文件不可导入、有预设网站未能导入"
                "（check：有预设网站出错）；2 用法错误。"},
    CommandHelp{
        "suggest", "toc URL | chapter URL [URL2] [选项]", "分析页面，推荐目录或章节规则",
        "分析目录页或章节页，推荐规则：每行一个 KEY=VALUE（可直接作为 toc、chapter、add 的 --rule 参数），\n"
        "推荐理由写到标准错误；--json 时输出 {\"rules\": {KEY: VALUE, ...}, \"reason\": \"...\"}。\n"
        "toc：章节链接规则、书名规则和目录分页；chapter：正文规则、章节分页、修整方式和广告清除表达式，\n"
        "给出另一章的 URL2 时，两章共有的行也作为广告清除。\n",
        kSuggestOptions, "0 成功；1 没有合适的规则（理由写到标准错误）；2 用法错误。"},
};

std::string optionLines(std::span<const HelpOption> options) {
    std::string text;
    for (const HelpOption& option : options) {
        std::string line = "  " + std::string(option.names);
        if (!option.value.empty()) {
            line += " " + std::string(option.value);
        }
        line.resize(std::max<std::size_t>(line.size() + 2, 26), ' ');
        text += line + std::string(option.text) + "\n";
    }
    return text;
}

}  // namespace

std::span<const CommandHelp> cliCommands() {
    return kCommands;
}

std::span<const HelpOption> globalOptions() {
    return kGlobalOptions;
}

const CommandHelp* findCommand(std::string_view name) {
    for (const CommandHelp& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

std::string programHelp() {
    std::string text = "用法：tomewick-cli [--program-dir DIR] <命令> [参数]...\n命令：\n";
    for (const CommandHelp& command : kCommands) {
        std::string line = "  " + std::string(command.name);
        line.resize(std::max<std::size_t>(line.size() + 2, 12), ' ');
        text += line + std::string(command.summary) + "\n";
    }
    text += "选项：\n" + optionLines(kGlobalOptions);
    text += "每个命令的 --help 给出其选项。\n";
    return text + ruleKeysHelp();
}

std::string commandHelp(const CommandHelp& command) {
    std::string text = "用法：tomewick-cli " + std::string(command.name) + " " +
                       std::string(command.synopsis) + "\n" + std::string(command.description) + "选项：\n" +
                       optionLines(command.options);
    if (command.name == "add") {
        text += outputFormsHelp();
    }
    text += "退出码：" + std::string(command.exitStatus) + "\n";
    if (command.ruleKeys) {
        text += ruleKeysHelp();
    }
    return text;
}

std::string commandHelp(std::string_view name) {
    const CommandHelp* command = findCommand(name);
    return command ? commandHelp(*command) : programHelp();
}

std::string usageLine(std::string_view name) {
    const CommandHelp* command = findCommand(name);
    if (!command) {
        return "用法：tomewick-cli [--program-dir DIR] <命令> [参数]...（tomewick-cli --help "
               "给出命令一览）\n";
    }
    return "用法：tomewick-cli " + std::string(command->name) + " " + std::string(command->synopsis) +
           "（tomewick-cli " + std::string(command->name) + " --help 给出全部选项）\n";
}

}  // namespace tomewick::cli
