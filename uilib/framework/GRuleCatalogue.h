#pragma once
// The rule set every session with pages gets, in evaluation order. One
// table: a rule whose class is not part of this build has no factory and
// is left out, so the entry points do not depend on which rules exist. The
// pages-per-sheet rule is not in the table: it comes with the page that
// holds its option.

#include <cstddef>
#include <cstdint>
#include <span>

class GConstraintRule;
class GSettingsSession;

class GRuleCatalogue {
public:
    using Factory = GConstraintRule* (*)(GSettingsSession& session);

    struct Entry {
        const char* name; ///< the rule's class name
        Factory create;   ///< null: not in this build
    };

    /// Every rule of the set, in evaluation order.
    static std::span<const Entry> ruleSet() noexcept;
    /// Adds the rules that exist, in order; the number added.
    static std::size_t addRuleSet(GSettingsSession& session);
};
