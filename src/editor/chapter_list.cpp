#include "editor/chapter_list.h"

#include <algorithm>
#include <unordered_set>

#include "engine/chapter_title.h"
#include "engine/constants.h"
#include "engine/numerals.h"
#include "engine/regex.h"

namespace tomewick {
namespace {

const Regex* chapterTitlePattern() {
    static const Result<Regex> pattern = Regex::compile(STR_REGULAR_CHAPTER_TITLE);
    return pattern.ok() ? &*pattern : nullptr;
}

}  // namespace

Status checkNumberPattern(std::string_view pattern) {
    if (isChapterNumberPattern(pattern)) {
        return success();
    }
    std::string marks;
    for (std::string_view mark : STRS_LIST_FIND_STRING) {
        marks += (marks.empty() ? "" : "、") + std::string(mark);
    }
    return Status::failure("章节号格式填写不正确！！！\n至少要保证表达式中存在“" + marks + "”其中一个。");
}

ChapterList::ChapterList(std::vector<ChapterItem> rows) : m_rows(std::move(rows)) {
    giveKeys();
}

void ChapterList::giveKeys() {
    m_nextKey = 0;
    for (ChapterItem& item : m_rows) {
        item.key = m_nextKey++;
    }
    m_removed.clear();
}

std::size_t ChapterList::removeFlagged(const std::vector<char>& drop) {
    std::size_t kept = 0;
    const std::size_t before = m_rows.size();
    for (std::size_t row = 0; row < before; ++row) {
        if (drop[row]) {
            m_removed.push_back(std::move(m_rows[row]));
        } else {
            if (kept != row) {
                m_rows[kept] = std::move(m_rows[row]);
            }
            ++kept;
        }
    }
    m_rows.resize(kept);
    return before - kept;
}

template <class Pred>
std::size_t ChapterList::removeIf(Pred pred) {
    std::vector<char> drop(m_rows.size(), 0);
    bool any = false;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        drop[row] = pred(m_rows[row]) ? 1 : 0;
        any = any || drop[row];
    }
    return any ? removeFlagged(drop) : 0;
}

void ChapterList::load(const Directory& pages) {
    std::size_t count = 0;
    for (const PageLinks& page : pages) {
        count += std::min(page.names.size(), page.urls.size());
    }
    std::vector<ChapterItem> rows;
    rows.reserve(count);
    int number = 0;
    for (const PageLinks& page : pages) {
        ++number;
        const std::size_t links = std::min(page.names.size(), page.urls.size());
        for (std::size_t i = 0; i < links; ++i) {
            rows.push_back(ChapterItem{trimName(page.names[i]), page.urls[i], number});
        }
    }
    m_rows = std::move(rows);
    giveKeys();
}

std::string ChapterList::indexText(std::size_t row) const {
    return getTextIndex(static_cast<std::int64_t>(row + 1), static_cast<std::int64_t>(m_rows.size()));
}

std::string ChapterList::pageText(std::size_t row) const {
    return "第" + std::to_string(m_rows[row].page) + "页";
}

RowTag ChapterList::tag(std::size_t row) const {
    const bool odd = row % 2 == 0;  // position row + 1 is odd
    const ChapterItem& item = m_rows[row];
    if (item.marked || item.unreachable) {
        return odd ? RowTag::ErrOdd : RowTag::Err;
    }
    return odd ? RowTag::Odd : RowTag::None;
}

std::vector<RowTag> ChapterList::tags() const {
    std::vector<RowTag> out(m_rows.size());
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        out[row] = tag(row);
    }
    return out;
}

void ChapterList::clearMarks() {
    for (ChapterItem& item : m_rows) {
        item.marked = false;
    }
}

std::size_t ChapterList::selectedCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const ChapterItem& item) { return item.selected; }));
}

std::vector<std::size_t> ChapterList::selectedRows() const {
    std::vector<std::size_t> out;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].selected) {
            out.push_back(row);
        }
    }
    return out;
}

void ChapterList::setSelected(std::size_t row, bool selected) {
    if (row < m_rows.size()) {
        m_rows[row].selected = selected;
    }
}

void ChapterList::selectAll() {
    for (ChapterItem& item : m_rows) {
        item.selected = true;
    }
}

void ChapterList::selectNone() {
    for (ChapterItem& item : m_rows) {
        item.selected = false;
    }
}

void ChapterList::invertSelection() {
    for (ChapterItem& item : m_rows) {
        item.selected = !item.selected;
    }
}

void ChapterList::selectRange(std::size_t first, std::size_t last, bool extend) {
    if (m_rows.empty()) {
        return;
    }
    if (first > last) {
        std::swap(first, last);
    }
    last = std::min(last, m_rows.size() - 1);
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const bool inside = row >= first && row <= last;
        m_rows[row].selected = inside || (extend && m_rows[row].selected);
    }
}

std::size_t ChapterList::moveUp() {
    const std::size_t selected = selectedCount();
    // A selected row moves up past an unselected one; a block at the top stays where it is.
    for (std::size_t row = 1; row < m_rows.size(); ++row) {
        if (m_rows[row].selected && !m_rows[row - 1].selected) {
            std::swap(m_rows[row], m_rows[row - 1]);
        }
    }
    return selected;
}

