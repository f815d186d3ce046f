// The contents address serving another book: a new book name and almost none of the chapters that
// could match matching (by address or title) refuses; either alone does not.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tasks/book_update.h"

namespace tomewick {
namespace {

// `stored` chapters "第i章" at "u/<i>"; the site lists `listed` chapters of which the first `same` are
// the book's own (by address) and the rest foreign ones ("外章i" at "x/<i>"); `sameTitle` of the
// foreign ones take a stored chapter's title.
struct BookCase {
    const char* name;
    std::string taskName, siteName;
    int stored, listed, same, sameTitle;
    bool refused;
};

class AnotherBook : public ::testing::TestWithParam<BookCase> {};

TEST_P(AnotherBook, RefusedOnlyForANewNameWithAlmostNothingMatching) {
    const BookCase& c = GetParam();
    std::vector<ChapterRow> book;
    for (int i = 1; i <= c.stored; ++i) {
        ChapterRow row;
        row.id = i;
        row.serial = i;
        row.name = "第" + std::to_string(i) + "章";
        row.url = "u/" + std::to_string(i);
        book.push_back(row);
    }
    std::vector<ContentsEntry> contents;
    for (int i = 1; i <= c.listed; ++i) {
        if (i <= c.same) {
            // The site's latest chapters: the book's last ones.
            const int own = c.stored - c.same + i;
            contents.push_back({"第" + std::to_string(own) + "章", "u/" + std::to_string(own)});
        } else if (i <= c.same + c.sameTitle) {
            contents.push_back({"第" + std::to_string(i) + "章", "x/" + std::to_string(i)});
        } else {
            contents.push_back({"外章" + std::to_string(i), "x/" + std::to_string(i)});
        }
    }
    const std::string reason = anotherBookReason(c.taskName, c.siteName, book, contents);
    EXPECT_EQ(!reason.empty(), c.refused) << reason;
    if (c.refused) {
        EXPECT_NE(reason.find("《" + c.siteName + "》"), std::string::npos) << reason;
        EXPECT_NE(reason.find("只有 " + std::to_string(c.same + c.sameTitle) + " 章"), std::string::npos)
            << reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnotherBook,
    ::testing::Values(BookCase{"NewNameNothingMatches", "星河", "异乡", 20, 15, 0, 0, true},
                      BookCase{"NewNameUnderAFifth", "星河", "异乡", 20, 20, 3, 0, true},
                      BookCase{"NewNameAFifthMatches", "星河", "异乡", 20, 20, 4, 0, false},
                      BookCase{"NewNameTitlesMatch", "星河", "异乡", 20, 20, 0, 4, false},
                      BookCase{"SameNameNothingMatches", "星河", " 星河 ", 20, 15, 0, 0, false},
                      BookCase{"NoNameOnThePage", "星河", "", 20, 15, 0, 0, false},
                      BookCase{"NewNameLatestChaptersOnly", "星河", "星河（精校）", 1000, 10, 10, 0, false},
                      BookCase{"NewNameEmptyBook", "星河", "异乡", 0, 15, 0, 0, false}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick
