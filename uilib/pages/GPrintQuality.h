#pragma once
// Print quality of page 3000: the resolution types, the two presets of the
// capabilities against the user's own combination (settings group 328),
// the details sub-dialogs and the halftone values of PostScript printers.

#include "GOptionFamilies.h"

#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>
#include <optional>

class GResolutionBinding : public GOptionBinding {
public:
    explicit GResolutionBinding(GSettingsSession& session);

    std::int16_t state() override { return 0; }
    std::int16_t resolutionType();
    void setType(std::int16_t type);
    void setExtendedType(std::int16_t type);
    bool isExtended() const noexcept { return extended_; }
    void typeList(GValueList& list);
    std::uint16_t typeString(std::int16_t type);
    bool isChanged();

    /// The type of a resolution group's values.
    static std::int16_t classify(std::int16_t x, std::int16_t y, std::int16_t depth, bool extended,
                                 std::int16_t code);

private:
    bool extended_;
};

class GPrintQualityBinding : public GOptionBinding {
public:
    explicit GPrintQualityBinding(GSettingsSession& session);

    /// 0 or 1: the settings equal that preset; 2 custom.
    std::int16_t mode();
    void applyMode(std::int16_t mode);
    void saveCustom();
    bool isChanged();
    std::int16_t customLocked();
    std::uint16_t presetNameId();
    std::uint16_t presetCaptionId();

private:
    bool matches(std::uint32_t presetKey);
    bool extended_;
};

/// Label 0 and combo box 1 of the resolution types; fills again on every load.
class GResolutionComboControl : public GOptionControl {
public:
    GResolutionComboControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GResolutionBinding(session), table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GResolutionBinding& resolutionBinding() const { return *static_cast<GResolutionBinding*>(binding()); }

private:
    void fill();
    GComboBox combo_;
};

/// Radios 0 (first preset), 1 (second preset), 2 (custom).
class GPrintQualityControl : public GOptionControl {
public:
    GPrintQualityControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GPrintQualityBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
    void updateState() override;
    GPrintQualityBinding& qualityBinding() const { return *static_cast<GPrintQualityBinding*>(binding()); }
};

/// Opens the details sub-dialog; OK in custom mode saves the combination.
class GQualityDetailsButton : public GOptionControl {
public:
    /// Adopts `subDialog`; made for the printer's language when null.
    GQualityDetailsButton(GSettingsSession& session, const GControlTableEntry* table, GSubDialog* subDialog = nullptr);
    void load(bool) override {}
    void store() override {}
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GSubDialog* subDialog() const noexcept { return subDialog_.get(); }
    GPrintQualityBinding& qualityBinding() const { return *static_cast<GPrintQualityBinding*>(binding()); }

private:
    std::unique_ptr<GSubDialog> subDialog_;
};

/// The details template of the printer's language: 13000 for PostScript, else 9000.
std::uint16_t qualityDetailsTemplate(GSettingsSession& session);
/// The details sub-dialog with its controls.
GSubDialog* makeQualityDetailsDialog(GSettingsSession& session);

/// Item 0 names the quality mode.
class GQualityModeText : public GOptionControl {
public:
    GQualityModeText(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GPrintQualityBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override {}
    void updateState() override {}
    GPrintQualityBinding& qualityBinding() const { return *static_cast<GPrintQualityBinding*>(binding()); }
};

class GHalftoneBinding : public GOptionBinding {
public:
    explicit GHalftoneBinding(GSettingsSession& session);
    bool available() const noexcept { return available_; }
    std::int16_t state() override { return available_ ? 0 : 2; }
    bool isChanged();
    std::int16_t mode() const { return settingValue(SettingKey::halftoneMode); }
    void setMode(std::int16_t mode);
    /// n 0: the first value, 1: the second.
    std::int16_t halftoneValue(int n) const;
    /// Clamped into the value's range.
    void setHalftoneValue(int n, long value);
    /// The capabilities' range of value n, at most what the edit shows
    /// (999.9, 9999 tenths).
    void valueRange(int n, std::int16_t& low, std::int16_t& high) const;
    static constexpr std::int16_t largestShown = 9999;
    std::int16_t rangeValue(int n) const;
    std::int16_t rangeStep(int n) const;

private:
    bool available_;
};

/// Radios 0/1, label 2, edit 3, spin 4, label 5, edit 6, spin 7, label 8.
class GHalftoneControl : public GOptionControl {
public:
    GHalftoneControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GHalftoneBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
    void updateState() override { setState(binding()->state()); }
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GHalftoneBinding& halftoneBinding() const { return *static_cast<GHalftoneBinding*>(binding()); }

    /// Tenths shown with one decimal.
    static RWCString format(std::int16_t tenths);
    /// The typed text in tenths; none when refused.
    static std::optional<long> parse(const RWCString& text);

private:
    void step(int n, int delta);
    std::optional<long> editValue(int n);
};
