#pragma once

// A site's request settings (User-Agent, Referer, further headers, proxy) stored as preset rows beside
// the rule rows (system.db CaptureSetup) and as a task's rows of type 6 (task.db CaptureSetup), which
// the rule readers pass over.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/request_profile.h"
#include "engine/result.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/site_store.h"

namespace tomewick {

struct RequestKeyInfo {
    std::string_view label;  // the entry's name in rule exchange files
    std::string_view key;
    bool exported;  // the proxy belongs to the user's network and stays out of exchange files
};

inline constexpr std::array<RequestKeyInfo, 5> STRS_REQUEST_KEYS = {{
    {"浏览器标识", "UserAgent", true},
    {"来源页", "Referer", true},
    {"请求头", "Headers", true},
    {"代理", "Proxy", false},
    {"浏览器渲染", "Render", true},
}};

// The task rows' type.
inline constexpr int INT_TASK_REQUEST_ROW = 6;

const RequestKeyInfo* findRequestKey(std::string_view key);
const RequestKeyInfo* findRequestLabel(std::string_view label);

// Fails with the reason when `value` cannot be the key's value (a header line that is not
// "Name: Value", a control character, a proxy of another scheme).
Status checkRequestValue(std::string_view key, std::string_view value);

// The profile of stored rows (key -> value); unknown keys and values that fail their check are left out.
RequestProfile requestProfileFromRows(const std::map<std::string, std::string>& rows);
// The rows of a profile, only the keys that hold a value, in STRS_REQUEST_KEYS order.
std::vector<SiteRule> requestRows(const RequestProfile& profile);

// The preset's request settings (its rule rows are left alone); replaces what was stored.
Status writePresetRequest(Connection& connection, std::int64_t site_id, const RequestProfile& profile);
Status writePresetRequest(const ProgramFolder& folder, std::int64_t site_id, const RequestProfile& profile);
RequestProfile readPresetRequest(const ProgramFolder& folder, std::int64_t site_id);

// A task's own request settings, inside the caller's transaction; replaces what was stored.
Status writeTaskRequest(Connection& connection, std::int64_t task_id, const RequestProfile& profile);
Status writeTaskRequest(const ProgramFolder& folder, std::int64_t task_id, const RequestProfile& profile);
// Empty when the task stores none.
RequestProfile readTaskRequest(const ProgramFolder& folder, std::int64_t task_id);
// The settings of the first preset of the address's domain, without the settings' proxy; empty when none.
RequestProfile presetRequestForAddress(const ProgramFolder& folder, const std::string& url);

// `profile` as its fetches go out: with the settings' proxy when it names none (the wizard's and the
// editor's settings, which are kept without it).
RequestProfile withSettingsProxy(const ProgramFolder& folder, RequestProfile profile);
// What pages of `url` are asked with when nothing of a task says otherwise: the settings of the first
// preset of the address's domain, the settings' proxy when the preset names none.
RequestProfile requestProfileForAddress(const ProgramFolder& folder, const std::string& url);
// A task's: its own rows when it stores any, else requestProfileForAddress of its address; the
// settings' proxy when neither names one.
RequestProfile requestProfileForTask(const ProgramFolder& folder, std::int64_t task_id,
                                     const std::string& url);

}  // namespace tomewick
