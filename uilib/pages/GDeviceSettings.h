#pragma once
// The options of the device settings page 7000 and its sub-dialog 7500:
// which accessories and options the printer has. Most writes here carry
// the settings into the device description at once.

#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <vector>

class GFontInstallerStore;

// ---- Check-box family -----------------------------------------------------------------------

/// A check box on one value: checked for 1; stores 1 or 0.
class GValueCheckBox : public GOptionControl {
public:
    /// Adopts `binding`.
    GValueCheckBox(GValueBinding* binding, const GControlTableEntry* table) : GOptionControl(binding, table) {}

    void load(bool force) override;
    void store() override;
    void updateState() override;

    GValueBinding& valueBinding() const { return *static_cast<GValueBinding*>(binding()); }

protected:
    bool isChecked(int n = 0);
    void check(int n, bool on);
};

/// A value binding whose writes refresh the device configuration.
class GConfigurationValueBinding : public GValueBinding {
public:
    GConfigurationValueBinding(GSettingsSession& session, std::uint32_t key) : GValueBinding(session, key) {}
    bool setValue(std::int16_t value) override;
};

/// The envelope feeder (275): hidden on a printer whose devices have none.
class GAccessoryFlagBinding : public GConfigurationValueBinding {
public:
    /// The name of the envelope feeder's input device.
    static constexpr const char* envelopeFeederName = "R6106";
    explicit GAccessoryFlagBinding(GSettingsSession& session) : GConfigurationValueBinding(session, 275) {}
    std::int16_t state() override;
};
class GAccessoryFlagCheckBox : public GValueCheckBox {
public:
    GAccessoryFlagCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GAccessoryFlagBinding(session), table)
    {
    }
};

class GValue918Binding : public GConfigurationValueBinding {
public:
    explicit GValue918Binding(GSettingsSession& session) : GConfigurationValueBinding(session, 918) {}
};
class GValue918CheckBox : public GValueCheckBox {
public:
    GValue918CheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue918Binding(session), table)
    {
    }
};

/// Device collation: usable only when 925 is at least 32; otherwise it and
/// 292 are cleared when the state is asked.
class GValue310Binding : public GValueBinding {
public:
    explicit GValue310Binding(GSettingsSession& session) : GValueBinding(session, 310) {}
    std::int16_t state() override;
};
class GValue310CheckBox : public GValueCheckBox {
public:
    GValue310CheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue310Binding(session), table)
    {
    }
    void store() override;
};

/// Follows 310 as well, so clearing 310 refreshes it.
class GValue451Binding : public GValueBinding {
public:
    explicit GValue451Binding(GSettingsSession& session) : GValueBinding(session, 451) {}
    bool isChanged() override;
};
class GValue451CheckBox : public GValueCheckBox {
public:
    GValue451CheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue451Binding(session), table)
    {
    }
    void load(bool force) override;
};

/// The exclusive option (293), "direct print": UI-state 0x4000004c as its
/// display state; hidden (2) on a printer whose settings lack the key, as
/// no printer language gives it a command of its own.
class GExclusiveOptionBinding : public GValueBinding {
public:
    explicit GExclusiveOptionBinding(GSettingsSession& session) : GValueBinding(session, 293) {}
    std::int16_t state() override;
};
class GExclusiveOptionCheckBox : public GValueCheckBox {
public:
    GExclusiveOptionCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GExclusiveOptionBinding(session), table)
    {
    }
};

class GValue277Binding : public GValueBinding {
public:
    explicit GValue277Binding(GSettingsSession& session) : GValueBinding(session, 277) {}
    std::int16_t state() override { return 0; }
};
class GValue277CheckBox : public GValueCheckBox {
public:
    GValue277CheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue277Binding(session), table)
    {
    }
};

class GValue297Binding : public GValueBinding {
public:
    explicit GValue297Binding(GSettingsSession& session) : GValueBinding(session, 297) {}
};
/// Stores 1 when checked and 2 when not.
class GValue297CheckBox : public GValueCheckBox {
public:
    GValue297CheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue297Binding(session), table)
    {
    }
    void store() override;
};

class GValue274Binding : public GValueBinding {
public:
    explicit GValue274Binding(GSettingsSession& session) : GValueBinding(session, 274) {}
};
/// Two boxes: the second for 8, the first otherwise; stores 8 or 7.
class GValue274CheckBoxPair : public GValueCheckBox {
public:
    GValue274CheckBoxPair(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GValue274Binding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
};

class GDuplexUnitBinding : public GValueBinding {
public:
    explicit GDuplexUnitBinding(GSettingsSession& session) : GValueBinding(session, 308) {}
};
/// An indeterminate box counts as installed: any check state but clear stores 1.
class GDuplexUnitCheckBox : public GValueCheckBox {
public:
    GDuplexUnitCheckBox(GSettingsSession& session, const GControlTableEntry* table)
        : GValueCheckBox(new GDuplexUnitBinding(session), table)
    {
    }
    void store() override;
};

// ---- Output device and input accessory ----------------------------------------------------

/// A named paper-handling device as a list shows it.
struct GDeviceEntry {
    RWWString text;
    RWCString name;
};

class GOutputDeviceBinding : public GOptionBinding {
public:
    explicit GOutputDeviceBinding(GSettingsSession& session) : GOptionBinding(session) {}

