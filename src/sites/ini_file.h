#pragma once

// The INI dialect of rule exchange files. Sections start with "[name]"; entries are "key = value" or
// "key: value" with blanks around; "#" and ";" lines are comments; a line starting with white space
// continues the value above on a new line. Keys compare without ASCII case, section names exactly;
// a repeated section, or a repeated key within one section, rejects the whole file. In values "%%"
// stands for "%" and "%" with two hex digits for that byte (what the writer uses to keep what the
// reader would otherwise alter: blanks at the ends, a "#" that would start a comment, a CR); a value
// with any other "%" cannot be read.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"

namespace tomewick {

struct IniEntry {
    std::string key;
    std::string raw;  // as written in the file, "%" escapes not yet undone
    int line = 0;     // where the entry starts in its file, from 1 (0 for entries built in memory)
};

struct IniSection {
    std::string name;
    std::vector<IniEntry> entries;

    // The readable value of the key; nothing when the key is missing or its value holds a lone "%".
    std::optional<std::string> value(std::string_view key) const;
    const IniEntry* find(std::string_view key) const;
    // Appends an entry holding `value` exactly (escaped for the file).
    void add(std::string key, std::string_view value);
};

// The readable form of a raw value, or nothing for a lone "%".
std::optional<std::string> decodeIniValue(std::string_view raw);
// The raw form that writeIni and parseIni give back as `value`, byte for byte.
std::string encodeIniValue(std::string_view value);

// The sections of a file's text (a UTF-8 byte order mark at the start is skipped; CR LF and LF both
// end lines). Fails, naming the line, on text that is not UTF-8, an entry outside any section, a line
// that is neither section, entry nor comment, and repeated sections or keys.
Result<std::vector<IniSection>> parseIni(std::string_view text);

// The same reading of a file, one section at a time so a large file is never held whole: the file
// is read through once to check it (nothing is handed on from a file that fails), then again
// handing each section to `each` in file order; `each` failing stops the reading with its reason.
// Files over `maxBytes` are refused unread.
Status readIniFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                   const std::function<Status(IniSection&&)>& each);

// "[name]" then "key = value" lines and an empty line after each section, CR LF line ends. Line
// breaks inside a value become continuation lines; a section name loses its line feeds.
std::string writeIni(const std::vector<IniSection>& sections);

}  // namespace tomewick
