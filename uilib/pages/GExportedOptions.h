#pragma once
// Ready-made option bindings and controls the library exports for page
// builders; none of this library's own pages makes them. Each binds one
// attribute key, or maps such a binding onto check boxes, a combo box of
// an association list, a push button or a spin edit (GSpinEditControl).

#include "GOptionFamilies.h"
#include "GPageLayout.h"

#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>
#include <memory>

class GObjectIterator;
class GSettingsAccessor;

// ---- Plain value bindings -------------------------------------------------------------------

/// A value binding of a fixed key whose display state is fixed too.
template <std::uint32_t Key, std::int16_t State = 0> class GFixedKeyBinding : public GValueBinding {
public:
    explicit GFixedKeyBinding(GSettingsSession& session) : GValueBinding(session, Key) {}
    std::int16_t state() override { return State; }
};

class GKey444Binding : public GFixedKeyBinding<444> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GKey910Binding : public GFixedKeyBinding<910> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GKey518Binding : public GFixedKeyBinding<518> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GKey309Binding : public GFixedKeyBinding<309> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GReverseOrderBinding : public GFixedKeyBinding<710> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GKey925Binding : public GFixedKeyBinding<925> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
/// Always hidden.
class GHiddenKey594Binding : public GFixedKeyBinding<594, 2> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};
class GHiddenKey595Binding : public GFixedKeyBinding<595, 2> {
public:
    using GFixedKeyBinding::GFixedKeyBinding;
};

// ---- Special bindings ------------------------------------------------------------------------

/// Key 915. Writing 0 while the paper lies outside the custom-size limits
/// first puts the default paper back and turns the output paper off.
class GPaperLinkedValueBinding : public GValueBinding {
public:
    explicit GPaperLinkedValueBinding(GSettingsSession& session) : GValueBinding(session, 915) {}
    std::int16_t state() override { return 0; }
    bool setValue(std::int16_t value) override;
};

/// One value inside an optional group (364: the settings root), with the
/// capabilities' association list `listKey` naming its choices.
class GGroupValueBinding : public GValueBinding {
public:
    GGroupValueBinding(GSettingsSession& session, std::uint32_t listKey, std::uint32_t groupKey,
                       std::uint32_t valueKey);
    ~GGroupValueBinding() override;

    /// 0 when absent or when the group is missing.
    std::int16_t value() override;
    /// False when the group or the value is missing.
    bool setValue(std::int16_t value) override;
    bool isChanged() override;

    /// (Re)starts the walk over the association list.
    void startList();
    /// The next choice: its value (the association's key value) and name
    /// (the resource string its value names). False at the end, and at the
    /// first choice without a string.
    bool nextItem(RWWString& name, std::int16_t& value);

    std::uint32_t listKey() const noexcept { return listKey_; }
    std::uint32_t groupKey() const noexcept { return groupKey_; }

protected:
    /// The settings accessor inside the group; false when the group is missing.
    bool groupAccessor(GSettingsAccessor& accessor);

private:
    std::unique_ptr<GObjectIterator> iterator_;
    std::uint32_t listKey_;
    std::uint32_t groupKey_;
};

/// One byte cell (object kind, column) of the colour-treatment attribute
/// with the value key.
class GTintavoCellBinding : public GGroupValueBinding {
public:
    GTintavoCellBinding(GSettingsSession& session, std::uint32_t listKey, std::uint32_t groupKey,
                        std::uint32_t valueKey, std::int32_t objectKind, std::int32_t settingIndex);

    std::int16_t value() override;
    /// Records the attribute with the session, then changes the cell.
    bool setValue(std::int16_t value) override;

private:
    class GTintavoAttribute* cell();

    std::int32_t objectKind_;
    std::int32_t settingIndex_;
};

class GResetBinding : public GOptionBinding {
public:
    using GOptionBinding::GOptionBinding;
    std::int16_t state() override { return 0; }
    /// The session's resetToDefaults.
    void resetToDefaults();
};

