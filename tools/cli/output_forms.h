#pragma once

// The eight output forms of a task (SaveModel 0-7) by name, for --format, list and settings.

#include <optional>
#include <string>
#include <string_view>

namespace tomewick::cli {

// "epub" or "6" -> 6; nullopt for anything else.
std::optional<int> parseOutputForm(std::string_view text);

// 6 -> "epub"; "" out of range.
std::string_view outputFormName(int saveModel);

// "输出方式：" and one line per form: name, number, what the window calls it.
std::string outputFormsHelp();

}  // namespace tomewick::cli
