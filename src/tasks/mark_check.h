#pragma once

// The latest chapters marked complete, checked against their files when a capture or an update
// starts: a file an operating system crash or a power cut lost (gone, cut short, its tail zeroed) no
// longer has the size and hash recorded with its mark. Those chapters are marked not complete, so the
// capture fetches them again.

#include <cstdint>
#include <vector>

#include "engine/result.h"
#include "storage/program_folder.h"

namespace tomewick {

// The marks checked: those of the task's last two flushes, and at least its latest 256.
inline constexpr int INT_CHECKED_FLUSHES = 2;
inline constexpr int INT_CHECKED_MARKS = 256;

struct MarkCheck {
    std::size_t checked = 0;
    std::vector<std::int64_t> lost;  // chapters now not complete
};

Result<MarkCheck> uncompleteLostChapters(const ProgramFolder& folder, std::int64_t task_id);

}  // namespace tomewick
