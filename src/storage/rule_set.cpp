#include "storage/rule_set.h"

#include <limits>
#include <optional>

#include "engine/constants.h"
#include "storage/db_operations.h"

namespace tomewick {

const std::array<RuleKeyInfo, 24> STRS_RULES_DEFINE_NAMES = {{
    {"目录模式", "DirModel", true, "3"},          {"目录标签名关键字", "DirTagName", false, ""},
    {"目录属性名", "DirAttrName", false, ""},     {"目录属性值", "DirAttrValue", false, ""},
    {"目录正则", "DirRegular", true, "0"},        {"书籍名标签名", "BookNameTag", false, "h2"},
    {"书籍名属性名", "BookNameAttr", false, ""},  {"书籍名属性值", "BookNameValue", false, ""},
    {"内容模式", "ContentModel", true, "3"},      {"内容标签名关键字", "ContentTagName", false, ""},
    {"内容属性名", "ContentAttrName", false, ""}, {"内容属性值", "ContentAttrValue", false, ""},
    {"章节分页", "ContentPage", true, "1"},       {"分页模式", "PageModel", true, "0"},
    {"分页网址", "PageUrl", false, "_2"},         {"修整模式", "TrimModel", true, "0"},
    {"删前端行数", "DelAhead", true, "0"},        {"删后端行数", "DelBehind", true, "0"},
    {"清除表达式1", "CleanAd1", false, ""},       {"清除表达式2", "CleanAd2", false, ""},
    {"清除正则", "AdRegular", true, "1"},         {"目录分布", "DirPage", true, "1"},
    {"目录分页模式", "DirPageModel", true, "0"},  {"目录分页网址", "DirPageUrl", false, "_2"},
}};

namespace {

using Field = std::variant<int RuleSet::*, std::string RuleSet::*>;

// Members in the order of STRS_RULES_DEFINE_NAMES.
const std::array<Field, 24> kFields = {
    &RuleSet::DirModel,     &RuleSet::DirTagName,     &RuleSet::DirAttrName,     &RuleSet::DirAttrValue,
    &RuleSet::DirRegular,   &RuleSet::BookNameTag,    &RuleSet::BookNameAttr,    &RuleSet::BookNameValue,
    &RuleSet::ContentModel, &RuleSet::ContentTagName, &RuleSet::ContentAttrName, &RuleSet::ContentAttrValue,
    &RuleSet::ContentPage,  &RuleSet::PageModel,      &RuleSet::PageUrl,         &RuleSet::TrimModel,
    &RuleSet::DelAhead,     &RuleSet::DelBehind,      &RuleSet::CleanAd1,        &RuleSet::CleanAd2,
    &RuleSet::AdRegular,    &RuleSet::DirPage,        &RuleSet::DirPageModel,    &RuleSet::DirPageUrl,
};

std::optional<std::size_t> keyIndex(std::string_view key) {
    for (std::size_t i = 0; i < STRS_RULES_DEFINE_NAMES.size(); ++i) {
        if (STRS_RULES_DEFINE_NAMES[i].key == key) {
            return i;
        }
    }
    return std::nullopt;
}

// A whole number that fits an int, or nothing.
std::optional<int> parseInt(std::string_view text) {
    constexpr std::int64_t kNot = std::numeric_limits<std::int64_t>::min();
    const std::int64_t value = sqlInt(std::string(text), kNot);
    if (value == kNot || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

const std::string* find(const std::map<std::string, std::string>& map, std::string_view key) {
    auto it = map.find(std::string(key));
    return it == map.end() ? nullptr : &it->second;
}

std::string readText(const std::map<std::string, std::string>& map, std::string_view key) {
    const std::string* value = find(map, key);
    return value != nullptr ? *value : std::string();
}

// The stored index when it is one of the list's, else entry 0.
int readIndex(const std::map<std::string, std::string>& map, std::string_view key, std::size_t listSize) {
    const std::string* value = find(map, key);
    std::optional<int> index = value != nullptr ? parseInt(*value) : std::nullopt;
    return index && *index >= 0 && static_cast<std::size_t>(*index) < listSize ? *index : 0;
}

// Empty text is 0; missing or not a number is the reading default. Counts are never negative.
int readInteger(const std::map<std::string, std::string>& map, std::string_view key, int readingDefault,
                bool count) {
    const std::string* value = find(map, key);
    if (value == nullptr) {
        return readingDefault;
    }
    if (value->empty()) {
        return 0;
    }
    std::optional<int> number = parseInt(*value);
    if (!number || (count && *number < 0)) {
        return readingDefault;
    }
    return *number;
}

}  // namespace

const RuleKeyInfo* findRuleKey(std::string_view key) {
    auto index = keyIndex(key);
    return index ? &STRS_RULES_DEFINE_NAMES[*index] : nullptr;
}

std::string RuleSet::get(std::string_view key) const {
    auto index = keyIndex(key);
    if (!index) {
        return {};
    }
    const Field& field = kFields[*index];
    if (const auto* i = std::get_if<int RuleSet::*>(&field)) {
        return std::to_string(this->**i);
    }
    return this->*std::get<std::string RuleSet::*>(field);
}

Status RuleSet::set(std::string_view key, std::string_view value) {
    auto index = keyIndex(key);
    if (!index) {
        return Status::failure("未知的规则名：" + std::string(key));
    }
    const Field& field = kFields[*index];
    if (const auto* i = std::get_if<int RuleSet::*>(&field)) {
        std::optional<int> number = parseInt(value);
        if (!number) {
            return Status::failure("规则 " + std::string(key) + " 的取值应为整数：" + std::string(value));
        }
        this->** i = *number;
    } else {
        this->*std::get<std::string RuleSet::*>(field) = std::string(value);
    }
    return success();
}

namespace {

struct RuleRange {
    std::string_view key;
    int min;
    std::optional<int> max;  // none: no upper bound
};

// The values each integer key can take; anything else would be run as a rule that cannot select.
constexpr std::array<RuleRange, 11> kRuleRanges = {{
    {"DirModel", 0, 5},
    {"DirRegular", 0, 1},
    {"ContentModel", 0, 3},
    {"ContentPage", 1, std::nullopt},
    {"PageModel", 0, 1},
    {"TrimModel", 0, 6},
    {"DelAhead", 0, 20},
    {"DelBehind", 0, 20},
    {"AdRegular", 0, 1},
    {"DirPage", 0, std::nullopt},
    {"DirPageModel", 0, 1},
}};

}  // namespace

Status checkRuleValue(std::string_view key, std::string_view value) {
    const RuleKeyInfo* info = findRuleKey(key);
    if (!info || !info->integer) {
        return success();
    }
    const std::optional<int> number = parseInt(value);
    if (!number) {
        return Status::failure("规则 " + std::string(key) + " 的取值应为整数：" + std::string(value));
    }
    for (const RuleRange& range : kRuleRanges) {
        if (range.key == key && (*number < range.min || (range.max && *number > *range.max))) {
            const std::string bounds = range.max
                                           ? std::to_string(range.min) + " 到 " + std::to_string(*range.max)
                                           : "不小于 " + std::to_string(range.min);
            return Status::failure("规则 " + std::string(key) + " 的取值应为 " + bounds + " 的整数：" +
                                   std::string(value));
        }
    }
    return success();
}

std::map<std::string, std::string> RuleSet::toMap() const {
    std::map<std::string, std::string> map;
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        map.emplace(std::string(info.key), get(info.key));
    }
    return map;
}

RuleSet decodePresetMap(const std::map<std::string, std::string>& map, RuleSet current) {
    RuleSet r = std::move(current);
    r.DirModel = readIndex(map, "DirModel", STRS_COMBOBOX_MODEL.size());
    r.DirTagName = readText(map, "DirTagName");
    r.DirAttrName = readText(map, "DirAttrName");
    r.DirAttrValue = readText(map, "DirAttrValue");
    r.DirRegular = readInteger(map, "DirRegular", 0, false) != 0 ? 1 : 0;
    r.BookNameTag = readText(map, "BookNameTag");
    r.BookNameAttr = readText(map, "BookNameAttr");
    r.BookNameValue = readText(map, "BookNameValue");
    // The chapter rule offers only the first four selection models.
    r.ContentModel = readIndex(map, "ContentModel", 4);
    r.ContentTagName = readText(map, "ContentTagName");
    r.ContentAttrName = readText(map, "ContentAttrName");
    r.ContentAttrValue = readText(map, "ContentAttrValue");
    r.TrimModel = readIndex(map, "TrimModel", STRS_COMBOBOX_TRIM_TEXT.size());
    r.DelAhead = readInteger(map, "DelAhead", 0, true);
    r.DelBehind = readInteger(map, "DelBehind", 0, true);
    r.CleanAd1 = readText(map, "CleanAd1");
    r.CleanAd2 = readText(map, "CleanAd2");
    r.AdRegular = readInteger(map, "AdRegular", 0, false) != 0 ? 1 : 0;

    const int contentPage = readInteger(map, "ContentPage", 0, true);
    if (contentPage > 1) {
        r.ContentPage = contentPage;
        r.PageModel = readIndex(map, "PageModel", STRS_COMBOBOX_PAGES_MODEL.size());
        r.PageUrl = readText(map, "PageUrl");
    } else {
        r.ContentPage = 1;
    }
    const int dirPage = readInteger(map, "DirPage", 1, true);
    if (dirPage != 1) {
        r.DirPage = dirPage;
        r.DirPageModel = readIndex(map, "DirPageModel", STRS_COMBOBOX_PAGES_MODEL.size());
        r.DirPageUrl = readText(map, "DirPageUrl");
    } else {
        r.DirPage = 1;
    }
    return r;
}

std::int64_t ruleInt(const RuleValue& value, std::int64_t fallback) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    return sqlInt(std::get<std::string>(value), fallback);
}

std::string ruleText(const RuleValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return std::to_string(*i);
    }
    return std::get<std::string>(value);
}

