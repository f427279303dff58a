#pragma once
// Pages per sheet is unavailable while scaling, the exclusive layout option
// (on printers without it), booklet printing or the output-paper switch is
// in use. The rule also lays out the page that holds the option: the
// block of items below item 3036 moves down by a larger gap when either of
// the settings 311 or 613 is on, so their extra line fits.

#include "GConstraintRule.h"

#include <cstdint>

class GDialogPage;
struct HWND__;

class GPagesPerSheetRule : public GConstraintRule {
public:
    static constexpr std::uint32_t stateKey = 0x40000028;
    static constexpr std::uint32_t messageKey = 0x40000029;
    /// Gaps below item 3036, dialog units.
    static constexpr int narrowGap = 12;
    static constexpr int wideGap = 18;

    /// `page` is the page holding the option; it outlives the rule's use of it.
    GPagesPerSheetRule(GSettingsSession& session, GDialogPage* page) : GConstraintRule(session), page_(page) {}

    void reset() override;
    void check(const GKeyList& changedKeys, bool force) override;

    GDialogPage* page() const noexcept { return page_; }
    /// Places the items of the page's window for gap `gap` (dialog units);
    /// items that are missing are left out.
    static void layOut(HWND__* window, int gap);

private:
    GDialogPage* page_;
};
