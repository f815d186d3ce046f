#pragma once

// One bound on the memory of every page being fetched, decoded and parsed at once, across threads.
// A page takes its share before it grows; a thread waits while others hold the budget and will give
// it back, and is refused when waiting could never end (every holder waits, or the share is larger
// than the whole budget). Gumbo cannot survive a failed allocation, so pages must never get there.

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tomewick {

// Bytes of page bodies and their decoding and parsing that may be in memory at once.
inline constexpr std::size_t INT_PAGE_MEMORY_BUDGET = std::size_t{384} * 1024 * 1024;

class MemoryBudget {
public:
    explicit MemoryBudget(std::size_t total);
    MemoryBudget(const MemoryBudget&) = delete;
    MemoryBudget& operator=(const MemoryBudget&) = delete;

    std::size_t total() const { return m_total; }
    std::size_t used() const;

private:
    friend class MemoryHold;
    // Adds `bytes` to a holder that already holds `held`; false when refused.
    bool take(std::size_t held, std::size_t bytes);
    void give(std::size_t bytes);

    const std::size_t m_total;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::size_t m_used = 0;
    int m_holders = 0;         // holds with bytes
    int m_waitingHolders = 0;  // of them, waiting for more
};

// Makes large blocks (page bodies, decoded pages) come from the system and go back to it when freed.
// Without it glibc raises its threshold as big blocks are freed and then keeps them in each thread's
// arena, so many threads reading big pages one after another hold far more than the budget. Call
// once at start-up, before threads start.
void returnLargeBlocksToTheSystem();

// The process-wide budget of page memory.
MemoryBudget& pageMemoryBudget();

// One page's share of a budget; given back when it ends.
class MemoryHold {
public:
    explicit MemoryHold(MemoryBudget& budget = pageMemoryBudget()) : m_budget(&budget) {}
    ~MemoryHold() { release(); }
    MemoryHold(const MemoryHold&) = delete;
    MemoryHold& operator=(const MemoryHold&) = delete;

    // Holds at least `bytes` in all; false (holding as before) when the budget refuses.
    bool reserve(std::size_t bytes);
    std::size_t held() const { return m_held; }
    void release();

private:
    MemoryBudget* m_budget;
    std::size_t m_held = 0;
};

}  // namespace tomewick