namespace {

RuleValue fieldValue(const RuleSet& rules, std::size_t index) {
    const Field& field = kFields[index];
    if (const auto* i = std::get_if<int RuleSet::*>(&field)) {
        return static_cast<std::int64_t>(rules.**i);
    }
    return rules.*std::get<std::string RuleSet::*>(field);
}

// RuleList position of rule key i: keys 0-20 keep their place, the last three follow the encodings.
constexpr std::size_t listPosition(std::size_t keyIndex) {
    return keyIndex <= 20 ? keyIndex : keyIndex + 2;
}

}  // namespace

RuleList makeRuleList(const RuleSet& rules, std::string tocCode, std::string chapterCode) {
    RuleList list;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        list[listPosition(i)] = fieldValue(rules, i);
    }
    list[21] = std::move(tocCode);
    list[22] = std::move(chapterCode);
    return list;
}

RuleSet ruleSetFromList(const RuleList& list) {
    RuleSet rules;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const RuleValue& value = list[listPosition(i)];
        const Field& field = kFields[i];
        if (const auto* m = std::get_if<int RuleSet::*>(&field)) {
            rules.** m = static_cast<int>(ruleInt(value, 0));
        } else {
            rules.*std::get<std::string RuleSet::*>(field) = ruleText(value);
        }
    }
    return rules;
}

