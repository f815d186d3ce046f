#pragma once

// A preset checked against its live site: the contents page read by its contents rule, one chapter
// by its chapter rule, each compared with the sample of its last good check, and the first step that
// broke named with how ("目录规则：0个链接（上次232个）", "书名：空（上次“神印王座”）", "章节规则：正文为空",
// "章节规则：正文只有34字（上次4462字）", "网站无法访问：…"). A good check keeps its result as the new
// sample. Bounded: one contents page and one chapter page a preset, each within the time-out and a
// page size budget, one preset after the other with a pause between two on one site. Each is asked as
// its tasks ask: with its request settings and cookies, its pages rendered where they say so.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/progress.h"
#include "storage/program_folder.h"
#include "storage/rule_set.h"
#include "storage/site_store.h"
#include "storage/site_store_sample.h"

namespace tomewick {

// The largest page a check reads.
inline constexpr std::size_t INT_CHECK_PAGE_BYTES = std::size_t{4} * 1024 * 1024;
// Between two checks on one site at least this long (more when captures learned the site wants it).
inline constexpr std::chrono::milliseconds CHECK_SAME_SITE_GAP{500};
// A chapter whose text falls below this share of its last length is called short.
inline constexpr std::size_t INT_CHECK_SHORT_PERCENT = 30;
// Without a sample, a chapter text shorter than this is short.
inline constexpr std::size_t INT_CHECK_SHORT_TEXT = 50;

enum class CheckStep { None, Site, Contents, BookName, Chapter };

struct PresetCheck {
    std::int64_t siteId = 0;
    std::string name;
    CheckStep broken = CheckStep::None;  // None: every step held
    std::string result;                  // "正常：…" or the broken step and how
    PresetSample fresh;                  // what the site gave now (complete only when good)
    bool hadSample = false;
};

// Checks one preset (its rules as stored) against `sample` (none: the preset's own address).
PresetCheck checkPreset(const SiteRow& site, const RuleSet& rules, const std::optional<PresetSample>& sample,
                        int timeout, int tries);

struct PresetCheckPolicy {
    int timeout = 15;
    int tries = 1;
    std::function<void(std::chrono::milliseconds)> sleep;  // empty: a real wait
};

// Checks the presets of `siteIds` (all when empty) in their order: each against its stored sample, its
// result and the time stored, and a good one's sample replaced. `progress` (may be null) gets a step a
// preset and stops before the next one; `onCheck` hears each as it is done.
std::vector<PresetCheck> checkPresets(const ProgramFolder& folder, const std::vector<std::int64_t>& siteIds,
                                      const PresetCheckPolicy& policy, ProgressReporter* progress = nullptr,
                                      const std::function<void(const PresetCheck&)>& onCheck = {});

}  // namespace tomewick
