#pragma once

// Where on a page's source the parts a tag rule selects are written, so the viewer can show the rule.

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/result.h"
#include "wizard/source_search.h"

namespace tomewick {

// The parts `html` itself yields for the rule (the engine's tag selection on this very text), each as
// the range from its start tag to the end of its end tag, or of its text for a text part. At most
// `limit` ranges; `capped` says when there were more. Failure: the rule's expression does not compile.
Result<SourceMatches> ruleMarks(const std::string& html, int model, std::string_view name,
                                std::string_view attribute, std::string_view value, int regular,
                                std::size_t limit = INT_MAX_SOURCE_MARKS);

}  // namespace tomewick
