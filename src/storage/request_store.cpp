#include "storage/request_store.h"

#include "engine/url.h"
#include "storage/db_operations.h"
#include "storage/preset_store.h"
#include "storage/settings.h"
#include "storage/table_layouts.h"

namespace tomewick {

const RequestKeyInfo* findRequestKey(std::string_view key) {
    for (const RequestKeyInfo& info : STRS_REQUEST_KEYS) {
        if (info.key == key) {
            return &info;
        }
    }
    return nullptr;
}

const RequestKeyInfo* findRequestLabel(std::string_view label) {
    for (const RequestKeyInfo& info : STRS_REQUEST_KEYS) {
        if (info.label == label) {
            return &info;
        }
    }
    return nullptr;
}

Status checkRequestValue(std::string_view key, std::string_view value) {
    if (key == "Headers") {
        auto headers = parseHeaderLines(value);
        return headers ? success() : Status::failure(headers.error());
    }
    if (key == "Proxy") {
        return checkProxy(value);
    }
    if (key == "UserAgent" || key == "Referer") {
        return checkHeaderValue(value);
    }
    if (key == "Render") {
        return value == "0" || value == "1" || value == "2" || value == "3"
                   ? success()
                   : Status::failure(
                         "浏览器渲染应为 0（不使用）、1（目录页）、2（章节页）或 3（目录页和章节页）");
    }
    return success();
}

RequestProfile requestProfileFromRows(const std::map<std::string, std::string>& rows) {
    RequestProfile profile;
    for (const auto& [key, value] : rows) {
        if (!findRequestKey(key) || !checkRequestValue(key, value)) {
            continue;
        }
        if (key == "UserAgent") {
            profile.userAgent = value;
        } else if (key == "Referer") {
            profile.referer = value;
        } else if (key == "Headers") {
            profile.headers = parseHeaderLines(value).valueOr({});
        } else if (key == "Proxy") {
            profile.proxy = value;
        } else if (key == "Render") {
            profile.render = value[0] - '0';
        }
    }
    return profile;
}

std::vector<SiteRule> requestRows(const RequestProfile& profile) {
    std::vector<SiteRule> rows;
    auto add = [&rows](std::string_view key, std::string value) {
        if (!value.empty()) {
            rows.emplace_back(std::string(key), std::move(value));
        }
    };
    add("UserAgent", profile.userAgent);
    add("Referer", profile.referer);
    add("Headers", headerLines(profile.headers));
    add("Proxy", profile.proxy);
    add("Render", profile.render == RENDER_NONE ? std::string() : std::to_string(profile.render));
    return rows;
}

namespace {

std::string requestKeyList() {
    std::string list;
    for (const RequestKeyInfo& info : STRS_REQUEST_KEYS) {
        list += list.empty() ? "" : ", ";
        list += "'" + std::string(info.key) + "'";
    }
    return list;
}

std::map<std::string, std::string> rowsOf(const Result<std::vector<SqlRow>>& rows) {
    std::map<std::string, std::string> map;
    if (rows) {
        for (const SqlRow& row : *rows) {
            map[sqlText(row[0])] = sqlText(row[1]);
        }
    }
    return map;
}

}  // namespace

Status writePresetRequest(Connection& connection, std::int64_t site_id, const RequestProfile& profile) {
    if (Status s = connection.exec(DDL_SITE_CAPTURE_SETUP); !s) {
        return s;
    }
    if (Status s = connection.exec(
            "DELETE FROM CaptureSetup WHERE site_id = ? AND name IN (" + requestKeyList() + ")", {site_id});
        !s) {
        return s;
    }
    for (const auto& [key, value] : requestRows(profile)) {
        if (Status s = connection.exec("INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)",
                                       {site_id, key, value});
            !s) {
            return s;
        }
    }
    return success();
}

Status writePresetRequest(const ProgramFolder& folder, std::int64_t site_id, const RequestProfile& profile) {
    return inTransaction(folder.database(SYSTEM_DB), [&](Connection& connection) {
        return writePresetRequest(connection, site_id, profile);
    });
}

RequestProfile readPresetRequest(const ProgramFolder& folder, std::int64_t site_id) {
    return requestProfileFromRows(
        rowsOf(getDatabFromSQL(folder,
                               "SELECT name, value FROM CaptureSetup WHERE site_id = ? AND name IN (" +
                                   requestKeyList() + ") ORDER BY id",
                               {site_id})));
}

Status writeTaskRequest(Connection& connection, std::int64_t task_id, const RequestProfile& profile) {
    const std::int64_t type = INT_TASK_REQUEST_ROW;
    if (Status s =
            connection.exec("DELETE FROM CaptureSetup WHERE task_id = ? AND type = ?", {task_id, type});
        !s) {
        return s;
    }
    for (const auto& [key, value] : requestRows(profile)) {
        if (Status s = connection.exec(
                "INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) "
                "VALUES (?, ?, 0, ?, '', '', ?, 0)",
                {task_id, type, key, value});
            !s) {
            return s;
        }
    }
    return success();
}

Status writeTaskRequest(const ProgramFolder& folder, std::int64_t task_id, const RequestProfile& profile) {
    return inTransaction(folder.database(TASK_DB), [&](Connection& connection) {
        return writeTaskRequest(connection, task_id, profile);
    });
}

RequestProfile readTaskRequest(const ProgramFolder& folder, std::int64_t task_id) {
    return requestProfileFromRows(rowsOf(getDatabFromSQL(
        folder, "SELECT name, value FROM CaptureSetup WHERE task_id = ? AND type = ? ORDER BY id",
        {task_id, static_cast<std::int64_t>(INT_TASK_REQUEST_ROW)}, TASK_DB)));
}

namespace {

RequestProfile firstPresetProfile(const ProgramFolder& folder, const std::string& url) {
    const std::string domain = getDomainFromeUrl(url);
    if (domain.empty()) {
        return {};
    }
    auto sites = findWebSitesByDomain(folder, domain);
    if (!sites || sites->empty()) {
        return {};
    }
    return readPresetRequest(folder, sites->front().id);
}

}  // namespace

RequestProfile presetRequestForAddress(const ProgramFolder& folder, const std::string& url) {
    return firstPresetProfile(folder, url);
}

RequestProfile withSettingsProxy(const ProgramFolder& folder, RequestProfile profile) {
    if (profile.proxy.empty()) {
        const std::string proxy = loadSettings(folder).Proxy;
        if (checkProxy(proxy)) {
            profile.proxy = proxy;
        }
    }
    return profile;
}

RequestProfile requestProfileForAddress(const ProgramFolder& folder, const std::string& url) {
    return withSettingsProxy(folder, firstPresetProfile(folder, url));
}

RequestProfile requestProfileForTask(const ProgramFolder& folder, std::int64_t task_id,
                                     const std::string& url) {
    RequestProfile profile = readTaskRequest(folder, task_id);
    if (profile.empty()) {
        profile = firstPresetProfile(folder, url);
    }
    return withSettingsProxy(folder, std::move(profile));
}

}  // namespace tomewick
