// The rule exchange file reader: any bytes as a file. Whatever it accepts must survive being written
// again (ErrorDatas.ini copies sections as read), and reading the presets never fails on content.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_input.h"
#include "sites/exchange_file.h"
#include "sites/ini_file.h"

using namespace tomewick;
using tomewick::fuzz::require;

namespace {

bool sameSections(const std::vector<IniSection>& a, const std::vector<IniSection>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].entries.size() != b[i].entries.size()) {
            return false;
        }
        for (std::size_t k = 0; k < a[i].entries.size(); ++k) {
            if (a[i].entries[k].key != b[i].entries[k].key || a[i].entries[k].raw != b[i].entries[k].raw) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto sections = parseIni(text);
    if (sections) {
        auto again = parseIni(writeIni(*sections));
        require(again.ok(), "what the reader accepts, written again, is read again");
        require(sameSections(*sections, *again), "writing and reading again keeps every section and entry");
        for (const IniSection& s : *sections) {
            for (const IniEntry& e : s.entries) {
                if (auto value = decodeIniValue(e.raw)) {
                    require(decodeIniValue(encodeIniValue(*value)) == value, "an encoded value reads back");
                    IniSection one{"s", {}};
                    one.add("k", *value);
                    auto back = parseIni(writeIni({one}));
                    require(back.ok() && back->size() == 1 && back->front().value("k") == value,
                            "a value written to a file reads back byte for byte");
                }
            }
        }
    }
    auto file = readExchangeText(text);
    if (file) {
        require(file->sectionCount == static_cast<int>(file->presets.size()) + (file->versionSection ? 1 : 0),
                "every section is the version section or a preset");
        for (const IniSection& section : file->presets) {
            const ParsedPreset preset = parsePresetSection(section, file->version);
            if (preset.outcome == PresetOutcome::Ready) {
                require(preset.rules.size() >= 12 && preset.rules.size() <= 24,
                        "a readable preset has 12 to 24 rules");
            } else {
                require(preset.rules.empty(), "an unreadable preset brings no rules");
            }
        }
    }
    return 0;
}
