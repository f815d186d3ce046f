#pragma once

// The program-wide settings kept in the setup table of system.db.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "storage/program_folder.h"

namespace tomewick {

struct Settings {
    int TipTime = 8;
    int Timeout = 15;
    int TryTime = 3;
    int Thread = 10;
    std::string Code = "UTF-8";
    std::string SavePath;
    int SaveModel = 0;
    int AutoTry = 3;
    int TextConvert = 0;  // 输出文字: 0 不转换, 1 繁体转简体, 2 简体转繁体 (merged text, archive, EPUB)
    int PoliteCapture = 1;        // 1: learn each site's pace and check chapters; 0: capture as told
    int EpubVersion = 3;          // 3: EPUB 3 books; 2: the EPUB 2 book older readers need
    int Illustrations = 1;        // 1: a chapter's images are fetched and kept; 0: left out
    int EbookFormat = 0;          // 0: none; 1-4 AZW3, MOBI, PDF, DOCX made from the EPUB by Calibre
    std::string BlockSignatures;  // the user's block page signatures, one per line
    std::string Proxy;            // http://, https://, socks5:// proxy of every fetch; empty: none
};

struct SettingRange {
    std::string_view key;
    int min, max, def;
};

inline constexpr SettingRange SETTING_TIP_TIME{"TipTime", 0, 100, 8};
inline constexpr SettingRange SETTING_TIMEOUT{"Timeout", 1, 30, 15};
inline constexpr SettingRange SETTING_TRY_TIME{"TryTime", 1, 5, 3};
inline constexpr SettingRange SETTING_THREAD{"Thread", 1, 64, 10};
inline constexpr SettingRange SETTING_SAVE_MODEL{"SaveModel", 0, 7, 0};
inline constexpr SettingRange SETTING_AUTO_TRY{"AutoTry", 1, 99, 3};
inline constexpr SettingRange SETTING_TEXT_CONVERT{"TextConvert", 0, 2, 0};
inline constexpr SettingRange SETTING_POLITE_CAPTURE{"PoliteCapture", 0, 1, 1};
inline constexpr SettingRange SETTING_EPUB_VERSION{"EpubVersion", 2, 3, 3};
inline constexpr SettingRange SETTING_ILLUSTRATIONS{"Illustrations", 0, 1, 1};
inline constexpr SettingRange SETTING_EBOOK_FORMAT{"EbookFormat", 0, 4, 0};
inline constexpr std::array<SettingRange, 11> SETTING_RANGES = {
    SETTING_TIP_TIME,     SETTING_TIMEOUT,       SETTING_TRY_TIME,     SETTING_THREAD,
    SETTING_SAVE_MODEL,   SETTING_AUTO_TRY,      SETTING_TEXT_CONVERT, SETTING_POLITE_CAPTURE,
    SETTING_EPUB_VERSION, SETTING_ILLUSTRATIONS, SETTING_EBOOK_FORMAT};
// The task window's default thread count (the main window uses SETTING_THREAD.def).
inline constexpr int INT_TASK_WINDOW_THREAD_DEFAULT = 5;

int clampSetting(const SettingRange& range, int value);

// Every setting; a stored value that is not a whole number, is out of range, or (Code) is not one
// of the output encodings reads as its default. SavePath defaults to downloadDir(). The Thread
// default is threadDefault.
Settings loadSettings(const ProgramFolder& folder, int threadDefault = SETTING_THREAD.def);

// The signatures of a BlockSignatures text: its lines without surrounding blanks, empty ones and
// repeats dropped.
std::vector<std::string> signatureLines(std::string_view text);

// Clamps the numbers and writes every key over one connection; creates setup when missing.
bool saveSettings(const ProgramFolder& folder, const Settings& settings);

}  // namespace tomewick
