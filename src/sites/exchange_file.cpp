#include "sites/exchange_file.h"

#include <set>

#include "engine/book_info.h"
#include "engine/constants.h"
#include "engine/url.h"
#include "engine/utf8.h"
#include "storage/request_store.h"
#include "storage/rule_set.h"

namespace tomewick {

namespace {

constexpr std::string_view kName = "名称";
constexpr std::string_view kCode = "编码";
constexpr std::string_view kTextCode = "章节编码";
constexpr std::string_view kUrl = "网址";
constexpr std::string_view kNote = "备注";
constexpr std::string_view kVersionKey = "版本";
constexpr std::string_view kCountKey = "网站数量";
constexpr std::size_t kRequiredRules = 12;  // DirModel … ContentAttrValue

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
    }
    return text;
}

// The note's raw entry: its line breaks as the two characters backslash and "n", and a backslash and
// "n" of its own text escaped, so the reader gives back exactly the note.
std::string noteForFile(const std::string& note) {
    const std::string lines = replaceAll(note, "\r\n", "\n");
    std::string raw;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = lines.find('\n', start);
        raw += replaceAll(encodeIniValue(std::string_view(lines).substr(start, end - start)), "\\n", "%5Cn");
        if (end == std::string::npos) {
            break;
        }
        raw += "\\n";
        start = end + 1;
    }
    return raw;
}

// The note as the file holds it: "\n" to line breaks before the "%" escapes are undone.
std::optional<std::string> noteFromFile(const IniSection& section) {
    const IniEntry* entry = section.find(kNote);
    return entry ? decodeIniValue(replaceAll(entry->raw, "\\n", "\n")) : std::nullopt;
}

std::string upperAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::optional<int> parseWhole(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

bool isExchangeKey(std::string_view key) {
    for (std::string_view k : {kName, kCode, kTextCode, kUrl, kNote}) {
        if (key == k) {
            return true;
        }
    }
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        if (key == info.label) {
            return true;
        }
    }
    return findRequestLabel(key) != nullptr;
}

}  // namespace

