#include "sites/ini_file.h"

#include <fstream>
#include <system_error>
#include <unordered_set>

#include <optional>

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

// The length of the well-formed UTF-8 sequence at s[i], or 0 when the byte there starts none.
std::size_t utf8SequenceAt(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, min = 0x10000, cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = utf8SequenceAt(s, i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

void appendEscaped(std::string& out, char c) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto b = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[b >> 4];
    out += kHex[b & 0xF];
}

// One line of a value as the file holds it: the characters the reader would trim, take for a comment
// or refuse are escaped, everything else stays readable.
void appendLine(std::string& out, std::string_view line, bool continuation) {
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        const std::size_t len = utf8SequenceAt(line, i);
        const bool edge = i == 0 || i + 1 == line.size();
        const bool commentStart = i == 0 && continuation && (c == '#' || c == ';');
        if (len == 0 || c == '\r' || c == '\0' || (edge && isBlank(c)) || commentStart) {
            appendEscaped(out, c);
            ++i;
        } else if (c == '%') {
            out += "%%";
            ++i;
        } else {
            out.append(line.substr(i, len));
            i += len;
        }
    }
}

// Turns lines of text into sections, checking what the dialect asks of them.
class IniParser {
public:
    explicit IniParser(std::function<Status(IniSection&&)> each) : m_each(std::move(each)) {}

    Status line(std::string_view line) {
        ++m_lineNo;
        if (m_lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);
        }
        if (!isUtf8(line)) {
            return fail("不是 UTF-8 文本");
        }
        if (line.find('\0') != std::string_view::npos) {
            return fail("含有空字符");
        }
        const std::string_view stripped = trim(line);
        if (stripped.starts_with('#') || stripped.starts_with(';')) {
            return success();
        }
        if (stripped.empty()) {
            if (m_current) {
                ++m_pendingEmpty;
            }
            return success();
        }
        if (m_current && isBlank(line.front())) {
            for (; m_pendingEmpty > 0; --m_pendingEmpty) {
                m_current->raw += '\n';
            }
            m_current->raw += '\n';
            m_current->raw += stripped;
            return success();
        }
        m_pendingEmpty = 0;
        if (stripped.front() == '[') {
            const std::size_t close = stripped.rfind(']');
            if (close != std::string_view::npos && close >= 2) {
                std::string name(stripped.substr(1, close - 1));
                if (!m_sectionNames.insert(name).second) {
                    return fail("：小节“" + name + "”重复");
                }
                if (Status handed = handOn(); !handed) {
                    return handed;
                }
                m_section = IniSection{std::move(name), {}};
                m_current = nullptr;
                return success();
            }
        }
        const std::size_t delimiter = stripped.find_first_of("=:");
        if (delimiter == std::string_view::npos) {
            return fail("既不是小节也不是“键 = 值”");
        }
        if (!m_section) {
            return fail("的条目不在任何小节中");
        }
        const std::string_view key = trim(stripped.substr(0, delimiter));
        if (key.empty()) {
            return fail("的键为空");
        }
        // Sections hold a few dozen keys: a scan costs less than a set of lowered copies.
        for (const IniEntry& e : m_section->entries) {
            if (equalsIgnoringAsciiCase(e.key, key)) {
                return fail("：键“" + std::string(key) + "”在小节中重复");
            }
        }
        m_section->entries.push_back(
            {std::string(key), std::string(trim(stripped.substr(delimiter + 1))), m_lineNo});
        m_current = &m_section->entries.back();
        return success();
    }

    Status finish() { return handOn(); }

private:
    Status fail(const std::string& why) const {
        return Status::failure("第 " + std::to_string(m_lineNo) + " 行" + why);
    }
    Status handOn() {
        m_current = nullptr;
        if (!m_section) {
            return success();
        }
        IniSection done = std::move(*m_section);
        m_section.reset();
        return m_each ? m_each(std::move(done)) : success();
    }

    std::function<Status(IniSection&&)> m_each;
    std::optional<IniSection> m_section;
    std::unordered_set<std::string> m_sectionNames;
    IniEntry* m_current = nullptr;  // the entry continuation lines extend
    int m_pendingEmpty = 0;         // empty lines inside a value, kept only when a continuation follows
    int m_lineNo = 0;
};

// Every line of the file through the parser; the file must not grow past what was checked.
Status parseFile(const std::filesystem::path& file, IniParser& parser) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return Status::failure("无法打开文件");
    }
    std::string line;
    while (std::getline(in, line)) {
        if (Status s = parser.line(line); !s) {
            return s;
        }
    }
    if (in.bad()) {
        return Status::failure("读取失败");
    }
    return parser.finish();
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
        } else if (i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 && hexDigit(raw[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2]));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

std::string encodeIniValue(std::string_view value) {
    // Empty lines at the end would be dropped as blank lines: their breaks are escaped instead.
    std::size_t keptBreaks = value.size();
    while (keptBreaks > 0 && value[keptBreaks - 1] == '\n') {
        --keptBreaks;
    }
    const std::string_view lines = value.substr(0, keptBreaks);
    std::string out;
    out.reserve(value.size() + 8);
    std::size_t start = 0;
    bool continuation = false;
    while (true) {
        const std::size_t end = lines.find('\n', start);
        appendLine(out,
                   lines.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start),
                   continuation);
        if (end == std::string_view::npos) {
            break;
        }
        out += '\n';
        start = end + 1;
        continuation = true;
    }
    for (std::size_t i = keptBreaks; i < value.size(); ++i) {
        out += "%0A";
    }
    return out;
}

const IniEntry* IniSection::find(std::string_view key) const {
    for (const IniEntry& e : entries) {
        if (equalsIgnoringAsciiCase(e.key, key)) {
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
    std::vector<IniSection> sections;
    IniParser parser([&](IniSection&& s) {
        sections.push_back(std::move(s));
        return success();
    });
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (Status s = parser.line(text.substr(pos, end - pos)); !s) {
            return Result<std::vector<IniSection>>::failure(s.error());
        }
        pos = end + 1;
    }
    if (Status s = parser.finish(); !s) {
        return Result<std::vector<IniSection>>::failure(s.error());
    }
    return sections;
}

Status readIniFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                   const std::function<Status(IniSection&&)>& each) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        return Status::failure("无法打开文件");
    }
    if (size > maxBytes) {
        constexpr std::uintmax_t kMegabyte = std::uintmax_t{1024} * 1024;
        return Status::failure("文件过大（" + std::to_string(size / kMegabyte) + " MB，最多 " +
                               std::to_string(maxBytes / kMegabyte) + " MB）");
    }
    IniParser check(nullptr);
    if (Status s = parseFile(file, check); !s) {
        return s;
    }
    IniParser hand(each);
    return parseFile(file, hand);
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
