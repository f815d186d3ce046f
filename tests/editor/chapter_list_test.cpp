#include "editor/chapter_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tomewick {
namespace {

// Rows named "<url>#<n>" so a test sees which of two equal addresses stayed.
ChapterList listOf(const std::vector<std::string>& urls) {
    std::vector<ChapterItem> rows;
    for (std::size_t i = 0; i < urls.size(); ++i) {
        rows.push_back({urls[i] + "#" + std::to_string(i + 1), urls[i]});
    }
    return ChapterList(std::move(rows));
}

ChapterList namedList(const std::vector<std::string>& names) {
    std::vector<ChapterItem> rows;
    rows.reserve(names.size());
    for (const std::string& name : names) {
        rows.push_back({name, "http://127.0.0.1/" + name});
    }
    return ChapterList(std::move(rows));
}

std::vector<std::string> names(const ChapterList& list) {
    std::vector<std::string> out;
    for (const ChapterItem& item : list.rows()) {
        out.push_back(item.name);
    }
    return out;
}

// Rows "1".."n", the given 1-based positions selected.
ChapterList numbered(int count, const std::vector<int>& selected) {
    std::vector<std::string> list;
    for (int i = 1; i <= count; ++i) {
        list.push_back(std::to_string(i));
    }
    ChapterList out = namedList(list);
    for (int at : selected) {
        out.setSelected(static_cast<std::size_t>(at - 1), true);
    }
    return out;
}

struct DuplicateCase {
    const char* label;
    std::vector<std::string> urls;
    KeepDuplicate keep;
    std::vector<std::string> kept;
    std::size_t deleted;
};

TEST(ChapterListTest, DuplicatesByAddressKeepFirstOrLast) {
    const std::vector<DuplicateCase> cases = {
        {"ABAC first", {"A", "B", "A", "C"}, KeepDuplicate::First, {"A#1", "B#2", "C#4"}, 1},
        {"ABAC last", {"A", "B", "A", "C"}, KeepDuplicate::Last, {"B#2", "A#3", "C#4"}, 1},
        {"AAB first deletes the second row", {"A", "A", "B"}, KeepDuplicate::First, {"A#1", "B#3"}, 1},
        {"AAB last deletes the first row", {"A", "A", "B"}, KeepDuplicate::Last, {"A#2", "B#3"}, 1},
        {"three of one", {"A", "B", "A", "A"}, KeepDuplicate::Last, {"B#2", "A#4"}, 2},
        {"none repeats", {"A", "B", "C"}, KeepDuplicate::First, {"A#1", "B#2", "C#3"}, 0},
    };
    for (const DuplicateCase& c : cases) {
        ChapterList list = listOf(c.urls);
        EXPECT_EQ(list.duplicateCount(), c.deleted) << c.label;
        EXPECT_EQ(list.removeDuplicates(c.keep), c.deleted) << c.label;
        EXPECT_EQ(names(list), c.kept) << c.label;
    }
}

TEST(ChapterListTest, DuplicatesIgnoreNames) {
    ChapterList list(std::vector<ChapterItem>{{"第1章", "http://h/1"}, {"第1章", "http://h/2"}});
    EXPECT_EQ(list.removeDuplicates(KeepDuplicate::First), 0u);
    EXPECT_EQ(list.size(), 2u);
}

TEST(ChapterListTest, IndexTextPadsToTheDigitsOfTheRowCount) {
    struct Case {
        int rows;
        std::string first, last;
    };
    for (const Case& c :
         std::vector<Case>{{9, "1", "9"}, {10, "01", "10"}, {120, "001", "120"}, {1, "1", "1"}}) {
        ChapterList list = numbered(c.rows, {});
        EXPECT_EQ(list.indexText(0), c.first) << c.rows;
        EXPECT_EQ(list.indexText(list.size() - 1), c.last) << c.rows;
    }
}

TEST(ChapterListTest, MovesActOnTheWholeSelection) {
    struct Case {
        const char* label;
        int rows;
        std::vector<int> selected;
        std::size_t (ChapterList::*move)();
        int times;
        std::vector<std::string> order;
    };
    const std::vector<Case> cases = {
        {"up: the top block stays, row 5 moves",
         6,
         {1, 2, 5},
         &ChapterList::moveUp,
         1,
         {"1", "2", "3", "5", "4", "6"}},
        {"up twice: row 5 joins the block",
         6,
         {1, 2, 5},
         &ChapterList::moveUp,
         2,
         {"1", "2", "5", "3", "4", "6"}},
        {"up three times: the block stays",
         6,
         {1, 2, 5},
         &ChapterList::moveUp,
         3,
         {"1", "2", "5", "3", "4", "6"}},
        {"up: two apart rows each move", 5, {3, 5}, &ChapterList::moveUp, 1, {"1", "3", "2", "5", "4"}},
        {"down: only the last row does nothing", 4, {4}, &ChapterList::moveDown, 1, {"1", "2", "3", "4"}},
        {"down: a block moves as one", 5, {1, 2}, &ChapterList::moveDown, 1, {"3", "1", "2", "4", "5"}},
        {"top: 3 and 7", 8, {3, 7}, &ChapterList::moveTop, 1, {"3", "7", "1", "2", "4", "5", "6", "8"}},
        {"bottom: 2 and 5", 6, {2, 5}, &ChapterList::moveBottom, 1, {"1", "3", "4", "6", "2", "5"}},
    };
    for (const Case& c : cases) {
        ChapterList list = numbered(c.rows, c.selected);
        for (int i = 0; i < c.times; ++i) {
            EXPECT_EQ((list.*c.move)(), c.selected.size()) << c.label;
        }
        EXPECT_EQ(names(list), c.order) << c.label;
        // The moved rows are still the selected ones.
        std::vector<std::string> selected;
        for (std::size_t row : list.selectedRows()) {
            selected.push_back(list[row].name);
        }
        std::vector<std::string> expected;
        for (const std::string& name : c.order) {
            for (int at : c.selected) {
                if (name == std::to_string(at)) {
                    expected.push_back(name);
                }
            }
        }
        EXPECT_EQ(selected, expected) << c.label;
    }
}

TEST(ChapterListTest, NothingSelectedMovesAndDeletesNothing) {
    ChapterList list = numbered(3, {});
    EXPECT_EQ(list.moveUp(), 0u);
    EXPECT_EQ(list.moveTop(), 0u);
    EXPECT_EQ(list.deleteSelected(), 0u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(ChapterListTest, DeleteRemovesEverySelectedRow) {
    ChapterList list = numbered(6, {1, 3, 6});
    EXPECT_EQ(list.deleteSelected(), 3u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"2", "4", "5"}));
    EXPECT_EQ(list.selectedCount(), 0u);
}

TEST(ChapterListTest, SelectionHelpers) {
    ChapterList list = numbered(5, {2});
    list.invertSelection();
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{0, 2, 3, 4}));
    list.selectRange(3, 1);
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{1, 2, 3}));
    list.selectNone();
    list.setSelected(0, true);
    list.selectRange(3, 4, true);
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{0, 3, 4}));
    list.selectAll();
    EXPECT_EQ(list.selectedCount(), 5u);
    ChapterList none;
    none.selectRange(0, 3);
    EXPECT_EQ(none.selectedCount(), 0u);
}

