#pragma once

// A demo book's own rules in the forms tests and benchmarks hand on: a rule set, a task's rule
// list, `tomewick-cli --rule` arguments. Header only, so benchmarks can use it as well.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_site/demo_site.h"
#include "storage/rule_set.h"

namespace tomewick::test {

inline RuleSet demoRuleSet(const demo::DemoBook& book) {
    RuleSet rules;
    for (const auto& [key, value] : book.rules) {
        if (Status set = rules.set(key, value); !set) {
            // The book's own list is wrong: nothing read with it would mean anything.
            std::fprintf(stderr, "demo book %s: %s\n", book.id.c_str(), set.error().c_str());
            std::abort();
        }
    }
    return rules;
}

// With the book's own encoding for the contents, "同目录页" for the chapters unless given.
inline RuleList demoRuleList(const demo::DemoBook& book, const std::string& chapterCode = "同目录页") {
    return makeRuleList(demoRuleSet(book), book.code, chapterCode);
}

inline std::vector<std::string> demoRuleArgs(const demo::DemoBook& book) {
    std::vector<std::string> args;
    for (const auto& [key, value] : book.rules) {
        args.push_back("--rule");
        args.emplace_back(key).append("=").append(value);
    }
    return args;
}

// The book of that id ("utf8", "gbk", "seq", "big") without a running site.
inline const demo::DemoBook& demoBook(const std::string& id) {
    static const std::vector<demo::DemoBook> books = demo::demoBooks(1);
    for (const auto& book : books) {
        if (book.id == id) {
            return book;
        }
    }
    std::fprintf(stderr, "no demo book %s\n", id.c_str());
    std::abort();
}

}  // namespace tomewick::test
