#pragma once
// The small option controls most pages are made of (check boxes, radio
// pairs and groups, value-list combo boxes, a numeric edit with a spin
// button) and the one-key value bindings behind them.

#include "GDeviceControls.h"
#include "GDeviceSettings.h"
#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"
#include "GSettingKeys.h"
#include "GValueList.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// ---- Value bindings -------------------------------------------------------------------------

/// A value binding whose display state is a UI-state value (0 when absent)
/// and whose change test covers further keys.
class GUiStateValueBinding : public GValueBinding {
public:
    GUiStateValueBinding(GSettingsSession& session, std::uint32_t key, std::uint32_t stateKey,
                         std::initializer_list<std::uint32_t> alsoChanged = {});
    std::int16_t state() override;
    bool isChanged() override;

private:
    std::uint32_t stateKey_;
    std::vector<std::uint32_t> alsoChanged_;
};

class GLightenBinding : public GUiStateValueBinding {
public:
    explicit GLightenBinding(GSettingsSession& session) : GUiStateValueBinding(session, 252, 0x40000072) {}
};

class GResolutionOptionBinding : public GUiStateValueBinding {
public:
    explicit GResolutionOptionBinding(GSettingsSession& session)
        : GUiStateValueBinding(session, 250, 0x4000004F, {323, 324, 325})
    {
    }
    /// The type of the current resolution group, classified without the
    /// extended attribute.
    std::int16_t resolutionType();
};

class GOptionalValueBinding : public GValueBinding {
public:
    explicit GOptionalValueBinding(GSettingsSession& session) : GValueBinding(session, 442) {}
    /// Key 444, -1 when absent.
    std::int16_t visibility();
};

class GFourChoiceBinding : public GValueBinding {
public:
    explicit GFourChoiceBinding(GSettingsSession& session) : GValueBinding(session, 255) {}
    /// Capability 566, 0 when absent.
    std::int16_t offered();
};

class GTwoChoiceBinding : public GValueBinding {
public:
    explicit GTwoChoiceBinding(GSettingsSession& session) : GValueBinding(session, 251) {}
    std::int16_t state() override;
};

/// The colour mode (296): 0 colour; grey is 1 on a printer of colour
/// capability 1 and 3 on one of capability 2, as a DEVMODE's monochrome
/// choice writes it. Hidden unless the capabilities offer a colour setting
/// (294). Settings without the key print grey; the first choice adds it to
/// the page setup group.
class GColourModeBinding : public GValueBinding {
public:
    explicit GColourModeBinding(GSettingsSession& session) : GValueBinding(session, SettingKey::colourMode) {}
    std::int16_t state() override;
    bool setValue(std::int16_t value) override;
    bool colour();
    std::int16_t greyValue();
};

/// Smoothing (585). No printer language has a command for it, so a
/// printer offers it by holding the key; without it the box is hidden (2)
/// rather than shown taking changes that never print.
class GPlainValueBinding : public GValueBinding {
public:
    explicit GPlainValueBinding(GSettingsSession& session) : GValueBinding(session, 585) {}
    std::int16_t state() override;
};

class GBinderOptionBinding : public GUiStateValueBinding {
public:
    explicit GBinderOptionBinding(GSettingsSession& session) : GUiStateValueBinding(session, 612, 0x40000079) {}
};

/// Stapling (278). A printer leaves the key out of its defaults while it
/// has no stapler, so its jobs say nothing of finishing; turning stapling
/// on adds it to the page setup group, as absent it reads as off.
class GStaplingBinding : public GUiStateValueBinding {
public:
    explicit GStaplingBinding(GSettingsSession& session)
        : GUiStateValueBinding(session, SettingKey::stapling, 0x4000003A)
    {
    }
    bool setValue(std::int16_t value) override;
};

class GTemplateValueBinding : public GValueBinding {
public:
    explicit GTemplateValueBinding(GSettingsSession& session) : GValueBinding(session, 297) {}
};

/// A value binding that offers a list of values, each with a string id.
class GValueListBinding : public GValueBinding {
public:
    using GValueBinding::GValueBinding;
    virtual void valueList(GValueList& list) = 0;
    /// 0 or 0xFFFF: no string.
    virtual std::uint16_t valueString(std::int16_t value) = 0;
};

