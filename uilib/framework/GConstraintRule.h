#pragma once
// The base of the constraint rules. The settings session resets every rule
// once before the first pass of an evaluation and then hands each pass's
// changed keys to check, until nothing changes any more.

#include <cstdint>
#include <deque>

class GSettingsSession;
struct HWND__;

/// Attribute keys, newest first; a key may appear more than once.
using GKeyList = std::deque<std::uint32_t>;

class GConstraintRule {
public:
    explicit GConstraintRule(GSettingsSession& session) : session_(session) {}
    virtual ~GConstraintRule();
    GConstraintRule(const GConstraintRule&) = delete;
    GConstraintRule& operator=(const GConstraintRule&) = delete;

    /// Before the first pass of an evaluation; nothing in the base.
    virtual void reset();
    /// Examines the settings given the keys changed since the previous pass.
    virtual void check(const GKeyList& changedKeys, bool force) = 0;
    /// 0; kept for the rules' interface.
    virtual std::int32_t query(std::int32_t value);
    /// Raises the UI-state value `key` to `n` (never lowers it), creating it
    /// when absent. A raise is a recorded change.
    virtual void raiseUIState(std::uint32_t key, std::int16_t n);
    /// Sets the UI-state value `key` to 0, creating it when absent.
    virtual void clearUIState(std::uint32_t key);

    /// Shows a rule's question; the button chosen.
    static std::int32_t messageBox(HWND__* owner, const char16_t* text, const char16_t* caption,
                                   std::uint32_t style);

    GSettingsSession& session() const noexcept { return session_; }

private:
    GSettingsSession& session_;
};