std::map<std::string, std::string> getDictFromDb(const ProgramFolder& folder, std::int64_t site_id) {
    std::map<std::string, std::string> map;
    auto rows = getDatabFromSQL(folder, "SELECT name, value FROM CaptureSetup WHERE site_id = ? ORDER BY id",
                                {site_id});
    if (!rows) {
        return map;
    }
    for (const SqlRow& row : *rows) {
        map.insert_or_assign(sqlText(row[0]), sqlText(row[1]));
    }
    return map;
}

Status writePresetRules(Connection& connection, std::int64_t site_id, const RuleSet& rules, int op) {
    if (op != 0 && op != 1) {
        return Status::failure("unknown rule write " + std::to_string(op));
    }
    auto statement =
        connection.prepare(op == 0 ? "INSERT INTO CaptureSetup (site_id, name, value) VALUES (?, ?, ?)"
                                   : "UPDATE CaptureSetup SET value = ? WHERE site_id = ? AND name = ?");
    if (!statement) {
        return Status::failure(statement.error());
    }
    for (const RuleKeyInfo& info : STRS_RULES_DEFINE_NAMES) {
        const std::string key(info.key);
        Status s = op == 0 ? statement->execute({site_id, key, rules.get(info.key)})
                           : statement->execute({rules.get(info.key), site_id, key});
        if (!s) {
            return s;
        }
    }
    return success();
}

bool createRuleSql(const ProgramFolder& folder, std::int64_t site_id, const RuleSet& rules, int op) {
    if (op != 0 && op != 1) {
        return false;
    }
    auto write = [&](Connection& connection) { return writePresetRules(connection, site_id, rules, op); };
    return inTransaction(folder.database(SYSTEM_DB), write).ok();
}

Status writeTaskRules(Connection& connection, std::int64_t task_id, const RuleList& r) {
    auto statement = connection.prepare(
        "INSERT INTO CaptureSetup (task_id, type, model, name, arrt, code, value, regular) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (!statement) {
        return Status::failure(statement.error());
    }
    auto i = [&](std::size_t n) -> SqlValue { return ruleInt(r[n]); };
    auto t = [&](std::size_t n) -> SqlValue { return ruleText(r[n]); };
    const SqlValue none = std::string();
    const SqlValue zero = std::int64_t{0};
    const std::array<SqlParams, 6> rows = {{
        {task_id, std::int64_t{0}, i(0), t(1), t(2), t(21), t(3), i(4)},
        {task_id, std::int64_t{1}, i(8), t(9), t(10), t(22), t(11), zero},
        {task_id, std::int64_t{2}, zero, t(5), t(6), none, t(7), zero},
        {task_id, std::int64_t{3}, i(12), t(13), t(14), none, none, zero},
        {task_id, std::int64_t{4}, i(15), t(16), t(17), t(18), t(19), i(20)},
        {task_id, std::int64_t{5}, i(23), t(24), t(25), none, none, zero},
    }};
    for (const SqlParams& row : rows) {
        if (Status s = statement->execute(row); !s) {
            return s;
        }
    }
    return success();
}

