#pragma once

// The extraction rules of one website or task under the 24 rule keys, and their three stored forms:
// preset rows (system.db CaptureSetup), the ordered RuleList, and a task's six typed rows (task.db).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "engine/result.h"
#include "storage/database.h"
#include "storage/program_folder.h"

namespace tomewick {

struct RuleKeyInfo {
    std::string_view label;  // the key's name in rule exchange files
    std::string_view key;
    bool integer;
    std::string_view defaultValue;  // value of a new rule set in the wizard
};

// In the order preset rows are written.
extern const std::array<RuleKeyInfo, 24> STRS_RULES_DEFINE_NAMES;

// The key's entry, or nullptr when the key is unknown.
const RuleKeyInfo* findRuleKey(std::string_view key);

struct RuleSet {
    int DirModel = 3;
    std::string DirTagName;
    std::string DirAttrName;
    std::string DirAttrValue;
    int DirRegular = 0;
    std::string BookNameTag = "h2";
    std::string BookNameAttr;
    std::string BookNameValue;
    int ContentModel = 3;
    std::string ContentTagName;
    std::string ContentAttrName;
    std::string ContentAttrValue;
    int ContentPage = 1;  // chapter page count; 1 = not split
    int PageModel = 0;
    std::string PageUrl = "_2";
    int TrimModel = 0;
    int DelAhead = 0;
    int DelBehind = 0;
    std::string CleanAd1;
    std::string CleanAd2;
    int AdRegular = 1;
    int DirPage = 1;  // 1 = one page, 0 = found automatically, N >= 2 = N pages
    int DirPageModel = 0;
    std::string DirPageUrl = "_2";

    // The value as stored (integers as decimal digits); empty for an unknown key.
    std::string get(std::string_view key) const;
    // Fails, naming the key, for an unknown key or a non-integer value of an integer key.
    Status set(std::string_view key, std::string_view value);
    // All 24 keys with their values as text.
    std::map<std::string, std::string> toMap() const;

    bool operator==(const RuleSet&) const = default;
};

// Fails, naming the key and what it may hold, when an integer key's value is not a whole number in the
// range the windows offer (DirModel 0-5, ContentModel 0-3, …); text keys and unknown keys pass.
Status checkRuleValue(std::string_view key, std::string_view value);

// Reads a preset's map into a rule set the way the wizard fills its fields: text keys as stored
// (missing = empty), list indices that are not valid select entry 0, integer keys read empty as 0
// and anything else undecodable as 0 (DirPage: 1). Chapter paging is on only for ContentPage > 1 and
// table-of-contents paging only for DirPage != 1; only then are their page models and link parts
// taken from the map, otherwise those of current stay.
RuleSet decodePresetMap(const std::map<std::string, std::string>& map, RuleSet current = {});

using RuleValue = std::variant<std::int64_t, std::string>;
using RuleList = std::array<RuleValue, 26>;

std::int64_t ruleInt(const RuleValue& value, std::int64_t fallback = 0);
std::string ruleText(const RuleValue& value);

// Entries 0-20 the rule keys DirModel ... AdRegular, 21 tocCode, 22 chapterCode, 23-25 DirPage,
// DirPageModel, DirPageUrl.
RuleList makeRuleList(const RuleSet& rules, std::string tocCode, std::string chapterCode);
// The rule set of a RuleList (the two encodings are entries 21 and 22).
RuleSet ruleSetFromList(const RuleList& list);

// Preset rows of the site: key -> value (a later row of the same key wins). Empty on failure.
std::map<std::string, std::string> getDictFromDb(const ProgramFolder& folder, std::int64_t site_id);
// op 0: inserts the 24 rows of the site in key order; op 1: updates the existing rows of the site
// whose name is a rule key, adding none. One transaction.
bool createRuleSql(const ProgramFolder& folder, std::int64_t site_id, const RuleSet& rules, int op = 0);
// The same inside the caller's transaction.
Status writePresetRules(Connection& connection, std::int64_t site_id, const RuleSet& rules, int op = 0);

// The six typed rule rows of a task (types 0-5), inside the caller's transaction.
Status writeTaskRules(Connection& connection, std::int64_t task_id, const RuleList& rules);
// The 14 chapter-rule values of a capture request, as text: row 1 model, name, arrt, value, code;
// row 3 model, name, arrt; row 4 model, name, arrt, code, value, regular. Fails when a row is missing.
Result<std::array<std::string, 14>> readCaptureRules(const ProgramFolder& folder, std::int64_t task_id);
// The task's whole RuleList read back from its six rows (the inverse of writeTaskRules); fails when a
// row is missing.
Result<RuleList> readTaskRules(const ProgramFolder& folder, std::int64_t task_id);
// The encoding stored with the task's contents rule (its type-0 row); empty when there is none.
Result<std::string> readTocCode(const ProgramFolder& folder, std::int64_t task_id);

}  // namespace tomewick