TEST(ChapterListTest, NonChapterTitlesAreSelectedAndMarkedRed) {
    ChapterList list = namedList({"第一章 起", "序言", "第 2 章", "完本感言", "第３卷"});
    list.setSelected(0, true);
    EXPECT_EQ(list.findNonChapterTitles(), 2u);
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{1, 3}));
    EXPECT_EQ(list.tags(),
              (std::vector<RowTag>{RowTag::Odd, RowTag::Err, RowTag::Odd, RowTag::Err, RowTag::Odd}));
    list.clearMarks();
    EXPECT_EQ(list.tag(1), RowTag::None);

    ChapterList chapters = namedList({"第一章", "第二回"});
    chapters.setSelected(1, true);
    EXPECT_EQ(chapters.findNonChapterTitles(), 0u);
    EXPECT_EQ(chapters.selectedRows(), (std::vector<std::size_t>{1}));  // nothing changes
}

TEST(ChapterListTest, StripingAndUnreachableRows) {
    ChapterList list = numbered(3, {});
    list.mutableRows()[1].marked = true;
    EXPECT_EQ(list.tags(), (std::vector<RowTag>{RowTag::Odd, RowTag::Err, RowTag::Odd}));
    list.mutableRows()[0].unreachable = true;
    list.clearMarks();
    EXPECT_EQ(list.tags(), (std::vector<RowTag>{RowTag::ErrOdd, RowTag::None, RowTag::Odd}));
    EXPECT_EQ(list.firstUnreachable(), 0u);
    EXPECT_EQ(list.deleteUnreachable(), 1u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(list.firstUnreachable(), list.size());
}

TEST(ChapterListTest, LoadTrimsNamesAndKeepsPageNumbers) {
    Directory pages = {{{" 第1章 ", "\u3000第2章"}, {"http://h/1", "http://h/2"}},
                       {{"第3章\t"}, {"http://h/3"}}};
    ChapterList list;
    list.load(pages);
    EXPECT_EQ(names(list), (std::vector<std::string>{"第1章", "第2章", "第3章"}));
    EXPECT_EQ(list.pageText(1), "第1页");
    EXPECT_EQ(list.pageText(2), "第2页");
    EXPECT_EQ(list[2].url, "http://h/3");
}

TEST(ChapterListTest, Rename) {
    ChapterList list = namedList({"a"});
    EXPECT_EQ(list.rename(0, ""), RenameResult::Unchanged);
    EXPECT_EQ(list.rename(0, "a"), RenameResult::Same);
    EXPECT_EQ(list.rename(0, "b"), RenameResult::Renamed);
    EXPECT_EQ(list[0].name, "b");
    EXPECT_EQ(list.rename(5, "c"), RenameResult::Unchanged);
}

TEST(ChapterListTest, NumberingByPattern) {
    struct Case {
        const char* pattern;
        bool removeOld, zeroFill;
        int rows;  // 0: the three named rows below
        std::size_t row;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"第1章", true, false, 0, 0, "第0章 序章"},        {"第1章", true, false, 0, 1, "第1章 开始"},
        {"第1章", true, false, 0, 2, "第2章 继续"},        {"第1章", false, false, 0, 1, "第1章 第一章 开始"},
        {"第1章", true, true, 120, 0, "第000章 1"},        {"第1章", true, true, 120, 119, "第119章 120"},
        {"第一章", true, false, 120, 1, "第一章 2"},       {"第壹章", true, false, 120, 1, "第壹章 2"},
        {"卷1-第1章", true, false, 120, 7, "卷7-第7章 8"},
    };
    for (const Case& c : cases) {
        ChapterList list = c.rows ? numbered(c.rows, {}) : namedList({"序章", "第一章 开始", "第二章 继续"});
        EXPECT_EQ(list.addChapterNumbers(c.pattern, c.removeOld, c.zeroFill), list.size()) << c.pattern;
        EXPECT_EQ(list[c.row].name, c.name) << c.pattern << " row " << c.row;
    }
}