Result<std::array<std::string, 14>> readCaptureRules(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<std::array<std::string, 14>>;
    auto rows = getDatabFromSQL(folder,
                                "SELECT type, model, name, arrt, code, value, regular FROM CaptureSetup "
                                "WHERE task_id = ? AND type IN (1, 3, 4) ORDER BY id",
                                {task_id}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::array<const SqlRow*, 5> byType{};
    for (const SqlRow& row : *rows) {
        const std::int64_t type = sqlInt(row[0], -1);
        if (type >= 0 && type < 5 && byType[type] == nullptr) {
            byType[type] = &row;
        }
    }
    for (int type : {1, 3, 4}) {
        if (byType[type] == nullptr) {
            return R::failure("task " + std::to_string(task_id) + " has no rule row of type " +
                              std::to_string(type));
        }
    }
    // Columns of a row: 1 model, 2 name, 3 arrt, 4 code, 5 value, 6 regular.
    auto col = [&](int type, int column) { return sqlText((*byType[type])[column]); };
    return std::array<std::string, 14>{col(1, 1), col(1, 2), col(1, 3), col(1, 5), col(1, 4),
                                       col(3, 1), col(3, 2), col(3, 3), col(4, 1), col(4, 2),
                                       col(4, 3), col(4, 4), col(4, 5), col(4, 6)};
}

Result<RuleList> readTaskRules(const ProgramFolder& folder, std::int64_t task_id) {
    using R = Result<RuleList>;
    auto rows = getDatabFromSQL(folder,
                                "SELECT type, model, name, arrt, code, value, regular FROM CaptureSetup "
                                "WHERE task_id = ? ORDER BY id",
                                {task_id}, TASK_DB);
    if (!rows) {
        return R::failure(rows.error());
    }
    std::array<const SqlRow*, 6> byType{};
    for (const SqlRow& row : *rows) {
        const std::int64_t type = sqlInt(row[0], -1);
        if (type >= 0 && type < 6 && byType[type] == nullptr) {
            byType[type] = &row;
        }
    }
    for (int type = 0; type < 6; ++type) {
        if (byType[type] == nullptr) {
            return R::failure("task " + std::to_string(task_id) + " has no rule row of type " +
                              std::to_string(type));
        }
    }
    // Columns of a row: 1 model, 2 name, 3 arrt, 4 code, 5 value, 6 regular; where each entry goes is
    // writeTaskRules' table read backwards.
    auto text = [&](int type, int column) -> RuleValue { return sqlText((*byType[type])[column]); };
    auto number = [&](int type, int column) -> RuleValue { return sqlInt((*byType[type])[column]); };
    RuleList r;
    r[0] = number(0, 1), r[1] = text(0, 2), r[2] = text(0, 3), r[21] = text(0, 4), r[3] = text(0, 5);
    r[4] = number(0, 6);
    r[8] = number(1, 1), r[9] = text(1, 2), r[10] = text(1, 3), r[22] = text(1, 4), r[11] = text(1, 5);
    r[5] = text(2, 2), r[6] = text(2, 3), r[7] = text(2, 5);
    r[12] = number(3, 1), r[13] = text(3, 2), r[14] = text(3, 3);
    r[15] = number(4, 1), r[16] = text(4, 2), r[17] = text(4, 3), r[18] = text(4, 4), r[19] = text(4, 5);
    r[20] = number(4, 6);
    r[23] = number(5, 1), r[24] = text(5, 2), r[25] = text(5, 3);
    return r;
}

Result<std::string> readTocCode(const ProgramFolder& folder, std::int64_t task_id) {
    auto rows =
        getDatabFromSQL(folder, "SELECT code FROM CaptureSetup WHERE task_id = ? AND type = 0 ORDER BY id",
                        {task_id}, TASK_DB);
    if (!rows) {
        return Result<std::string>::failure(rows.error());
    }
    return rows->empty() ? std::string() : sqlText(rows->front().front());
}

}  // namespace tomewick
