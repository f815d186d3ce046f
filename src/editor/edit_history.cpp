#include "editor/edit_history.h"

#include <limits>

namespace tomewick {

std::vector<std::string> EditHistory::namesOf(const ChapterList& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (const ChapterItem& item : list.rows()) {
        names.push_back(item.name);
    }
    return names;
}

std::vector<std::uint32_t> EditHistory::keysOf(const ChapterList& list) {
    std::vector<std::uint32_t> keys;
    keys.reserve(list.size());
    for (const ChapterItem& item : list.rows()) {
        keys.push_back(item.key);
    }
    return keys;
}

std::size_t EditHistory::measure(const Step& step) {
    std::size_t bytes = sizeof(Step) + step.label.capacity();
    for (const auto& [row, name] : step.names) {
        bytes += sizeof(std::pair<std::uint32_t, std::string>) + name.capacity();
    }
    bytes += step.keys.capacity() * sizeof(std::uint32_t);
    for (const ChapterItem& item : step.rows) {
        bytes += sizeof(ChapterItem) + item.name.capacity() + item.url.capacity();
    }
    return bytes;
}

void EditHistory::recordNames(const ChapterList& list, std::vector<std::string>& before, std::string label) {
    Step step;
    step.label = std::move(label);
    const auto& rows = list.rows();
    for (std::size_t row = 0; row < rows.size() && row < before.size(); ++row) {
        if (rows[row].name != before[row]) {
            step.names.emplace_back(static_cast<std::uint32_t>(row), std::move(before[row]));
        }
    }
    if (!step.names.empty()) {
        push(std::move(step));
    }
}

void EditHistory::recordOrder(const ChapterList& list, std::vector<std::uint32_t> before,
                              std::vector<ChapterItem> removed, std::string label) {
    if (removed.empty()) {
        const auto& rows = list.rows();
        bool same = rows.size() == before.size();
        for (std::size_t row = 0; same && row < rows.size(); ++row) {
            same = rows[row].key == before[row];
        }
        if (same) {
            return;  // a block already at the top, nothing selected: nothing to take back
        }
    }
    Step step;
    step.label = std::move(label);
    step.order = true;
    step.keys = std::move(before);
    step.rows = std::move(removed);
    push(std::move(step));
}

void EditHistory::push(Step step) {
    dropRedo();
    step.bytes = measure(step);
    m_bytes += step.bytes;
    m_undo.push_back(std::move(step));
    // The newest step stays whatever it costs; older ones make room.
    while (m_undo.size() > 1 && (m_undo.size() > m_maxSteps || m_bytes > m_budget)) {
        m_bytes -= m_undo.front().bytes;
        m_undo.pop_front();
    }
}

void EditHistory::dropRedo() {
    for (const Step& step : m_redo) {
        m_bytes -= step.bytes;
    }
    m_redo.clear();
}

void EditHistory::clear() {
    m_undo.clear();
    m_redo.clear();
    m_bytes = 0;
}

// Puts the step's state into the list and the list's state into the step.
void EditHistory::apply(ChapterList& list, Step& step) {
    if (!step.order) {
        std::vector<ChapterItem>& rows = list.mutableRows();
        for (auto& [row, name] : step.names) {
            if (row < rows.size()) {
                std::swap(rows[row].name, name);
            }
        }
        return;
    }
    std::vector<std::uint32_t> current = keysOf(list);
    const std::size_t keyCount = list.keyCount();
    std::vector<ChapterItem> pool = std::move(list.mutableRows());
    for (ChapterItem& item : step.rows) {
        pool.push_back(std::move(item));
    }
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> at(keyCount, none);
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (pool[i].key < at.size()) {
            at[pool[i].key] = static_cast<std::uint32_t>(i);
        }
    }
    std::vector<char> used(pool.size(), 0);
    std::vector<ChapterItem> rows;
    rows.reserve(step.keys.size());
    for (std::uint32_t key : step.keys) {
        const std::uint32_t i = key < at.size() ? at[key] : none;
        if (i != none && !used[i]) {
            used[i] = 1;
            rows.push_back(std::move(pool[i]));
        }
    }
    step.rows.clear();
    for (std::size_t i = 0; i < pool.size(); ++i) {
        if (!used[i]) {
            step.rows.push_back(std::move(pool[i]));
        }
    }
    step.keys = std::move(current);
    list.restoreRows(std::move(rows));
}

std::string EditHistory::move(std::deque<Step>& from, std::deque<Step>& to, ChapterList& list) {
    if (from.empty()) {
        return {};
    }
    Step step = std::move(from.back());
    from.pop_back();
    m_bytes -= step.bytes;
    apply(list, step);
    step.bytes = measure(step);
    m_bytes += step.bytes;
    std::string label = step.label;
    to.push_back(std::move(step));
    return label;
}

std::string EditHistory::undo(ChapterList& list) {
    return move(m_undo, m_redo, list);
}

std::string EditHistory::redo(ChapterList& list) {
    return move(m_redo, m_undo, list);
}

}  // namespace tomewick
