#include "engine/book_status.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html_tree.h"

namespace tomewick {
namespace {

struct WordCase {
    const char* name;
    const char* text;
    BookStatus status;
};

class BookStatusWords : public ::testing::TestWithParam<WordCase> {};

TEST_P(BookStatusWords, ReadsTheSitesWord) {
    EXPECT_EQ(bookStatusFromText(GetParam().text), GetParam().status) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Words, BookStatusWords,
                         ::testing::Values(WordCase{"Serial", "连载", BookStatus::Ongoing},
                                           WordCase{"Serialising", "连载中", BookStatus::Ongoing},
                                           WordCase{"Traditional", "連載中", BookStatus::Ongoing},
                                           WordCase{"Updating", "更新中", BookStatus::Ongoing},
                                           WordCase{"NotFinished", "未完结", BookStatus::Ongoing},
                                           WordCase{"Finished", "完结", BookStatus::Finished},
                                           WordCase{"AlreadyFinished", "已完结", BookStatus::Finished},
                                           WordCase{"WholeBook", "完本", BookStatus::Finished},
                                           WordCase{"AllOfIt", "全本", BookStatus::Finished},
                                           WordCase{"Blanks", "\u3000 已完本 \n", BookStatus::Finished},
                                           WordCase{"English", "Completed", BookStatus::Finished},
                                           WordCase{"EnglishOngoing", "ongoing", BookStatus::Ongoing},
                                           WordCase{"Empty", "", BookStatus::Unknown},
                                           WordCase{"Other", "玄幻", BookStatus::Unknown}),
                         [](const auto& row) { return std::string(row.param.name); });

struct PageCase {
    const char* name;
    const char* html;
    BookStatus status;
};

class BookStatusPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(BookStatusPages, ReadsTheMetaElement) {
    auto doc = HtmlDocument::parse(GetParam().html);
    EXPECT_EQ(readBookStatus(*doc), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, BookStatusPages,
    ::testing::Values(
        PageCase{
            "Property",
            "<html><head><meta property=\"og:novel:status\" content=\"连载中\"></head><body></body></html>",
            BookStatus::Ongoing},
        PageCase{"NameAndCase", "<head><meta name=\"OG:Novel:Status\" content=\"已完结\"></head>",
                 BookStatus::Finished},
        PageCase{"InTheBody", "<body><div><meta property=\"og:novel:status\" content=\"完本\"></div></body>",
                 BookStatus::Finished},
        PageCase{"FirstWins",
                 "<head><meta property=\"og:novel:status\" content=\"连载\">"
                 "<meta property=\"og:novel:status\" content=\"完结\"></head>",
                 BookStatus::Ongoing},
        PageCase{
            "OtherMetaOnly",
            "<head><meta property=\"og:novel:book_name\" content=\"完结篇\"><title>已完结</title></head>",
            BookStatus::Unknown},
        PageCase{"NoContent", "<head><meta property=\"og:novel:status\"></head>", BookStatus::Unknown}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tomewick