// The numbering dialog's start number: 1 by default there, 0 still there for a prologue; zero-filling
// pads to the widest number given.
TEST(ChapterListTest, NumberingFromAStartNumber) {
    struct Case {
        const char* label;
        std::uint64_t start;
        bool zeroFill;
        int rows;
        std::size_t row;
        std::string name;
    };
    const std::vector<Case> cases = {
        {"from 1", 1, false, 3, 0, "第1章 1"},
        {"from 1, last", 1, false, 3, 2, "第3章 3"},
        {"from 0 for a prologue", 0, false, 3, 0, "第0章 1"},
        {"from 1 zero-filled to the row count", 1, true, 120, 0, "第001章 1"},
        {"from 1 zero-filled, last", 1, true, 120, 119, "第120章 120"},
        {"from 1, 99 rows: two digits", 1, true, 99, 98, "第99章 99"},
        {"from 5, 98 rows reach 102", 5, true, 98, 0, "第005章 1"},
        {"from 5, last", 5, true, 98, 97, "第102章 98"},
    };
    for (const Case& c : cases) {
        ChapterList list = numbered(c.rows, {});
        EXPECT_EQ(list.addChapterNumbers("第1章", true, c.zeroFill, c.start), list.size()) << c.label;
        EXPECT_EQ(list[c.row].name, c.name) << c.label;
    }
}

TEST(ChapterListTest, ReverseTurnsTheWholeListAndKeepsTheSelection) {
    ChapterList list = numbered(5, {2});
    EXPECT_EQ(list.reverse(), 5u);
    EXPECT_EQ(names(list), (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(list.selectedRows(), std::vector<std::size_t>{3});
    ChapterList empty;
    EXPECT_EQ(empty.reverse(), 0u);
}

TEST(ChapterListTest, NumberPatternCheck) {
    for (const char* good : {"第1章", "第一章", "第壹章", "第1节", "卷1-第1章", "1"}) {
        EXPECT_TRUE(checkNumberPattern(good).ok()) << good;
    }
    for (const char* bad : {"第X章", "", "第二章"}) {
        Status status = checkNumberPattern(bad);
        ASSERT_FALSE(status.ok()) << bad;
        EXPECT_EQ(status.error(), "章节号格式填写不正确！！！\n至少要保证表达式中存在“1、一、壹”其中一个。");
    }
}

TEST(ChapterListTest, NumeralConversionBothWays) {
    struct Case {
        std::string name;
        NumeralKind to;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"第一百二十三章 风云", NumeralKind::Arabic, "第123章 风云"},
        {"第123章 风云", NumeralKind::Chinese, "第一百二十三章 风云"},
        {"第007章 x", NumeralKind::Chinese, "第七章 x"},
        {"第10章", NumeralKind::Chinese, "第一十章"},
        {"楔子 第三回  起", NumeralKind::Arabic, "第3回 起"},
        {"第千章 x", NumeralKind::Arabic, "第千章 x"},  // unreadable numeral kept, still counted
    };
    for (const Case& c : cases) {
        ChapterList list = namedList({c.name});
        EXPECT_EQ(list.convertChapterNumbers(c.to), 1u) << c.name;
        EXPECT_EQ(list[0].name, c.result) << c.name;
    }
    ChapterList none = namedList({"序章", "第12章", "尾声"});
    EXPECT_EQ(none.convertChapterNumbers(NumeralKind::Arabic), 0u);
    EXPECT_EQ(names(none), (std::vector<std::string>{"序章", "第12章", "尾声"}));
}

}  // namespace
}  // namespace tomewick
