#pragma once

// The one way tests store a task: a few numbered chapters on an address nothing answers (or the
// addresses given), optionally some of them marked downloaded with their files written.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"

namespace tomewick::test {

struct SampleTask {
    std::string name = "测试书";
    // The contents address; chapter i is at <url>i.html. Empty: http://127.0.0.1:1/<name>/.
    std::string url;
    int chapters = 1;
    // The chapters' addresses instead of `chapters` numbered ones.
    std::vector<std::string> chapterUrls;
    // Names of the first chapters instead of "第i章".
    std::vector<std::string> chapterNames;
    std::string code = "UTF-8";  // output encoding
    int saveModel = 0;
    RuleList rules = makeRuleList(RuleSet{}, "UTF-8", "同目录页");
    int complete = 0;    // the first `complete` chapters are marked downloaded…
    bool files = false;  // …and with this their chapter files are in the save folder
};

// Chapters are named "第i章"; the save folder is <download folder>/<name>, made here.
Result<std::int64_t> storeSampleTask(const ProgramFolder& folder, const SampleTask& task);

}  // namespace tomewick::test
