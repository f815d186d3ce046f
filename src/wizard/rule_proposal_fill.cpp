#include "wizard/rule_proposal_fill.h"

namespace tomewick {

Result<RuleSet> withProposal(RuleSet rules, const RuleProposal& proposal) {
    if (!proposal.found()) {
        return Result<RuleSet>::failure(proposal.reason);
    }
    for (const auto& [key, value] : proposal.rules) {
        if (Status set = rules.set(key, value); !set) {
            return Result<RuleSet>::failure(set.error());
        }
    }
    return rules;
}

}  // namespace tomewick
