#pragma once
// Pages per sheet (with borders and order), two-sided printing, the booklet
// choices, the staple option of sub-dialog 3500 and the vertical place of an
// item of page 3000.

#include "GOptionFamilies.h"
#include "GSettingKeys.h"

#include <cstdint>

/// The number written in resource string 11051 (0 when none).
int pageOrderLimit();

class GPagesPerSheetBinding : public GValueBinding {
public:
    explicit GPagesPerSheetBinding(GSettingsSession& session)
        : GValueBinding(session, SettingKey::pagesPerSheet)
    {
    }

    /// 1 when absent.
    std::int16_t value() override;
    bool setValue(std::int16_t value) override;
    bool borders();
    bool setBorders(bool on);
    std::int16_t pageOrder();
    bool setPageOrder(std::int16_t order);
    void orderList(GValueList& list);
    std::uint16_t orderString(std::int16_t order);
    std::int16_t state() override;
    bool isChanged() override;

    /// The layout a typed number stands for.
    static std::int16_t snap(long typed);
    /// One step through 1, 2, 4, 6, 9, 16 (wrapping); other values stay.
    static std::int16_t stepped(std::int16_t value, bool up);

private:
    std::int16_t groupValue(std::uint32_t key, std::int16_t fallback);
    bool setGroupValue(std::uint32_t key, std::int16_t value);
};

class GBookletBinding : public GValueListBinding {
public:
    explicit GBookletBinding(GSettingsSession& session) : GValueListBinding(session, SettingKey::booklet) {}

    /// The choice 0 to 10.
    std::int16_t value() override;
    bool setValue(std::int16_t choice) override;
    std::int16_t state() override;
    bool isChanged() override;
    void choiceList(GValueList& list);
    std::uint16_t choiceString(std::int16_t choice);
    void valueList(GValueList& list) override { choiceList(list); }
    std::uint16_t valueString(std::int16_t value) override { return choiceString(value); }

private:
    bool largePaper();
};

class GDuplexBinding : public GValueBinding {
public:
    explicit GDuplexBinding(GSettingsSession& session) : GValueBinding(session, 253), booklet_(session) {}

    std::int16_t value() override;
    bool setValue(std::int16_t value) override;
    std::int16_t state() override;
    bool isChanged() override;
    /// The orientation is 0 or 180.
    bool isUpright();
    std::int16_t lockedValue() { return booklet_.value(); }
    GBookletBinding& booklet() noexcept { return booklet_; }

private:
    GBookletBinding booklet_;
};

class GStapleOptionBinding : public GValueBinding {
public:
    explicit GStapleOptionBinding(GSettingsSession& session) : GValueBinding(session, 289) {}
    bool isChanged() override;
    bool subOptionAllowed();
};

/// The rows of page 3000's "Paper handling" group, top to bottom.
enum class PaperHandlingRow : std::uint8_t {
    twoSided,      ///< print on both sides and its conflict indicator
    flip,          ///< flip pages up
    booklet,       ///< the booklet label, list and indicator
    finishing,     ///< staple (with its options button) or bind, and their indicators
    pagesPerSheet, ///< the number, its spinner, label and indicator
    borders,
    orderLabel,
    order,
};

/// Which rows of the group show: a row whose options are hidden (their
/// display states, which the rules set, say 2) takes no room.
class GItemPlacementBinding : public GOptionBinding {
public:
    using GOptionBinding::GOptionBinding;
    /// False for the two-sided rows without a duplex unit, the booklet row
    /// without booklet printing and the finishing row without a stapling
    /// or binding accessory.
    bool rowShown(PaperHandlingRow row);
};

/// Edit 0, spin 1, label 2, borders 3, label 4, page-order combo box 5.
class GPagesPerSheetControl : public GOptionControl {
public:
    GPagesPerSheetControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GPagesPerSheetBinding(session), table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GPagesPerSheetBinding& pagesBinding() const { return *static_cast<GPagesPerSheetBinding*>(binding()); }

private:
    GComboBox orders_;
};

/// Label 0 and combo box 1 over the page's booklet binding.
class GBookletComboControl : public GValueListComboControl {
public:
    GBookletComboControl(GSettingsSession& session, const GControlTableEntry* table)
        : GValueListComboControl(new GBookletBinding(session), table)
    {
    }
};

/// Radio 0 with its check box 1, radios 2 to 5.
class GStapleOptionControl : public GValueControl {
public:
    GStapleOptionControl(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GStapleOptionBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
    GStapleOptionBinding& stapleBinding() const { return *static_cast<GStapleOptionBinding*>(binding()); }
};
