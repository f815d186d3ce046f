#include "storage/settings.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "engine/constants.h"
#include "engine/encoding.h"
#include "engine/request_profile.h"
#include "engine/text_lines.h"
#include "storage/db_operations.h"

namespace tomewick {

int clampSetting(const SettingRange& range, int value) {
    return std::clamp(value, range.min, range.max);
}

namespace {

int readNumber(const ProgramFolder& folder, Connection* connection, const SettingRange& range, int def) {
    // A sentinel no valid setting can hold tells "not a whole number" apart from a stored value.
    constexpr std::int64_t kNotNumber = std::numeric_limits<std::int64_t>::min();
    const std::int64_t value = sqlInt(getDatabSetup(folder, range.key, connection), kNotNumber);
    if (value == kNotNumber || value < range.min || value > range.max) {
        return def;
    }
    return static_cast<int>(value);
}

std::optional<std::string> outputCode(std::string_view stored) {
    const std::string upper = upperAscii(stored);
    for (std::string_view code : STRS_OUTPUT_CODE) {
        if (upper == code) {
            return std::string(code);
        }
    }
    return std::nullopt;
}

std::string joinedSignatures(std::string_view text) {
    std::string out;
    for (const std::string& line : signatureLines(text)) {
        if (!out.empty()) {
            out += '\n';
        }
        out += line;
    }
    return out;
}

}  // namespace

std::vector<std::string> signatureLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line : splitLines(text)) {
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t' || line.front() == '\r')) {
            line.remove_prefix(1);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        if (!line.empty() && std::find(lines.begin(), lines.end(), line) == lines.end()) {
            lines.emplace_back(line);
        }
    }
    return lines;
}

Settings loadSettings(const ProgramFolder& folder, int threadDefault) {
    Settings settings;
    settings.Thread = threadDefault;
    settings.SavePath = folder.downloadDir().string();
    // A missing table reads as all defaults, without a diagnostic per key.
    createSetupTable(folder);
    Result<Connection> connection = Connection::open(folder.database(SYSTEM_DB));
    if (!connection) {
        return settings;
    }
    Connection* c = &*connection;
    // One read transaction for every key: a statement of its own locks and looks at the file each time.
    const bool reading = c->exec("BEGIN").ok();
    settings.TipTime = readNumber(folder, c, SETTING_TIP_TIME, SETTING_TIP_TIME.def);
    settings.Timeout = readNumber(folder, c, SETTING_TIMEOUT, SETTING_TIMEOUT.def);
    settings.TryTime = readNumber(folder, c, SETTING_TRY_TIME, SETTING_TRY_TIME.def);
    settings.Thread = readNumber(folder, c, SETTING_THREAD, threadDefault);
    settings.SaveModel = readNumber(folder, c, SETTING_SAVE_MODEL, SETTING_SAVE_MODEL.def);
    settings.AutoTry = readNumber(folder, c, SETTING_AUTO_TRY, SETTING_AUTO_TRY.def);
    settings.TextConvert = readNumber(folder, c, SETTING_TEXT_CONVERT, SETTING_TEXT_CONVERT.def);
    settings.PoliteCapture = readNumber(folder, c, SETTING_POLITE_CAPTURE, SETTING_POLITE_CAPTURE.def);
    settings.EpubVersion = readNumber(folder, c, SETTING_EPUB_VERSION, SETTING_EPUB_VERSION.def);
    settings.Illustrations = readNumber(folder, c, SETTING_ILLUSTRATIONS, SETTING_ILLUSTRATIONS.def);
    settings.EbookFormat = readNumber(folder, c, SETTING_EBOOK_FORMAT, SETTING_EBOOK_FORMAT.def);
    settings.BlockSignatures = getDatabSetup(folder, "BlockSignatures", c);
    settings.Proxy = getDatabSetup(folder, "Proxy", c);
    if (!checkProxy(settings.Proxy)) {
        settings.Proxy.clear();
    }
    settings.Code = outputCode(getDatabSetup(folder, "Code", c)).value_or(std::string(SRE_CONVER_CODE));
    std::string savePath = getDatabSetup(folder, "SavePath", c);
    if (!savePath.empty()) {
        settings.SavePath = std::move(savePath);
    }
    if (reading) {
        (void)c->exec("COMMIT");
    }
    return settings;
}

bool saveSettings(const ProgramFolder& folder, const Settings& settings) {
    if (!createSetupTable(folder)) {
        return false;
    }
    auto write = [&](Connection& connection) {
        Connection* c = &connection;
        auto number = [&](const SettingRange& range, int value) {
            return updateDbSetup(folder, range.key, std::to_string(clampSetting(range, value)), c);
        };
        const std::string code = outputCode(settings.Code).value_or(std::string(SRE_CONVER_CODE));
        // The dialog's order of saving.
        bool ok =
            number(SETTING_TIMEOUT, settings.Timeout) && number(SETTING_TRY_TIME, settings.TryTime) &&
            number(SETTING_THREAD, settings.Thread) && updateDbSetup(folder, "Code", code, c) &&
            number(SETTING_TIP_TIME, settings.TipTime) &&
            updateDbSetup(folder, "SavePath", settings.SavePath, c) &&
            number(SETTING_SAVE_MODEL, settings.SaveModel) && number(SETTING_AUTO_TRY, settings.AutoTry) &&
            number(SETTING_TEXT_CONVERT, settings.TextConvert) &&
            number(SETTING_POLITE_CAPTURE, settings.PoliteCapture) &&
            number(SETTING_EPUB_VERSION, settings.EpubVersion) &&
            number(SETTING_ILLUSTRATIONS, settings.Illustrations) &&
            number(SETTING_EBOOK_FORMAT, settings.EbookFormat) &&
            updateDbSetup(folder, "BlockSignatures", joinedSignatures(settings.BlockSignatures), c) &&
            updateDbSetup(folder, "Proxy", checkProxy(settings.Proxy) ? settings.Proxy : std::string(), c);
        return ok ? success() : Status::failure("updateDbSetup");
    };
    return inTransaction(folder.database(SYSTEM_DB), write).ok();
}

}  // namespace tomewick
