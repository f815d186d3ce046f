#pragma once

// What `--help` and the manual pages say about the programs' options, in one table each, so the two
// cannot drift apart.

#include <array>
#include <string_view>

namespace tomewick {

// One option: its spellings ("-h, --help"), the name of its value (empty: a flag) and what it does.
struct HelpOption {
    std::string_view names;
    std::string_view value;
    std::string_view text;
};

// The window program (tomewick): it takes no argument but these.
inline constexpr std::string_view STR_WINDOW_PROGRAM_SUMMARY = "按章节下载网络连载小说的图形界面程序";
inline constexpr std::string_view STR_WINDOW_PROGRAM_DESCRIPTION =
    "打开主窗口：新建任务（规则向导与章节列表编辑）、下载任务、管理预设网站、查看下载记录和设置。\n"
    "同样的任务也可以用 tomewick-cli 在终端里新建和下载。";
inline constexpr std::array STRS_WINDOW_PROGRAM_OPTIONS = {
    HelpOption{"-h, --help", "", "显示本帮助并退出，不打开窗口"},
    HelpOption{"-v, --version", "", "显示版本号并退出，不打开窗口"},
};

}  // namespace tomewick
