#pragma once
// Three controls of the device page and its sub-dialog 7500: a decimal
// edit with a spin button (hundredths), a main check box with a dependent
// one, and the button that reads the installed options from the printer.

#include "GDeviceSettings.h"
#include "GNumberField.h"

#include "RWCString.h"

#include <cstdint>
#include <span>
#include <vector>

/// An edit (item 0) with a spin button (item 1) over a value binding: the
/// spin steps the value, leaving the edit stores what was typed.
///
/// The range comes from signed 16-bit words:
///   {0, minimum, maximum, step}  a stepped range: negative limits become 0,
///                                swapped limits are put in order, and a
///                                step below 1 is 1;
///   {1, count, values...}        the listed values (at most 20, and never
///                                more than the words hold; sorted);
///   anything else, and a list without a value: 16 to 384 by 1.
/// Controls made without range words (subclasses) set the range themselves and
/// override init, load, store and step.
class GSpinEditControl : public GOptionControl {
public:
    static constexpr int textLimit = 7;
    static constexpr std::size_t maxListed = 20;
    enum class RangeMode : std::uint8_t { stepped, listed, fallback };

    GSpinEditControl(GValueBinding* binding, const GControlTableEntry* table, std::span<const std::int16_t> rangeWords);

    /// The range to the spin button (upper limit in the low word), 7
    /// characters to the edit.
    void init() override;
    /// The value as decimal text, when forced or changed.
    void load(bool force) override;
    /// The typed number (0 when none), brought into the range; a stepped
    /// range rounds down to its step, a list snaps to the greatest listed
    /// value not above it. An unreadable or empty edit stores nothing.
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    /// One step in the direction of `delta` (UDN_DELTAPOS's iDelta).
    virtual void step(int delta);

    GValueBinding& valueBinding() const { return *static_cast<GValueBinding*>(binding()); }
    GRangeBinding& rangeBinding() const { return *static_cast<GRangeBinding*>(binding()); }
    std::int16_t minimum() const noexcept { return minimum_; }
    std::int16_t maximum() const noexcept { return maximum_; }
    std::int16_t stepSize() const noexcept { return step_; }
    const std::vector<std::int16_t>& listedValues() const noexcept { return listed_; }

    /// The number a typed text stands for, before the range: "%d" read
    /// without overflow, 0 when it holds none.
    static long parseNumber(const RWCString& text);

protected:
    /// For subclasses that set minimum_, maximum_ and step_ themselves.
    GSpinEditControl(GOptionBinding* binding, const GControlTableEntry* table) : GOptionControl(binding, table) {}

    std::int16_t maximum_ = 0;
    std::int16_t minimum_ = 0;
    std::int16_t step_ = 1;

private:
    std::int16_t adjusted(long typed) const;

    bool ranged_ = false;
    RangeMode mode_ = RangeMode::stepped;
    std::vector<std::int16_t> listed_;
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
    /// The typed text in hundredths (blanks around it, one sign, digits and
    /// at most one separator; rounded to hundredths), held to [minimum,
    /// maximum]; anything else is refused and keeps `current`.
    static GNumberField::Result parse(const RWCString& text, char separator, std::int16_t minimum,
                                      std::int16_t maximum, std::int16_t current);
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