// ---- Controls -------------------------------------------------------------------------------

/// A control over a value binding; loads only when forced or changed.
class GValueControl : public GOptionControl {
public:
    GValueControl(GValueBinding* binding, const GControlTableEntry* table) : GOptionControl(binding, table) {}
    GValueBinding& valueBinding() const { return *static_cast<GValueBinding*>(binding()); }
    void updateState() override { setState(valueBinding().state()); }

protected:
    bool checked(int n);
    void check(int n, bool on);
    bool mustLoad(bool force) { return force || valueBinding().isChanged(); }
};

// GValueCheckBox (item 0 a check box: 1 when checked, else 0) is the
// device page's; the check boxes below vary it.

class GPlainCheckBox : public GValueCheckBox {
public:
    GPlainCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GPlainValueBinding(session), table)
    {
    }
};

class GSpareCheckBox : public GValueCheckBox {
public:
    using GValueCheckBox::GValueCheckBox;
};

/// The check box 3035 of page 3000 (key 252).
inline GValueCheckBox* makeLightenCheckBox(GSettingsSession& session, const GControlTableEntry* table)
{
    return new GValueCheckBox(new GLightenBinding(session), table);
}

/// Hidden while key 444 reads -1.
class GOptionalCheckBox : public GValueCheckBox {
public:
    GOptionalCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GOptionalValueBinding(session), table)
    {
    }
    void load(bool force) override;
};

/// Stores 2 when checked, -1 otherwise; checked for anything but -1.
class GSentinelCheckBox : public GValueControl {
public:
    using GValueControl::GValueControl;
    void load(bool force) override;
    void store() override;
};

/// Items 0 and 1 radio buttons: 1 for item 0, 0 otherwise.
class GTwoChoiceRadio : public GValueControl {
public:
    using GValueControl::GValueControl;
    GTwoChoiceRadio(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GTwoChoiceBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
};

/// As GTwoChoiceRadio, but nothing is stored while neither is checked.
class GTwoChoiceRadioB : public GTwoChoiceRadio {
public:
    using GTwoChoiceRadio::GTwoChoiceRadio;
    void store() override;
};

/// Item 0 colour, item 1 grey.
class GColourModeRadio : public GValueControl {
public:
    GColourModeRadio(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GColourModeBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
};

/// Item 0 stores 0, item 1 stores 3; item 1 shows every non-zero value.
class GZeroOrThreeRadio : public GValueControl {
public:
    using GValueControl::GValueControl;
    GZeroOrThreeRadio(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GTemplateValueBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
};

/// Item 0 a label, items 1-4 radios for 0, 1, 2 and any other value (3).
class GFourChoiceRadio : public GValueControl {
public:
    GFourChoiceRadio(GSettingsSession& session, const GControlTableEntry* table)
        : GValueControl(new GFourChoiceBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
};

/// Item 0 a label, item 1 a combo box of the binding's values.
class GValueListComboControl : public GValueControl {
public:
    GValueListComboControl(GValueListBinding* binding, const GControlTableEntry* table)
        : GValueControl(binding, table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GValueListBinding& listBinding() const { return *static_cast<GValueListBinding*>(binding()); }

protected:
    void fill();
    GComboBox combo_;
};

/// An unsigned number in an edit with a spin button (items 0 and 1) and a
/// singular (2) and plural (3) label, within the binding's range.
class GNumericSpinControl : public GSpinEditControl {
public:
    /// The copies binding (291 within range 199) when `binding` is null.
    GNumericSpinControl(GSettingsSession& session, const GControlTableEntry* table, GRangeBinding* binding = nullptr);

    void init() override;
    void load(bool force) override;
    void store() override;
    void step(int delta) override;
};

/// Item 0 a push button that runs its sub-dialog with the given undo flag.
class GSubDialogOpener : public GOptionControl {
public:
    /// Adopts `subDialog`; `okAnswers`: IDOK answers 1.
    GSubDialogOpener(GOptionBinding* binding, GSubDialog* subDialog, const GControlTableEntry* table,
                     std::int32_t undo = 1, bool okAnswers = true);
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GSubDialog* subDialog() const noexcept { return subDialog_.get(); }

private:
    std::unique_ptr<GSubDialog> subDialog_;
    std::int32_t undo_;
    bool okAnswers_;
};
