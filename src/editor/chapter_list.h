#pragma once

// The chapter rows of the editor and every edit on them: moves and delete on the selection, selection
// helpers, duplicate removal, non-chapter titles, renaming, numbering and numeral conversion.
// Every operation is one pass over the rows, so a contents of 10,000 chapters stays quick.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/directory.h"
#include "engine/result.h"
#include "storage/task_store.h"

namespace tomewick {

struct ChapterItem {
    std::string name;
    std::string url;
    int page = 1;  // table-of-contents page the link was found on, from 1
    bool selected = false;
    bool marked = false;       // found by a search; shown red until the order or membership changes
    bool unreachable = false;  // a link no capture can fetch (see link_check.h); stays with the row
    std::uint32_t key = 0;     // the row's identity while the list lives (undo finds rows by it)
};

enum class RowTag { None, Odd, Err, ErrOdd };
enum class KeepDuplicate { First, Last };
enum class RenameResult { Unchanged, Same, Renamed };
enum class NumeralKind { Arabic, Chinese };

// A numbering pattern must hold "1", "一" or "壹"; the failure is the dialog's error text.
Status checkNumberPattern(std::string_view pattern);

class ChapterList {
public:
    ChapterList() = default;
    explicit ChapterList(std::vector<ChapterItem> rows);

    // One row per link, page by page; names with surrounding white space removed.
    void load(const Directory& pages);

    std::size_t size() const { return m_rows.size(); }
    bool empty() const { return m_rows.empty(); }
    const ChapterItem& operator[](std::size_t row) const { return m_rows[row]; }
    const std::vector<ChapterItem>& rows() const { return m_rows; }
    std::vector<ChapterItem>& mutableRows() { return m_rows; }

    // The tree column: position from 1, zero-filled to the digits of the row count.
    std::string indexText(std::size_t row) const;
    // "第{}页" with the row's table-of-contents page.
    std::string pageText(std::size_t row) const;
    // Striping by position, odd positions (from 1) shaded; marked and unreachable rows red.
    RowTag tag(std::size_t row) const;
    // Every row's tag at once (what a full re-striping computes).
    std::vector<RowTag> tags() const;
    // After a change of order or membership: search marks go (unreachable marks stay).
    void clearMarks();

    // ---- selection
    std::size_t selectedCount() const;
    std::vector<std::size_t> selectedRows() const;
    void setSelected(std::size_t row, bool selected);
    void selectAll();
    void selectNone();
    void invertSelection();
    // Rows first..last (either order): with `extend` added to the selection, otherwise replacing it,
    // as Shift-click and Ctrl+Shift-click do in a desktop list.
    void selectRange(std::size_t first, std::size_t last, bool extend = false);

    // ---- moves and delete; each returns the number of selected rows (0: nothing selected, nothing done)
    std::size_t moveUp();
    std::size_t moveDown();
    std::size_t moveTop();
    std::size_t moveBottom();
    std::size_t deleteSelected();
    // The whole list in the opposite order (a contents that lists the newest first); returns the rows.
    std::size_t reverse();

    // How many rows removeDuplicates would delete (the same for either choice).
    std::size_t duplicateCount() const;
    // Rows whose address came earlier (First) or comes later (Last) are deleted; returns how many.
    std::size_t removeDuplicates(KeepDuplicate keep);

    // Selects and marks exactly the rows whose name holds no chapter number; returns how many.
    std::size_t findNonChapterTitles();

    // Index of the first row with the unreachable mark, or size() when there is none.
    std::size_t firstUnreachable() const;
    std::size_t unreachableCount() const;
    // Deletes every unreachable row; returns how many.
    std::size_t deleteUnreachable();

    // An empty name changes nothing (Unchanged); the name it already has gives Same.
    RenameResult rename(std::size_t row, std::string_view name);

    // A number made from `pattern` in front of every name, the first row numbered `start`; zero-filling
    // pads to the digits of the largest number. Returns the row count.
    std::size_t addChapterNumbers(std::string_view pattern, bool removeOld, bool zeroFill,
                                  std::uint64_t start = 0);
    // 第…章 numbers turned into digits or plain Chinese numerals; returns the names that matched.
    std::size_t convertChapterNumbers(NumeralKind to);

    // The rows as a task stores them.
    std::vector<NewChapter> chapters() const;

    // ---- for the edit history
    // Rows the last deletions removed, oldest first, until taken.
    std::vector<ChapterItem> takeRemoved() { return std::exchange(m_removed, {}); }
    // The rows as given, keys kept (an undo or redo puts them back).
    void restoreRows(std::vector<ChapterItem> rows) { m_rows = std::move(rows); }
    // One more than the largest key ever given out.
    std::uint32_t keyCount() const { return m_nextKey; }

private:
    void giveKeys();
    // Removes the rows whose flag is set into the removed rows; returns how many.
    std::size_t removeFlagged(const std::vector<char>& drop);
    template <class Pred>
    std::size_t removeIf(Pred pred);

    std::vector<ChapterItem> m_rows;
    std::vector<ChapterItem> m_removed;
    std::uint32_t m_nextKey = 0;
};

}  // namespace tomewick
