#pragma once

// Checks of the wizard's rule fields before a test or a hand-off, and the ranges its count boxes
// keep. Messages carry the status line's "@1"/"@2" emphasis; empty text means the fields are fine.

#include <string>
#include <string_view>

namespace tomewick {

// Tag name (blanks stripped) needed by models 0 and 3, attribute name by 1-3, value by 2-5; a
// regular value (models 2-5 with `regular`) must compile.
std::string checkTagRule(int model, std::string_view tag, std::string_view attr, std::string_view value,
                         int regular);
// With `regular` both advertisement expressions must compile (an empty one is unused).
std::string checkAdExpressions(std::string_view expression1, std::string_view expression2, int regular);

// The count a typed text stands for: a whole number (blanks around allowed), else nothing.
bool parseCount(std::string_view text, int& value);
// Lines to delete: below 0 gives 0, above 20 gives 20, not a whole number gives 0.
int clampDeleteLines(std::string_view text);
// Chapter page count: below 2 or not a whole number gives 2, above 20 gives 12, 2-20 stay.
int clampChapterPageCount(std::string_view text);

}  // namespace tomewick
