#pragma once
// The output bin of page 4000 with the processing switch of the large
// stacking accessories, and the buttons that open the finishing options of
// the stapler and the binding finisher.

#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "GSettingKeys.h"
#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>
#include <vector>

/// Exactly what the printer expects; the space before "=0" belongs to it.
inline constexpr const char* outputBinProcessingCommand = "@PJL SET OUTBINPROCESS =0 \r\n";

/// Whether the accessory is one of the three large stacking accessories.
bool isStackingAccessory(const RWCString& name);

class GOutputBinBinding : public GValueBinding {
public:
    explicit GOutputBinBinding(GSettingsSession& session) : GValueBinding(session, SettingKey::outputBin) {}

    bool isChanged() override;

    /// The bins of the installed output devices: parallel values and names.
    void listBins(std::vector<std::int16_t>& values, std::vector<RWWString>& names);
    RWCString accessory();
    RWCString processing();
    void setProcessing(const RWCString& text);

    /// The value stored in 248 for a bin id; false when the bin is not offered.
    static bool binValue(std::int16_t binId, const RWCString& accessory, std::int16_t& value);
    /// The text id of a bin value; 0 when none.
    static std::uint16_t binTextId(std::int16_t value, std::int16_t mode, const RWCString& accessory,
                                   bool has20, bool has21, bool has22);
};

class GOutputBinControl : public GOptionControl {
public:
    static constexpr int binItem = 2;
    static constexpr int processingItem = 4;

    GOutputBinControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GOutputBinBinding& binBinding() const { return *static_cast<GOutputBinBinding*>(binding()); }

private:
    void fillBins();
    void fillProcessing();
    bool processingOffered();

    GComboBox bins_;
    GComboBox processingList_;
};

/// A value binding that names the installed output accessory by a code.
class GStapleOptionsButtonBinding : public GValueBinding {
public:
    explicit GStapleOptionsButtonBinding(GSettingsSession& session) : GValueBinding(session, 278) {}
    virtual std::int16_t accessoryCode();

protected:
    GStapleOptionsButtonBinding(GSettingsSession& session, std::uint32_t key) : GValueBinding(session, key) {}
};

class GBinderOptionsButtonBinding : public GStapleOptionsButtonBinding {
public:
    explicit GBinderOptionsButtonBinding(GSettingsSession& session) : GStapleOptionsButtonBinding(session, 612) {}
    std::int16_t accessoryCode() override;
};

/// Opens the stapler's options; shown only with the stapler (code 8).
class GStapleOptionsButton : public GOptionControl {
public:
    /// Adopts `binding` and `subDialog`.
    GStapleOptionsButton(GStapleOptionsButtonBinding* binding, GSubDialog* subDialog, const GControlTableEntry* table,
                         std::int16_t ownCode = 8);

    void load(bool) override {}
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GSubDialog* subDialog() const noexcept { return subDialog_.get(); }

private:
    std::unique_ptr<GSubDialog> subDialog_;
    std::int16_t ownCode_;
};

/// The binding finisher's twin (code 10).
class GBinderOptionsButton : public GStapleOptionsButton {
public:
    GBinderOptionsButton(GSettingsSession& session, GSubDialog* subDialog, const GControlTableEntry* table)
        : GStapleOptionsButton(new GBinderOptionsButtonBinding(session), subDialog, table, 10)
    {
    }
};
