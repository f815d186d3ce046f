#pragma once

// Undo and redo for the chapter list editor. A step keeps only what its edit changed: the old names of
// the renamed rows, or the old order of the rows' keys with the rows the edit removed. Undoing a step
// turns it into the step that redoes it. The oldest steps go once the steps pass a byte budget, so a
// list of 50,000 rows keeps a bounded history.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "editor/chapter_list.h"

namespace tomewick {

class EditHistory {
public:
    static constexpr std::size_t INT_DEFAULT_BUDGET = std::size_t{64} << 20;
    static constexpr std::size_t INT_DEFAULT_STEPS = 100;

    explicit EditHistory(std::size_t budgetBytes = INT_DEFAULT_BUDGET,
                         std::size_t maxSteps = INT_DEFAULT_STEPS)
        : m_budget(budgetBytes), m_maxSteps(maxSteps) {}

    // Runs `edit`, which changes names only (rename, numbering, conversion), and keeps what it changed.
    template <class Edit>
    auto renaming(ChapterList& list, std::string label, Edit&& edit) {
        std::vector<std::string> before = namesOf(list);
        auto result = edit(list);
        recordNames(list, before, std::move(label));
        return result;
    }
    // Runs `edit`, which may reorder and remove rows but adds none, and keeps the old order.
    template <class Edit>
    auto reordering(ChapterList& list, std::string label, Edit&& edit) {
        std::vector<std::uint32_t> before = keysOf(list);
        (void)list.takeRemoved();
        auto result = edit(list);
        recordOrder(list, std::move(before), list.takeRemoved(), std::move(label));
        return result;
    }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // What the next undo or redo would do ("删除选中章节"); empty when there is nothing.
    std::string undoLabel() const { return m_undo.empty() ? std::string() : m_undo.back().label; }
    std::string redoLabel() const { return m_redo.empty() ? std::string() : m_redo.back().label; }

    // Each returns the label of the step it took back or did again; empty when there was none.
    std::string undo(ChapterList& list);
    std::string redo(ChapterList& list);

    // After a reload: the rows the steps refer to are gone.
    void clear();

    std::size_t undoSteps() const { return m_undo.size(); }
    std::size_t redoSteps() const { return m_redo.size(); }
    // What the kept steps hold, as counted against the budget.
    std::size_t bytes() const { return m_bytes; }

private:
    struct Step {
        std::string label;
        bool order = false;
        std::vector<std::pair<std::uint32_t, std::string>> names;  // row, the other name
        std::vector<std::uint32_t> keys;                           // the other order
        std::vector<ChapterItem> rows;                             // rows the other order holds, not this one
        std::size_t bytes = 0;
    };

    static std::vector<std::string> namesOf(const ChapterList& list);
    static std::vector<std::uint32_t> keysOf(const ChapterList& list);
    static std::size_t measure(const Step& step);
    static void apply(ChapterList& list, Step& step);
    void recordNames(const ChapterList& list, std::vector<std::string>& before, std::string label);
    void recordOrder(const ChapterList& list, std::vector<std::uint32_t> before,
                     std::vector<ChapterItem> removed, std::string label);
    void push(Step step);
    void dropRedo();
    std::string move(std::deque<Step>& from, std::deque<Step>& to, ChapterList& list);

    std::size_t m_budget;
    std::size_t m_maxSteps;
    std::size_t m_bytes = 0;
    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
};

}  // namespace tomewick
