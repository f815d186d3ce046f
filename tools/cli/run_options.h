#pragma once

// The options of `run` (and of `update`, which ends in a run), parsed once: a setting is overridden only
// by an option that was given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chinese_convert.h"
#include "engine/result.h"

namespace tomewick::cli {

struct RunOptions {
    std::int64_t taskId = 0;
    int mode = 1;                              // CAPTURE_SMART unless --mode says otherwise
    std::optional<int> timeout;                // --timeout: wins over the setting Timeout
    std::optional<int> tries;                  // --try: wins over the setting TryTime
    std::optional<TextConversion> conversion;  // --convert: wins over the setting TextConvert
    std::optional<std::string> format;         // --format azw3|mobi|pdf|docx: the book in that format as well
    bool writeAnyway = false;
    bool resetPace = false;   // --reset-pace: the pace learned on the task's sites is forgotten first
    bool keepListed = false;  // --keep-listed: refused chapters kept with the text they were refused with
    bool json = false;
    bool quiet = false;
    bool help = false;  // nothing else is checked then
};

// The failure text is the usage error to print (it names the option).
Result<RunOptions> parseRunOptions(const std::vector<std::string>& args);

}  // namespace tomewick::cli
