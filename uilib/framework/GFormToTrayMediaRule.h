#pragma once
// While forms and media types are assigned to trays the printer picks the
// tray: the source is automatic and the paper size and media types must be
// assigned ones.

#include "GConstraintRule.h"

#include <cstdint>

class GFormToTrayDatabase;

class GFormToTrayMediaRule : public GConstraintRule {
public:
    static constexpr std::int16_t automaticSource = 19;

    explicit GFormToTrayMediaRule(GSettingsSession& session) : GConstraintRule(session) {}

    /// Active while the settings hold a database with assignments.
    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    bool isActive() const noexcept { return active_; }

private:
    GFormToTrayDatabase* database() const;

    bool active_ = false;
};

/// A source other than automatic and a named media type exclude each other;
/// the user's latest choice wins. Built into the library; no rule set adds it.
class GAutoSourceRule : public GConstraintRule {
public:
    explicit GAutoSourceRule(GSettingsSession& session) : GConstraintRule(session) {}

    void reset() override {}
    void check(const GKeyList& changedKeys, bool force) override;
};
