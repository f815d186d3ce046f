#include "sites/ini_file.h"

#include <cstdint>
#include <set>

namespace tomewick {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && isBlank(s.back())) {
        s.remove_suffix(1);
    }
    return s;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The offset of the first byte that does not belong to well-formed UTF-8, or npos.
std::size_t invalidUtf8At(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        std::uint32_t min = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return i;
        }
        if (i + len > s.size()) {
            return i;
        }
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) {
                return i;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return i;
        }
        i += len;
    }
    return std::string_view::npos;
}

}  // namespace

std::optional<std::string> decodeIniValue(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out += raw[i];
        } else if (i + 1 < raw.size() && raw[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string encodeIniValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

const IniEntry* IniSection::find(std::string_view key) const {
    const std::string wanted = lowerAscii(key);
    for (const IniEntry& e : entries) {
        if (lowerAscii(e.key) == wanted) {
            return &e;
        }
    }
    return nullptr;
}

std::optional<std::string> IniSection::value(std::string_view key) const {
    const IniEntry* e = find(key);
    return e ? decodeIniValue(e->raw) : std::nullopt;
}

void IniSection::add(std::string key, std::string_view value) {
    entries.push_back({std::move(key), encodeIniValue(value)});
}

Result<std::vector<IniSection>> parseIni(std::string_view text) {
    using R = Result<std::vector<IniSection>>;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    if (std::size_t bad = invalidUtf8At(text); bad != std::string_view::npos) {
        return R::failure("不是 UTF-8 文本（第 " + std::to_string(bad + 1) + " 字节）");
    }
    if (text.find('\0') != std::string_view::npos) {
        return R::failure("含有空字符");
    }
    std::vector<IniSection> sections;
    std::set<std::string> sectionNames;
    std::set<std::string> keys;   // of the current section, lower case
    IniEntry* current = nullptr;  // the entry continuation lines extend
    int pendingEmpty = 0;         // empty lines inside a value, kept only when a continuation follows
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        const std::string_view stripped = trim(line);
        auto fail = [&](const std::string& why) {
            return R::failure("第 " + std::to_string(lineNo) + " 行" + why);
        };
        if (stripped.starts_with('#') || stripped.starts_with(';')) {
            continue;
        }
        if (stripped.empty()) {
            if (current) {
                ++pendingEmpty;
            }
            continue;
        }
        if (current && isBlank(line.front())) {
            for (; pendingEmpty > 0; --pendingEmpty) {
                current->raw += '\n';
            }
            current->raw += '\n';
            current->raw += stripped;
            continue;
        }
        pendingEmpty = 0;
        if (stripped.front() == '[') {
            const std::size_t close = stripped.rfind(']');
            if (close != std::string_view::npos && close >= 2) {
                std::string name(stripped.substr(1, close - 1));
                if (!sectionNames.insert(name).second) {
                    return fail("：小节“" + name + "”重复");
                }
                sections.push_back({std::move(name), {}});
                keys.clear();
                current = nullptr;
                continue;
            }
        }
        const std::size_t delimiter = stripped.find_first_of("=:");
        if (delimiter == std::string_view::npos) {
            return fail("既不是小节也不是“键 = 值”");
        }
        if (sections.empty()) {
            return fail("的条目不在任何小节中");
        }
        const std::string_view key = trim(stripped.substr(0, delimiter));
        if (key.empty()) {
            return fail("的键为空");
        }
        if (!keys.insert(lowerAscii(key)).second) {
            return fail("：键“" + std::string(key) + "”在小节中重复");
        }
        IniSection& section = sections.back();
        section.entries.push_back({std::string(key), std::string(trim(stripped.substr(delimiter + 1)))});
        current = &section.entries.back();
    }
    return sections;
}

std::string writeIni(const std::vector<IniSection>& sections) {
    std::string out;
    for (const IniSection& section : sections) {
        out += '[';
        for (char c : section.name) {
            if (c != '\n') {
                out += c;
            }
        }
        out += "]\r\n";
        for (const IniEntry& e : section.entries) {
            out += e.key;
            out += " = ";
            for (char c : e.raw) {
                if (c == '\n') {
                    out += "\r\n\t";
                } else {
                    out += c;
                }
            }
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace tomewick
