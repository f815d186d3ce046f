#pragma once

// The wizard's "自动识别": a rule set with a proposal's values put in. Only the keys the proposal
// names change, so a contents proposal leaves the chapter rule as the user set it and back.

#include "engine/book_info.h"
#include "engine/result.h"
#include "engine/rule_proposal.h"
#include "storage/rule_set.h"

namespace tomewick {

// Fails, changing nothing, when nothing fits (with the proposal's reason) or a value does not suit
// its key.
// The book-info rule keys of a proposal are left to bookRulesOf.
Result<RuleSet> withProposal(RuleSet rules, const RuleProposal& proposal);

// The author, description and cover rules a contents proposal names (the parts it leaves out are
// empty: the page's meta tags give those).
BookInfoRules bookRulesOf(const RuleProposal& proposal);
// Whether the proposal is one for the contents page (it names the contents rule).
bool isTocProposal(const RuleProposal& proposal);

}  // namespace tomewick
