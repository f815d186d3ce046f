#pragma once

// The rule exchange file: presets written to and read from INI files of version 3 (a "VERSION"
// section, then one section per preset named by its domain) and of version 2 (no version section,
// sections named "单书籍 "/"多书籍 " + name + three characters, selection models counted from 1).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/result.h"
#include "sites/ini_file.h"
#include "storage/site_store.h"

namespace tomewick {

inline constexpr std::string_view STR_VERSION_SECTION = "VERSION";

// A preset as the exchange file carries it: base values and rule rows (key, value) in row order.
struct ExchangePreset {
    SiteRow site;
    std::vector<SiteRule> rules;
};

// The version section and one section per preset. Section names are the domains; a domain that is
// taken already gets " (2)", " (3)" … so every preset keeps its own section. Rule rows under unknown
// keys are left out; a key stored twice is written once with its later value.
std::vector<IniSection> buildExportSections(const std::vector<ExchangePreset>& presets);

struct ExchangeFile {
    int version = 2;
    std::optional<IniSection> versionSection;
    std::vector<IniSection> presets;  // in file order
    int sectionCount = 0;             // all sections, the version section included
};

// The version a "版本" value names: the number between its first character and the first "."; 3
// when there is none.
int parseExchangeVersion(std::string_view value);

// The first section of a version 3 file ("VERSION" in any case) and the version its "版本" names.
bool isVersionSection(const IniSection& section);
int versionOf(const IniSection& versionSection);
// Whether any entry of the section is one an exchange file has (a base entry or a rule label).
bool holdsExchangeEntries(const IniSection& section);

// Fails with the reason when the text is not an exchange file: not INI as the reader takes it, no
// section, or (without a version section) no section holding any entry an exchange file has.
Result<ExchangeFile> readExchangeText(std::string_view text);

enum class PresetOutcome {
    Ready,        // everything read; `site` and `rules` hold it
    MissingBase,  // 名称 (version 3), 网址, 编码, 备注 or 章节编码 (version 3) cannot be read
    FailedRule,   // one of the first twelve rules cannot be read (or, version 2, is not a number)
    BadValue,     // a rule's value holds a lone "%" or lies outside what the rule can take
};

struct ParsedPreset {
    PresetOutcome outcome = PresetOutcome::Ready;
    std::string name;
    SiteRow site;                 // sort not set
    std::vector<SiteRule> rules;  // in key order; rules 13-24 that are missing are left out
    std::string problem;          // BadValue: the line and the entry, for the report
};

// The preset's name as its section gives it (version 2: the section name without its last three
// characters and every "单书籍 " / "多书籍 ").
std::string presetSectionName(const IniSection& section, int version);
ParsedPreset parsePresetSection(const IniSection& section, int version);

}  // namespace tomewick