std::vector<IniSection> buildExportSections(const std::vector<ExchangePreset>& presets) {
    std::vector<IniSection> sections;
    IniSection version{std::string(STR_VERSION_SECTION), {}};
    version.add(std::string(kVersionKey), STR_APP_VERSION);
    version.add(std::string(kCountKey), std::to_string(presets.size()));
    sections.push_back(std::move(version));
    std::set<std::string> taken{std::string(STR_VERSION_SECTION)};

    for (const ExchangePreset& preset : presets) {
        std::string base;
        for (char c : preset.site.domain) {
            if (c != '\r' && c != '\n') {
                base += c;
            }
        }
        if (base.empty()) {
            base = "未命名";
        }
        std::string name = base;
        for (int n = 2; !taken.insert(name).second; ++n) {
            name = base + " (" + std::to_string(n) + ")";
        }
        IniSection section{name, {}};
        section.add(std::string(kName), preset.site.name);
        section.add(std::string(kCode), preset.site.code);
        section.add(std::string(kTextCode), preset.site.textCode);
        section.add(std::string(kUrl), preset.site.url);
        section.entries.push_back({std::string(kNote), noteForFile(preset.site.note)});
        // Later rows of a key win, as they do when the rules are read from the database.
        std::vector<std::pair<std::string_view, std::string>> rules;
        for (const SiteRule& rule : preset.rules) {
            const RuleKeyInfo* info = findRuleKey(rule.first);
            const BookRuleKey* book = info ? nullptr : findBookRuleKey(rule.first);
            if (!info && !book) {
                continue;
            }
            const std::string_view label = info ? info->label : book->label;
            bool replaced = false;
            for (auto& kept : rules) {
                if (kept.first == label) {
                    kept.second = rule.second;
                    replaced = true;
                }
            }
            if (!replaced) {
                rules.emplace_back(label, rule.second);
            }
        }
        // The request settings follow the rules, where a reader that knows only the rules passes them by.
        for (const RequestKeyInfo& info : STRS_REQUEST_KEYS) {
            const SiteRule* kept = nullptr;
            for (const SiteRule& rule : preset.rules) {
                kept = rule.first == info.key ? &rule : kept;
            }
            if (info.exported && kept && !kept->second.empty()) {
                rules.emplace_back(info.label, kept->second);
            }
        }
        for (const auto& [label, value] : rules) {
            section.add(std::string(label), value);
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

int parseExchangeVersion(std::string_view value) {
    if (value.empty()) {
        return 3;
    }
    std::size_t first = 0;
    nextCodePoint(value, first);
    const std::size_t dot = value.find('.', first);
    if (dot == std::string_view::npos) {
        return 3;
    }
    return parseWhole(value.substr(first, dot - first)).value_or(3);
}

bool isVersionSection(const IniSection& section) {
    return upperAscii(section.name) == STR_VERSION_SECTION;
}

int versionOf(const IniSection& versionSection) {
    return parseExchangeVersion(versionSection.value(kVersionKey).value_or(""));
}

bool holdsExchangeEntries(const IniSection& section) {
    for (const IniEntry& e : section.entries) {
        if (isExchangeKey(e.key)) {
            return true;
        }
    }
    return false;
}

Result<ExchangeFile> readExchangeText(std::string_view text) {
    using R = Result<ExchangeFile>;
    auto sections = parseIni(text);
    if (!sections) {
        return R::failure(sections.error());
    }
    if (sections->empty()) {
        return R::failure("文件中没有任何小节");
    }
    ExchangeFile file;
    file.sectionCount = static_cast<int>(sections->size());
    auto begin = sections->begin();
    if (isVersionSection(*begin)) {
        file.version = versionOf(*begin);
        file.versionSection = std::move(*begin);
        ++begin;
    }
    file.presets.assign(std::make_move_iterator(begin), std::make_move_iterator(sections->end()));
    if (!file.versionSection) {
        bool any = false;
        for (const IniSection& s : file.presets) {
            any = any || holdsExchangeEntries(s);
        }
        if (!any) {
            return R::failure("没有任何预设网站的条目");
        }
    }
    return file;
}

std::string presetSectionName(const IniSection& section, int version) {
    if (version != 2) {
        return section.value(kName).value_or("");
    }
    const std::size_t count = countCodePoints(section.name);
    std::string name = section.name.substr(0, offsetOfCodePoint(section.name, count >= 3 ? count - 3 : 0));
    name = replaceAll(std::move(name), "单书籍 ", "");
    return replaceAll(std::move(name), "多书籍 ", "");
}

namespace {

ParsedPreset refused(ParsedPreset& parsed, const IniEntry& entry, const std::string& why) {
    parsed.outcome = PresetOutcome::BadValue;
    parsed.rules.clear();
    parsed.problem = (entry.line > 0 ? "第" + std::to_string(entry.line) + "行" : std::string()) + "“" +
                     entry.key + "”" + why;
    return std::move(parsed);
}

}  // namespace

ParsedPreset parsePresetSection(const IniSection& section, int version) {
    ParsedPreset parsed;
    parsed.name = presetSectionName(section, version);
    const bool v2 = version == 2;
    auto url = section.value(kUrl);
    auto code = section.value(kCode);
    auto note = noteFromFile(section);
    auto textCode = v2 ? code : section.value(kTextCode);
    if (!url || !code || !note || !textCode || (!v2 && !section.value(kName))) {
        parsed.outcome = PresetOutcome::MissingBase;
        return parsed;
    }
    parsed.site.name = parsed.name;
    parsed.site.code = *code;
    parsed.site.textCode = *textCode;
    parsed.site.url = *url;
    parsed.site.domain = getDomainFromeUrl(*url);
    parsed.site.note = std::move(*note);

    for (std::size_t i = 0; i < STRS_RULES_DEFINE_NAMES.size(); ++i) {
        const RuleKeyInfo& info = STRS_RULES_DEFINE_NAMES[i];
        const IniEntry* entry = section.find(info.label);
        std::optional<std::string> value = entry ? decodeIniValue(entry->raw) : std::nullopt;
        if (entry && !value) {
            // Dropping it would import a rule other than the one written.
            return refused(parsed, *entry, "的值含有无法识别的“%”");
        }
        if (value && v2 && (info.key == "DirModel" || info.key == "ContentModel")) {
            // Version 2 counted the selection models from 1.
            const std::optional<int> model = parseWhole(*value);
            value = model ? std::optional<std::string>(std::to_string(*model - 1)) : std::nullopt;
        }
        if (value) {
            if (Status fits = checkRuleValue(info.key, *value); !fits) {
                return refused(parsed, *entry, "：" + fits.error());
            }
        }
        if (!value) {
            if (i < kRequiredRules) {
                parsed.outcome = PresetOutcome::FailedRule;
                parsed.rules.clear();
                return parsed;
            }
            continue;
        }
        parsed.rules.emplace_back(std::string(info.key), std::move(*value));
    }
    for (const RequestKeyInfo& info : STRS_REQUEST_KEYS) {
        const IniEntry* entry = info.exported ? section.find(info.label) : nullptr;
        if (!entry) {
            continue;
        }
        std::optional<std::string> value = decodeIniValue(entry->raw);
        if (!value) {
            return refused(parsed, *entry, "的值含有无法识别的“%”");
        }
        if (Status fits = checkRequestValue(info.key, *value); !fits) {
            return refused(parsed, *entry, "：" + fits.error());
        }
        if (!value->empty()) {
            parsed.rules.emplace_back(std::string(info.key), std::move(*value));
        }
    }
    // The book-info rules follow as entries of their own, which a reader without them passes over.
    for (const BookRuleKey& key : STRS_BOOK_RULE_KEYS) {
        const IniEntry* entry = section.find(key.label);
        std::optional<std::string> value = entry ? decodeIniValue(entry->raw) : std::nullopt;
        if (entry && !value) {
            return refused(parsed, *entry, "的值含有无法识别的“%”");
        }
        if (value && !value->empty()) {
            parsed.rules.emplace_back(std::string(key.key), std::move(*value));
        }
    }
    return parsed;
}

}  // namespace tomewick
