#include "engine/memory_budget.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tomewick {

namespace {
constexpr std::size_t kTrimAfterBytes = std::size_t{16} * 1024 * 1024;
}  // namespace

MemoryBudget::MemoryBudget(std::size_t total) : m_total(total) {}

std::size_t MemoryBudget::used() const {
    std::lock_guard lock(m_mutex);
    return m_used;
}

bool MemoryBudget::take(std::size_t held, std::size_t bytes) {
    std::unique_lock lock(m_mutex);
    if (bytes > m_total - std::min(held, m_total) || held + bytes > m_total) {
        return false;
    }
    if (held > 0) {
        ++m_waitingHolders;
    }
    bool granted = false;
    while (true) {
        if (m_used + bytes <= m_total) {
            granted = true;
            break;
        }
        // Every other holder waits too: nobody will give anything back.
        if (held > 0 && m_waitingHolders >= m_holders) {
            break;
        }
        // Holding nothing, a waiter cannot block the others; it waits until something is freed.
        m_freed.wait(lock);
    }
    if (held > 0) {
        --m_waitingHolders;
    }
    if (granted) {
        if (held == 0) {
            ++m_holders;
        }
        m_used += bytes;
    }
    // A changed count of waiting holders may end another waiter's wait.
    m_freed.notify_all();
    return granted;
}

void MemoryBudget::give(std::size_t bytes) {
    {
        std::lock_guard lock(m_mutex);
        m_used -= bytes;
        --m_holders;
    }
    m_freed.notify_all();
}

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    // A fixed threshold also turns off glibc's raising of it.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Each arena keeps what its threads freed; a few arenas keep a few pages' parse trees, not Thread of
    // them.
    mallopt(M_ARENA_MAX, 8);
#endif
}

MemoryBudget& pageMemoryBudget() {
    static MemoryBudget budget(INT_PAGE_MEMORY_BUDGET);
    return budget;
}

bool MemoryHold::reserve(std::size_t bytes) {
    if (bytes <= m_held) {
        return true;
    }
    if (!m_budget->take(m_held, bytes - m_held)) {
        return false;
    }
    m_held = bytes;
    return true;
}

void MemoryHold::release() {
    if (m_held == 0) {
        return;
    }
    const std::size_t held = m_held;
    m_budget->give(m_held);
    m_held = 0;
#if defined(__GLIBC__)
    // A big page's parse tree was freed in small pieces, which the allocator keeps: give them back.
    if (held >= kTrimAfterBytes) {
        malloc_trim(0);
    }
#endif
}

}  // namespace tomewick
