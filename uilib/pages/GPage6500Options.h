#pragma once
// The two option groups of page 6500 and the five flags of its sub-dialog
// 6700; each binding reads and writes its keys itself.

#include "GOptionFamilies.h"

#include "RWWString.h"

#include <array>
#include <cstdint>

class GPairedChoiceBinding : public GOptionBinding {
public:
    using GOptionBinding::GOptionBinding;
    /// 570, and 293 = 1 for the value 1, else 0.
    void setFirst(std::int16_t v);
    void setSecond(std::int16_t v);
    void setThird(std::int16_t v);
    std::int16_t first() const { return settingValue(570); }
    std::int16_t second() const { return settingValue(571); }
    std::int16_t third() const { return settingValue(572); }
    /// Whether the settings hold 571: the printer offers the choice.
    bool offersSecond();
    bool isChanged();
};

class GChoiceAndFlagsBinding : public GOptionBinding {
public:
    using GOptionBinding::GOptionBinding;
    void setChoice(std::int16_t v);
    void setFirstFlag(std::int16_t v);
    void setSecondFlag(std::int16_t v);
    std::int16_t choice() const { return settingValue(574); }
    std::int16_t firstFlag() const { return settingValue(575); }
    std::int16_t secondFlag() const { return settingValue(576); }
    bool isChanged();
};

class GFiveFlagsBinding : public GOptionBinding {
public:
    static constexpr std::array<std::uint32_t, 5> keys{577, 578, 579, 580, 581};
    using GOptionBinding::GOptionBinding;
    /// n 0 to 4 for the keys 577 to 581.
    void setFlag(int n, std::int16_t v);
    std::int16_t flag(int n) const;
    std::int16_t state() override;
    bool isChanged();
};

/// Label 0, combo box 1 (570), label 2, combo box 3 (571).
class GPairedChoiceControl : public GOptionControl {
public:
    GPairedChoiceControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GPairedChoiceBinding(session), table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    /// The second combo box and its label are hidden on a printer that
    /// does not offer their choice (its settings lack 571).
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GPairedChoiceBinding& pairBinding() const { return *static_cast<GPairedChoiceBinding*>(binding()); }

protected:
    /// The resource string; false when missing.
    virtual bool loadText(std::uint16_t id, RWWString& text);

private:
    void add(GComboBox& combo, std::uint16_t id, std::int16_t data);
    void storeFirst();
    void storeSecond();
    bool firstHidden_ = false; ///< string 13503 is empty
    GComboBox first_;
    GComboBox second_;
};

/// Label 0, combo box 1 (574), check boxes 2 (575) and 3 (576).
class GChoiceAndFlagsControl : public GOptionControl {
public:
    GChoiceAndFlagsControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GChoiceAndFlagsBinding(session), table)
    {
    }
    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override {}
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    GChoiceAndFlagsBinding& flagsBinding() const { return *static_cast<GChoiceAndFlagsBinding*>(binding()); }

private:
    void storeItem(int n);
    GComboBox choice_;
};

/// Five check boxes for the keys 577 to 581.
class GFiveFlagsControl : public GOptionControl {
public:
    GFiveFlagsControl(GSettingsSession& session, const GControlTableEntry* table)
        : GOptionControl(new GFiveFlagsBinding(session), table)
    {
    }
    void load(bool force) override;
    void store() override;
    void updateState() override;
    GFiveFlagsBinding& flagsBinding() const { return *static_cast<GFiveFlagsBinding*>(binding()); }
};