std::size_t ChapterList::moveDown() {
    const std::size_t selected = selectedCount();
    for (std::size_t row = m_rows.size(); row-- > 1;) {
        if (m_rows[row - 1].selected && !m_rows[row].selected) {
            std::swap(m_rows[row], m_rows[row - 1]);
        }
    }
    return selected;
}

std::size_t ChapterList::moveTop() {
    const std::size_t selected = selectedCount();
    std::stable_partition(m_rows.begin(), m_rows.end(),
                          [](const ChapterItem& item) { return item.selected; });
    return selected;
}

std::size_t ChapterList::moveBottom() {
    const std::size_t selected = selectedCount();
    std::stable_partition(m_rows.begin(), m_rows.end(),
                          [](const ChapterItem& item) { return !item.selected; });
    return selected;
}

std::size_t ChapterList::deleteSelected() {
    return removeIf([](const ChapterItem& item) { return item.selected; });
}

std::size_t ChapterList::reverse() {
    std::reverse(m_rows.begin(), m_rows.end());
    return m_rows.size();
}

std::size_t ChapterList::duplicateCount() const {
    std::unordered_set<std::string_view> seen;
    seen.reserve(m_rows.size());
    std::size_t count = 0;
    for (const ChapterItem& item : m_rows) {
        count += seen.insert(item.url).second ? 0 : 1;
    }
    return count;
}

std::size_t ChapterList::removeDuplicates(KeepDuplicate keep) {
    std::unordered_set<std::string_view> seen;
    seen.reserve(m_rows.size());
    std::vector<char> drop(m_rows.size(), 0);
    std::size_t dropped = 0;
    auto visit = [&](std::size_t row) {
        if (!seen.insert(m_rows[row].url).second) {
            drop[row] = 1;
            ++dropped;
        }
    };
    if (keep == KeepDuplicate::First) {
        for (std::size_t row = 0; row < m_rows.size(); ++row) {
            visit(row);
        }
    } else {
        for (std::size_t row = m_rows.size(); row-- > 0;) {
            visit(row);
        }
    }
    return dropped == 0 ? 0 : removeFlagged(drop);
}

std::size_t ChapterList::findNonChapterTitles() {
    const Regex* pattern = chapterTitlePattern();
    std::vector<char> found(m_rows.size(), 0);
    std::size_t count = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (pattern && !pattern->search(m_rows[row].name)) {
            found[row] = 1;
            ++count;
        }
    }
    if (count == 0) {
        return 0;
    }
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        m_rows[row].selected = found[row];
        m_rows[row].marked = found[row];
    }
    return count;
}

std::size_t ChapterList::firstUnreachable() const {
    auto it =
        std::find_if(m_rows.begin(), m_rows.end(), [](const ChapterItem& item) { return item.unreachable; });
    return static_cast<std::size_t>(it - m_rows.begin());
}

std::size_t ChapterList::unreachableCount() const {
    return static_cast<std::size_t>(std::count_if(m_rows.begin(), m_rows.end(),
                                                  [](const ChapterItem& item) { return item.unreachable; }));
}

std::size_t ChapterList::deleteUnreachable() {
    return removeIf([](const ChapterItem& item) { return item.unreachable; });
}

RenameResult ChapterList::rename(std::size_t row, std::string_view name) {
    if (row >= m_rows.size() || name.empty()) {
        return RenameResult::Unchanged;
    }
    if (m_rows[row].name == name) {
        return RenameResult::Same;
    }
    m_rows[row].name = std::string(name);
    return RenameResult::Renamed;
}

std::size_t ChapterList::addChapterNumbers(std::string_view pattern, bool removeOld, bool zeroFill,
                                           std::uint64_t start) {
    const std::uint64_t count = m_rows.size();
    // Zero-filling pads to the widest number given, which may pass the row count.
    const std::uint64_t widest = count == 0 ? 0 : std::max(count, start + count - 1);
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        std::string& name = m_rows[row].name;
        std::string rest = removeOld ? removeChapterNumber(name) : std::move(name);
        std::string head = chapterNumberText(pattern, start + row, widest, zeroFill);
        if (!rest.empty()) {
            head += ' ';
            head += rest;
        }
        name = std::move(head);
    }
    return m_rows.size();
}

std::size_t ChapterList::convertChapterNumbers(NumeralKind to) {
    std::size_t converted = 0;
    for (ChapterItem& item : m_rows) {
        auto name =
            to == NumeralKind::Arabic ? chapterNumberToArabic(item.name) : chapterNumberToChinese(item.name);
        if (name) {
            item.name = std::move(*name);
            ++converted;
        }
    }
    return converted;
}

std::vector<NewChapter> ChapterList::chapters() const {
    std::vector<NewChapter> out;
    out.reserve(m_rows.size());
    for (const ChapterItem& item : m_rows) {
        out.push_back({item.name, item.url});
    }
    return out;
}

}  // namespace tomewick
