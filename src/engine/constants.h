#pragma once

// The program's fixed texts, lists and limits, in one place.

#include <array>
#include <string_view>

#include "engine/version.h"

namespace tomewick {

using namespace std::string_view_literals;

inline constexpr std::string_view STR_USER_AGENT =
    "Mozilla/5.0(Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/64.0.3282.186 Safari/537.36";

// Default encoding of the program.
inline constexpr std::string_view SRE_CONVER_CODE = "UTF-8";
inline constexpr std::string_view STR_CODE_DETECT = "自动检测";
inline constexpr std::string_view STR_CODE_SAME_AS_TOC = "同目录页";

inline constexpr std::array STRS_COMBOBOX_CODE = {"自动检测"sv, "UTF-8"sv, "GB18030"sv, "GB2312"sv,
                                                  "GBK"sv,      "BIG5"sv,  "UTF-16"sv};
// Output encodings: the list above without the detection choice.
inline constexpr std::array STRS_OUTPUT_CODE = {"UTF-8"sv, "GB18030"sv, "GB2312"sv,
                                                "GBK"sv,   "BIG5"sv,    "UTF-16"sv};

inline constexpr std::array STRS_COMBOBOX_MODEL = {"按标签名称"sv,     "按属性名称"sv,   "按属性及值"sv,
                                                   "标签名+属性+值"sv, "按链接关键字"sv, "按文本关键字"sv};
inline constexpr std::array STRS_COMBOBOX_PAGES_MODEL = {"插入后缀页"sv, "顺序页数"sv};
inline constexpr std::array STRS_COMBOBOX_TRIM_TEXT = {
    "不作修整"sv,          "删除空行"sv,     "删除行首空格"sv,      "删除行首空格及空行"sv,
    "添加行首空格(4个)"sv, "添加行间空行"sv, "添加行首空格及空行"sv};

inline constexpr std::array STRS_HTML_TAGS_ENTER = {"/h\\d"sv, "/p"sv,  "/?br"sv, "/tr"sv,
                                                    "/li"sv,   "/ul"sv, "/div"sv, "/span"sv};

inline constexpr std::string_view STR_REGULAR_CHAPTER_TITLE =
    "第 *[0-9０１２３４５６７８９一二三四五六七八九十零〇百千万两壹贰叁肆伍陆柒捌玖拾佰仟]+ "
    "*[回集章部卷篇节] *";
inline constexpr std::string_view STR_REGULE_ILLEGAL_SYMBOL = "[:\\*\\?\\\\/\\|\\\"<>]";
inline constexpr std::array STRS_LIST_FIND_STRING = {"1"sv, "一"sv, "壹"sv};

inline constexpr int INT_MAX_DIR_PAGE = 999;
inline constexpr int INT_MIN_COUNT_ERR_TEXT = 8;
inline constexpr int INT_MAX_COUNT_PAGE_TEXT = 500;

// Defaults of the fetch parameters.
inline constexpr int INT_DEFAULT_TIMEOUT = 15;
inline constexpr int INT_DEFAULT_TRY = 3;

// Output forms of a task (SaveModel 0-7) and the message each leaves in the task window.
inline constexpr std::array STRS_SAVE_MODEL = {
    "按章节分别生成多个文本文件保存"sv,     "合并所有章节后，删除所有章节文件"sv,
    "合并所有章节，保留所有章节文件"sv,     "所有章节文件压缩打包，保留章节文件"sv,
    "所有章节文件压缩打包，删除章节文件"sv, "合并章节文件后压缩打包，删除章节文件"sv,
    "存为 epub 电子书格式，保留章节文件"sv, "存为 epub 电子书格式，删除章节文件"sv};
inline constexpr std::array STRS_SAVE_MODEL_MESSAGE = {""sv,
                                                       "已将所有章节合并到一文本文件中。"sv,
                                                       "已将所有章节合并到一文本文件中。"sv,
                                                       "已将所有章节压缩打包。"sv,
                                                       "已将所有章节压缩打包。"sv,
                                                       "已将所有章节压缩打包。"sv,
                                                       "已生成 epub 电子文档。"sv,
                                                       "已生成 epub 电子文档。"sv};

// EPUB templates, relative to the program folder.
inline constexpr std::string_view STR_HTML_TEMPLATE_PATH = "template/chapter.html";
inline constexpr std::string_view STR_CSS_TEMPLATE_PATH = "template/stylesheet.css";
inline constexpr std::array STRS_SIGN_REPLACE_TEXT = {"[!code]"sv, "[!chapter]"sv, "[!content]"sv};

// The program's name, version and release date (window titles, About, EPUB).
inline constexpr std::string_view STR_APP_NAME = "Tomewick";
inline constexpr std::string_view STR_APP_VERSION = "V" TOMEWICK_VERSION;
inline constexpr std::string_view STR_APP_DATE = "2022年9月23日";
inline constexpr std::string_view STR_LIST_STRIPE_COLOR = "#EEEEEE";

}  // namespace tomewick
