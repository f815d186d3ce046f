#include "editor/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tomewick {
namespace {

ChapterList numbered(int count) {
    std::vector<ChapterItem> rows;
    for (int i = 1; i <= count; ++i) {
        rows.push_back({"第" + std::to_string(i) + "章", "http://127.0.0.1/" + std::to_string(i) + ".html"});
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

std::vector<std::string> urls(const ChapterList& list) {
    std::vector<std::string> out;
    for (const ChapterItem& item : list.rows()) {
        out.push_back(item.url);
    }
    return out;
}

void select(ChapterList& list, const std::vector<std::size_t>& rows) {
    list.selectNone();
    for (std::size_t row : rows) {
        list.setSelected(row, true);
    }
}

struct EditCase {
    const char* label;
    std::function<void(EditHistory&, ChapterList&)> edit;
};

// Every kind of edit: undo gives back the list exactly (names, addresses, order), redo the edit exactly.
TEST(EditHistoryTest, UndoAndRedoEveryEdit) {
    const std::vector<EditCase> cases = {
        {"delete",
         [](EditHistory& h, ChapterList& l) {
             select(l, {0, 3, 4, 9});
             h.reordering(l, "删除", [](ChapterList& x) { return x.deleteSelected(); });
         }},
        {"move up",
         [](EditHistory& h, ChapterList& l) {
             select(l, {2, 5, 6});
             h.reordering(l, "上移", [](ChapterList& x) { return x.moveUp(); });
         }},
        {"move down",
         [](EditHistory& h, ChapterList& l) {
             select(l, {0, 8});
             h.reordering(l, "下移", [](ChapterList& x) { return x.moveDown(); });
         }},
        {"to top",
         [](EditHistory& h, ChapterList& l) {
             select(l, {4, 9});
             h.reordering(l, "置顶", [](ChapterList& x) { return x.moveTop(); });
         }},
        {"to bottom",
         [](EditHistory& h, ChapterList& l) {
             select(l, {0, 1});
             h.reordering(l, "置底", [](ChapterList& x) { return x.moveBottom(); });
         }},
        {"reverse",
         [](EditHistory& h, ChapterList& l) {
             h.reordering(l, "倒序", [](ChapterList& x) { return x.reverse(); });
         }},
        {"duplicates keep last",
         [](EditHistory& h, ChapterList& l) {
             h.reordering(l, "删除重复",
                          [](ChapterList& x) { return x.removeDuplicates(KeepDuplicate::Last); });
         }},
        {"rename",
         [](EditHistory& h, ChapterList& l) {
             h.renaming(l, "改名", [](ChapterList& x) { return x.rename(6, "新名"); });
         }},
        {"numbering",
         [](EditHistory& h, ChapterList& l) {
             h.renaming(l, "章节号",
                        [](ChapterList& x) { return x.addChapterNumbers("第1章", true, true, 1); });
         }},
        {"to Chinese",
         [](EditHistory& h, ChapterList& l) {
             h.renaming(l, "转换",
                        [](ChapterList& x) { return x.convertChapterNumbers(NumeralKind::Chinese); });
         }},
    };
    for (const EditCase& c : cases) {
        ChapterList list = numbered(10);
        EditHistory history;
        for (std::size_t row : {2, 7, 8}) {
            list.mutableRows()[row].url = "http://127.0.0.1/same.html";  // for the duplicates
        }
        const auto beforeNames = names(list);
        const auto beforeUrls = urls(list);
        c.edit(history, list);
        const auto afterNames = names(list);
        const auto afterUrls = urls(list);
        ASSERT_TRUE(afterNames != beforeNames || afterUrls != beforeUrls)
            << c.label << ": the edit did nothing";
        ASSERT_TRUE(history.canUndo()) << c.label;
        EXPECT_FALSE(history.undo(list).empty()) << c.label;
        EXPECT_EQ(names(list), beforeNames) << c.label;
        EXPECT_EQ(urls(list), beforeUrls) << c.label;
        EXPECT_FALSE(history.canUndo()) << c.label;
        ASSERT_TRUE(history.canRedo()) << c.label;
        history.redo(list);
        EXPECT_EQ(names(list), afterNames) << c.label;
        EXPECT_EQ(urls(list), afterUrls) << c.label;
        history.undo(list);
        EXPECT_EQ(names(list), beforeNames) << c.label << " (second undo)";
    }
}

// Steps are taken back newest first across kinds; a new edit drops what could be redone.
TEST(EditHistoryTest, StepsUnwindInOrderAndANewEditDropsRedo) {
    ChapterList list = numbered(6);
    EditHistory history;
    const auto original = names(list);
    select(list, {5});
    history.reordering(list, "置顶", [](ChapterList& x) { return x.moveTop(); });
    history.renaming(list, "改名", [](ChapterList& x) { return x.rename(0, "尾章"); });
    select(list, {1, 2});
    history.reordering(list, "删除", [](ChapterList& x) { return x.deleteSelected(); });
    EXPECT_EQ(names(list), (std::vector<std::string>{"尾章", "第3章", "第4章", "第5章"}));
    EXPECT_EQ(history.undoLabel(), "删除");
    EXPECT_EQ(history.undo(list), "删除");
    EXPECT_EQ(names(list), (std::vector<std::string>{"尾章", "第1章", "第2章", "第3章", "第4章", "第5章"}));
    // The rows given back are selected as they were when deleted.
    EXPECT_EQ(list.selectedRows(), (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(history.undo(list), "改名");
    EXPECT_EQ(history.undo(list), "置顶");
    EXPECT_EQ(names(list), original);
    EXPECT_EQ(history.undo(list), "");
    EXPECT_EQ(history.redo(list), "置顶");
    EXPECT_EQ(history.redoSteps(), 2u);
    history.reordering(list, "倒序", [](ChapterList& x) { return x.reverse(); });
    EXPECT_FALSE(history.canRedo());
    EXPECT_EQ(history.redo(list), "");
}

// An edit that changes nothing leaves no step to take back.
TEST(EditHistoryTest, EditsThatChangeNothingLeaveNoStep) {
    ChapterList list = numbered(4);
    EditHistory history;
    select(list, {0, 1});
    history.reordering(list, "上移", [](ChapterList& x) { return x.moveUp(); });  // already on top
    history.reordering(list, "删除重复",
                       [](ChapterList& x) { return x.removeDuplicates(KeepDuplicate::First); });
    history.renaming(list, "改名", [](ChapterList& x) { return x.rename(0, "第1章"); });
    history.renaming(list, "转换",
                     [](ChapterList& x) { return x.convertChapterNumbers(NumeralKind::Arabic); });
    EXPECT_FALSE(history.canUndo());
}

// 50,000 rows: a step holds what it changed, not the list; past the budget the oldest steps go.
TEST(EditHistoryTest, MemoryStaysWithinTheBudgetAt50000Rows) {
    ChapterList list = numbered(50000);
    const std::size_t budget = std::size_t{16} << 20;
    EditHistory history(budget, 1000);
    list.setSelected(25000, true);
    history.reordering(list, "置顶", [](ChapterList& x) { return x.moveTop(); });
    // The order of 50,000 keys and nothing else.
    EXPECT_LT(history.bytes(), std::size_t{50000} * 4 + 4096);
    history.renaming(list, "改名", [](ChapterList& x) { return x.rename(3, "新名"); });
    EXPECT_LT(history.bytes(), std::size_t{50000} * 4 + 8192);
    // Each renames every row, as numbering does.
    for (int i = 0; i < 40; ++i) {
        history.renaming(list, "章节号", [](ChapterList& x) {
            for (ChapterItem& item : x.mutableRows()) {
                item.name += "+";
            }
            return x.size();
        });
        EXPECT_LE(history.bytes(), budget) << i;
    }
    EXPECT_GT(history.undoSteps(), 1u);
    EXPECT_LT(history.undoSteps(), 42u);  // the first steps went
    // What is kept still undoes cleanly, down to the oldest kept step.
    while (history.canUndo()) {
        history.undo(list);
    }
    EXPECT_EQ(list.size(), 50000u);
}

}  // namespace
}  // namespace tomewick
