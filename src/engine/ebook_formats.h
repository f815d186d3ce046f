#pragma once

// The other e-book formats Calibre's ebook-convert makes from an EPUB, and whether it is installed.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tomewick {

// The formats by the names `run --format` and the settings take (the file extension), in order.
inline constexpr std::array<std::string_view, 4> STRS_EBOOK_FORMATS = {"azw3", "mobi", "pdf", "docx"};
inline constexpr std::string_view STR_CALIBRE_PACKAGE = "calibre";
inline constexpr std::string_view STR_CALIBRE_MISSING =
    "未找到 Calibre 的 ebook-convert，无法生成 AZW3、MOBI、PDF 或 DOCX；请安装软件包 calibre（sudo apt "
    "install "
    "calibre）。";

// "azw3" … for a format name in any letter case; nullopt for any other.
std::optional<std::string> ebookFormat(std::string_view name);

// ebook-convert on the PATH, or nullopt.
std::optional<std::filesystem::path> findEbookConvert();

}  // namespace tomewick
