#include "wizard/rule_proposal_fill.h"

namespace tomewick {

Result<RuleSet> withProposal(RuleSet rules, const RuleProposal& proposal) {
    if (!proposal.found()) {
        return Result<RuleSet>::failure(proposal.reason);
    }
    for (const auto& [key, value] : proposal.rules) {
        if (findBookRuleKey(key) != nullptr) {
            continue;
        }
        if (Status set = rules.set(key, value); !set) {
            return Result<RuleSet>::failure(set.error());
        }
    }
    return rules;
}

BookInfoRules bookRulesOf(const RuleProposal& proposal) {
    BookInfoRules rules;
    for (const auto& [key, value] : proposal.rules) {
        setBookRule(rules, key, value);
    }
    return rules;
}

bool isTocProposal(const RuleProposal& proposal) {
    return proposal.value("DirModel").has_value();
}

}  // namespace tomewick
