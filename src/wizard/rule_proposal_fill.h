#pragma once

// The wizard's "自动识别": a rule set with a proposal's values put in. Only the keys the proposal
// names change, so a contents proposal leaves the chapter rule as the user set it and back.

#include "engine/result.h"
#include "engine/rule_proposal.h"
#include "storage/rule_set.h"

namespace tomewick {

// Fails, changing nothing, when nothing fits (with the proposal's reason) or a value does not suit
// its key.
Result<RuleSet> withProposal(RuleSet rules, const RuleProposal& proposal);

}  // namespace tomewick
