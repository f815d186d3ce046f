#pragma once

// A demo site's book added as a task through tomewick-cli, for the CLI tests that run it afterwards.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "demo_site/demo_site.h"
#include "support/cli_run.h"
#include "support/demo_rules.h"

namespace tomewick::test {

// The new task's id as the CLI printed it; a failed add fails the test and gives what was printed.
inline std::string addDemoBookByCli(const std::filesystem::path& program, const demo::DemoSite& site,
                                    std::string_view id) {
    const demo::DemoBook* book = &site.books().front();
    for (const auto& b : site.books()) {
        book = b.id == id ? &b : book;
    }
    std::vector<std::string> args = {"--program-dir", program.string(), "add", site.url(book->tocPath)};
    for (const std::string& a : demoRuleArgs(*book)) {
        args.push_back(a);
    }
    CliRun added = runCli(args);
    EXPECT_EQ(added.code, 0) << added.err;
    return added.out.substr(0, added.out.find('\n'));
}

}  // namespace tomewick::test