    void listDevices(std::vector<GDeviceEntry>& entries);
    void setDevice(const RWCString& name);
    void setMode(std::uint16_t id);
    RWCString device();
    std::int16_t mode();
    /// The mode ids of the named device; a single 0 when there is none.
    std::vector<std::uint16_t> modes();
    /// 0 when the mode has no text.
    static std::uint16_t modeTextId(std::uint16_t id);
    static std::uint16_t deviceTextId(const RWCString& name);

private:
    /// Adds an absent 316 (empty) and 213 (0) to the device group.
    void addDeviceKeys();
};

class GOutputDeviceControl : public GOptionControl {
public:
    GOutputDeviceControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GOutputDeviceBinding& deviceBinding() const { return *static_cast<GOutputDeviceBinding*>(binding()); }

private:
    void fillDevices();
    void fillModes();
    void selectDevice();

    GComboBox devices_;
    GComboBox modeList_;
    /// The list's item data index this.
    std::vector<GDeviceEntry> entries_;
};

class GInputAccessoryBinding : public GOptionBinding {
public:
    explicit GInputAccessoryBinding(GSettingsSession& session) : GOptionBinding(session) {}

    void listAccessories(std::vector<GDeviceEntry>& entries);
    void setAccessory(const RWCString& name);
    RWCString accessory();
    bool isChanged();
    static std::uint16_t accessoryTextId(const RWCString& name);
};

class GInputAccessoryControl : public GOptionControl {
public:
    GInputAccessoryControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GInputAccessoryBinding& accessoryBinding() const { return *static_cast<GInputAccessoryBinding*>(binding()); }

private:
    GComboBox list_;
    std::vector<GDeviceEntry> entries_;
};

// ---- Further bindings ---------------------------------------------------------------------

/// Mass-storage fonts (317): switching applies to the font devices 6 to 9 first.
class GMassStorageBinding : public GValueBinding {
public:
    explicit GMassStorageBinding(GSettingsSession& session) : GValueBinding(session, 317) {}
    /// 0 disables DIMM locations 6-9; 1 enables those with an image but
    /// for the ones the font installer removed in this session.
    bool setValue(std::int16_t value) override;
    bool capability237();
    std::int16_t capability568();
    bool hasMassStorageFonts();
    /// The installer's store, which knows the removed locations.
    void setInstallerStore(const GFontInstallerStore* store) noexcept { installerStore_ = store; }

private:
    const GFontInstallerStore* installerStore_ = nullptr;
};

/// The device's hold option (239) and the values that go with it.
class GValue239Binding : public GValueBinding {
public:
    explicit GValue239Binding(GSettingsSession& session) : GValueBinding(session, 239) {}
    bool setValue(std::int16_t value) override;
    bool isChanged() override;

    std::int16_t defaults441();
    std::int16_t defaults519();
    /// 0 while the defaults' 441 is not 1.
    std::int16_t dependentValue();
    /// Written only while the defaults' 441 is 1.
    void setDependentValue(std::int16_t value);
    std::int16_t value925();
    bool value928();
};

class GValue307RangeBinding : public GRangeBinding {
public:
    explicit GValue307RangeBinding(GSettingsSession& session) : GRangeBinding(session, 307, 202) {}
    bool isChanged() override;
    /// 336, 414 when absent.
    std::int16_t defaultValue();
};

class GPrinterQueryBinding : public GOptionBinding {
public:
    explicit GPrinterQueryBinding(GSettingsSession& session) : GOptionBinding(session) {}
    /// The session's updateFromPrinter under the wait cursor; its answer.
    std::uint16_t query();
    std::int16_t value313();
};

class GEmptyOptionBinding : public GOptionBinding {
public:
    explicit GEmptyOptionBinding(GSettingsSession& session) : GOptionBinding(session) {}
};

class GValue292Binding : public GValueBinding {
public:
    explicit GValue292Binding(GSettingsSession& session) : GValueBinding(session, 292) {}
    bool setValue(std::int16_t value) override;
};

/// The input accessory as a code: "R6103" 4, "R6102" 2, else 0.
class GInputAccessoryCodeBinding : public GValueBinding {
public:
    explicit GInputAccessoryCodeBinding(GSettingsSession& session) : GValueBinding(session, 315) {}
    std::int16_t value() override;
    bool setValue(std::int16_t code) override;
};

class GInputAccessoryCodeControl : public GOptionControl {
public:
    GInputAccessoryCodeControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GInputAccessoryCodeBinding(session), table)
    {
    }
    void init() override;
    void load(bool) override {}
    void store() override;
    void updateState() override { setState(binding()->state()); }
};

/// Opens a sub-dialog; its state is always 0.
class GSubDialogButton : public GOptionControl {
public:
    /// Adopts `binding` and `subDialog`.
    GSubDialogButton(GOptionBinding* binding, GSubDialog* subDialog, const GControlTableEntry* table)
        : GOptionControl(binding, table), subDialog_(subDialog)
    {
    }
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(0); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GSubDialog* subDialog() const noexcept { return subDialog_.get(); }

private:
    std::unique_ptr<GSubDialog> subDialog_;
};
