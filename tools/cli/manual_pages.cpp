#include "manual_pages.h"

#include <string_view>
#include <vector>

#include "cli_help.h"
#include "cli_options.h"
#include "engine/constants.h"
#include "engine/program_help.h"
#include "output_forms.h"
#include "storage/rule_set.h"

namespace tomewick::cli {

namespace {

constexpr std::string_view kDate = "2026-12-29";

// Text as roff: backslashes and minus signs escaped, a line never starting with a control character,
// and a break point after each wide character, since groff finds none in Chinese text and would
// otherwise warn that it cannot break the line.
std::string roff(std::string_view text, bool breakPoints = true) {
    std::string out;
    bool lineStart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (lineStart && (c == '.' || c == '\'')) {
            out += "\\&";
        }
        lineStart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else if (c >= 0xE0) {
            // A three- or four-byte sequence: CJK characters and their punctuation.
            const std::size_t length = c >= 0xF0 ? 4 : 3;
            out += text.substr(i, length);
            i += length - 1;
            if (breakPoints) {
                out += "\\:";
            }
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string optionItems(std::span<const HelpOption> options) {
    std::string out;
    for (const HelpOption& option : options) {
        out += option.value.empty()
                   ? ".TP\n.B \"" + roff(option.names) + "\"\n"
                   : ".TP\n.BI \"" + roff(option.names) + "\" \" " + roff(option.value) + "\"\n";
        out += roff(option.text) + "\n";
    }
    return out;
}

// Left-aligned: groff cannot stretch a line of Chinese text to both margins without a warning.
std::string header(std::string_view name) {
    return ".TH " + std::string(name) + " 1 \"" + std::string(kDate) +
           "\" \"tomewick " TOMEWICK_VERSION "\" \"User Commands\"\n.ad l\n.nh\n";
}

// The help's lines in the page: a line broken only to fit a terminal is joined to the next without a
// space (Chinese text has none); an indented line keeps a line of its own.
std::string lines(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string_view::npos ? text.size() : end;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += roff(parts[i]);
        const bool last = i + 1 == parts.size();
        const bool ownLine = parts[i].starts_with(' ') || (!last && parts[i + 1].starts_with(' '));
        out += last ? "\n" : ownLine ? "\n.br\n" : "\\c\n";
    }
    return out;
}

// Lines kept as they are (the rule keys, the output forms).
std::string verbatim(std::string_view text) {
    return ".PP\n.nf\n" + roff(text) + ".fi\n";
}

}  // namespace

std::string cliManualPage() {
    std::string page = header("TOMEWICK-CLI");
    page += ".SH NAME\ntomewick-cli \\- " + roff("按提取规则下载网络连载小说的命令行程序", false) + "\n";
    page += ".SH SYNOPSIS\n";
    for (const CommandHelp& command : cliCommands()) {
        page += ".B tomewick-cli\n[\\fB\\-\\-program\\-dir\\fR \\fIDIR\\fR] \\fB" + roff(command.name) +
                "\\fR " + roff(command.synopsis) + "\n.br\n";
    }
    page += ".B tomewick-cli\n\\fB\\-\\-help\\fR | \\fB\\-\\-version\\fR\n";
    page += ".SH DESCRIPTION\n" +
            roff(
                "tomewick-cli 在终端里运行 Tomewick 的提取引擎：按 --rule 给出的规则读取小说的目录和章节，"
                "并在与窗口程序相同的程序目录中保存和下载任务，所以这里新建的任务会出现在主窗口中，"
                "窗口中新建的任务也可以在这里下载。诊断信息写到标准错误，标准输出只有结果，总是 UTF-8。") +
            "\n";
    page += ".SH OPTIONS\n" + optionItems(globalOptions());
    page += ".SH COMMANDS\n";
    for (const CommandHelp& command : cliCommands()) {
        page += ".SS \"" + roff(command.name) + " " + roff(command.synopsis) + "\"\n";
        page += roff(command.summary) + "。\n.PP\n" + lines(command.description);
        page += optionItems(command.options);
        page += ".PP\n" + roff("退出码：") + roff(command.exitStatus) + "\n";
    }
    page += ".SH OUTPUT FORMS\n" + verbatim(outputFormsHelp());
    page += ".SH RULE KEYS\n" + verbatim(ruleKeysHelp());
    page += ".SH FILES\n" +
            roff(
                "安装后的程序从 /usr/share/tomewick 读取图片、帮助文本和 EPUB 模板，"
                "把 system.db、task.db、download/ 和 ErrorDatas.ini 保存在 $XDG_DATA_HOME/tomewick"
                "（默认为 ~/.local/share/tomewick）中。从编译目录或便携文件夹运行时，"
                "只要那个文件夹可写，这些文件就保存在程序旁边。") +
            "\n";
    page += ".SH EXAMPLE\n.nf\n" +
            roff(
                "tomewick-cli add http://127.0.0.1:8808/utf8/index.html --rule DirModel=0 --rule "
                "DirTagName=dd \\\n"
                "    --rule ContentModel=3 --rule ContentTagName=div --rule ContentAttrName=id \\\n"
                "    --rule ContentAttrValue=content --format epub\n"
                "tomewick-cli list\n"
                "tomewick-cli run 1 --quiet\n") +
            ".fi\n";
    page += ".SH SEE ALSO\n.BR tomewick (1)\n";
    return page;
}

std::string windowManualPage() {
    std::string page = header("TOMEWICK");
    page += ".SH NAME\ntomewick \\- " + roff(STR_WINDOW_PROGRAM_SUMMARY, false) + "\n";
    page += ".SH SYNOPSIS\n.B tomewick\n[\\fIOPTION\\fR]\n";
    page += ".SH DESCRIPTION\n" + lines(STR_WINDOW_PROGRAM_DESCRIPTION);
    page += ".SH OPTIONS\n" + optionItems(STRS_WINDOW_PROGRAM_OPTIONS);
    page += ".SH FILES\n" +
            roff(
                "安装后的程序从 /usr/share/tomewick 读取图片、帮助文本和 EPUB 模板，"
                "把 system.db、task.db、download/ 和 ErrorDatas.ini 保存在 $XDG_DATA_HOME/tomewick"
                "（默认为 ~/.local/share/tomewick）中。") +
            "\n";
    page += ".SH SEE ALSO\n.BR tomewick\\-cli (1)\n";
    return page;
}

}  // namespace tomewick::cli