/// Two-sided printing (253) folded with the flip (905) and the orientation
/// into 1 to 4; 0 is one-sided. Hidden without manual duplex (245).
class GPageSideModeBinding : public GValueBinding {
public:
    explicit GPageSideModeBinding(GSettingsSession& session)
        : GValueBinding(session, SettingKey::duplex), booklet_(session)
    {
    }

    std::int16_t value() override;
    bool setValue(std::int16_t value) override;
    bool isChanged() override;
    std::int16_t state() override;
    /// The booklet binding's value: non-zero locks the flip box.
    std::int16_t lockedValue() { return booklet_.value(); }
    /// The orientation is 0 or 180.
    bool isUpright();

private:
    GBookletBinding booklet_;
};

// ---- Controls ----------------------------------------------------------------------------------

/// Item 0 a check box storing one of two values.
class GValuePairCheckBox : public GValueControl {
public:
    GValuePairCheckBox(GValueBinding* binding, std::int16_t checkedValue, std::int16_t uncheckedValue,
                       const GControlTableEntry* table)
        : GValueControl(binding, table), checkedValue_(checkedValue), uncheckedValue_(uncheckedValue)
    {
    }
    void load(bool force) override;
    void store() override;

private:
    std::int16_t checkedValue_;
    std::int16_t uncheckedValue_;
};

class GFixedPairCheckBox : public GValuePairCheckBox {
public:
    GFixedPairCheckBox(GValueBinding* binding, const GControlTableEntry* table)
        : GValuePairCheckBox(binding, 18, 22, table)
    {
    }
};

class GOnOffCheckBox : public GValuePairCheckBox {
public:
    GOnOffCheckBox(GValueBinding* binding, const GControlTableEntry* table) : GValuePairCheckBox(binding, 1, 0, table)
    {
    }
};

/// The same as GOnOffCheckBox, a class of its own.
class GOnOffCheckBoxB : public GOnOffCheckBox {
public:
    using GOnOffCheckBox::GOnOffCheckBox;
};

/// Loaded and enabled whatever the binding's state.
class GAlwaysEnabledCheckBox : public GOnOffCheckBox {
public:
    using GOnOffCheckBox::GOnOffCheckBox;
    void updateState() override;
};

/// Stores 1 or 0 and shows what the binding kept.
class GReadBackCheckBox : public GValueControl {
public:
    using GValueControl::GValueControl;
    void load(bool force) override;
    void store() override;
};

/// Item 0 one-sided or two-sided, item 1 the flip, item 2 the other edge,
/// over a GPageSideModeBinding.
class GTripleCheckControl : public GValueControl {
public:
    GTripleCheckControl(GPageSideModeBinding* binding, const GControlTableEntry* table)
        : GValueControl(binding, table)
    {
    }
    void load(bool force) override;
    void store() override;
    GPageSideModeBinding& sideBinding() const { return *static_cast<GPageSideModeBinding*>(binding()); }
};

/// Always hidden.
class GHiddenControl : public GOptionControl {
public:
    using GOptionControl::GOptionControl;
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(2); }
};

/// Item 0 a push button that resets every setting after a question. Any
/// click answers 1, so the page refreshes even when the user declined.
class GResetButton : public GOptionControl {
public:
    static constexpr std::uint16_t questionId = 11030;
    static constexpr std::uint16_t captionId = 11031;

    GResetButton(GResetBinding* binding, const GControlTableEntry* table) : GOptionControl(binding, table) {}
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
};

/// Item 0 a combo box of the binding's association list.
class GAssociationComboControl : public GValueControl {
public:
    GAssociationComboControl(GGroupValueBinding* binding, const GControlTableEntry* table)
        : GValueControl(binding, table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GGroupValueBinding& groupBinding() const { return *static_cast<GGroupValueBinding*>(binding()); }

private:
    void fill();
    GComboBox combo_;
};
