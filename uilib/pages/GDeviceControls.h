#pragma once
// Three controls of the device page and its sub-dialog 7500: a decimal
// edit with a spin button (hundredths), a main check box with a dependent
// one, and the button that reads the installed options from the printer.

#include "GDeviceSettings.h"

#include "RWCString.h"

#include <cstdint>

/// An edit (item 0) with a spin button (item 1) over a range binding: the
/// spin steps the value, leaving the edit stores what was typed.
class GSpinEditControl : public GOptionControl {
public:
    using GOptionControl::GOptionControl;

    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    /// store, then one step up (delta >= 1) or down.
    virtual void step(int delta) = 0;

    GRangeBinding& rangeBinding() const { return *static_cast<GRangeBinding*>(binding()); }

protected:
    std::int16_t maximum_ = 0;
    std::int16_t minimum_ = 0;
    std::int16_t step_ = 1;
};

class GDecimalSpinControl : public GSpinEditControl {
public:
    static constexpr int textLimit = 7;

    GDecimalSpinControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;

    /// store, then one step up (delta >= 1) or down, wrapping at the limits.
    void step(int delta) override;

    /// The value in hundredths as shown, with the locale's separator.
    static RWCString format(std::int16_t value, char separator);
    /// The typed text in hundredths; `fallback` when outside [minimum, maximum].
    static std::int16_t parse(const RWCString& text, char separator, std::int16_t minimum, std::int16_t maximum,
                              std::int16_t fallback);
    /// The first character of [intl] sDecimal, '.' by default.
    static char decimalSeparator();

    GValue307RangeBinding& rangeBinding() const { return *static_cast<GValue307RangeBinding*>(binding()); }
};

class GDependentCheckPair : public GOptionControl {
public:
    GDependentCheckPair(GSettingsSession& session, const GControlTableEntry* table);

    void load(bool force) override;
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GValue239Binding& mainBinding() const { return *static_cast<GValue239Binding*>(binding()); }

private:
    bool isChecked(int n);
    void check(int n, bool on);
};

class GUpdateFromPrinterButton : public GOptionControl {
public:
    GUpdateFromPrinterButton(GSettingsSession& session, const GControlTableEntry* table);

    void load(bool) override {}
    void store() override {}
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GPrinterQueryBinding& queryBinding() const { return *static_cast<GPrinterQueryBinding*>(binding()); }
};
