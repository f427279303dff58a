#pragma once
// Where the paper comes from: the source list, the switch that gives the
// other pages a source of their own, the back-cover choice, and the
// section the paper page shows (first pages, other pages, back cover).

#include "GInstalledTrays.h"
#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "GSettingKeys.h"
#include "RWWString.h"

#include <cstdint>
#include <vector>

class GSettingsSession;

class GPaperSourceBinding : public GValueBinding {
public:
    static constexpr std::int16_t namedSource = 19;
    static constexpr std::int16_t noticeSource = 18;

    explicit GPaperSourceBinding(GSettingsSession& session);

    std::int16_t state() override;
    /// A tray id (1-27) or a named source (11101-11132) for the section shown.
    bool setValue(std::int16_t value) override;
    bool isChanged() override;
    /// In the back-cover section a back cover without its own source is
    /// first made to follow the main source (921 is written).
    std::int16_t value() override;
    /// The installed input trays: ids and, when asked, their names.
    virtual void enumerateSources(std::vector<std::int16_t>& ids, std::vector<RWWString>* names);

    bool namedSourcesEnabled();
    /// The timed notice about source 18, when 926 asks for it.
    void showNotice(HWND__* window);

    static bool isNamedSource(std::int16_t value) noexcept { return value >= 11101 && value <= 11132; }
};

class GPaperSourceControl : public GOptionControl {
public:
    GPaperSourceControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GPaperSourceBinding& sourceBinding() const { return *static_cast<GPaperSourceBinding*>(binding()); }

private:
    void fill();

    GComboBox combo_;
};

class GAlternateSourceBinding : public GValueBinding {
public:
    /// With the switch off the other pages take the main source.
    explicit GAlternateSourceBinding(GSettingsSession& session);

    std::int16_t state() override;
    bool setValue(std::int16_t value) override;
    bool isChanged() override;
    std::int16_t value() override;

private:
    void copyMainSource();
};

class GAlternateSourceCheckBox : public GOptionControl {
public:
    GAlternateSourceCheckBox(GSettingsSession& session, const GControlTableEntry* table);

    void load(bool force) override;
    void store() override;
    void updateState() override;

    GAlternateSourceBinding& switchBinding() const { return *static_cast<GAlternateSourceBinding*>(binding()); }
};

class GBackCoverBinding : public GValueBinding {
public:
    explicit GBackCoverBinding(GSettingsSession& session);

    /// Shown only in the back-cover section.
    std::int16_t state() override;
    /// Unless the back cover has its own source (mode 2) it takes the main one.
    void syncSource();
    std::uint32_t section() const noexcept { return SettingKey::paperSectionState; }
};

class GBackCoverControl : public GOptionControl {
public:
    GBackCoverControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GBackCoverBinding& coverBinding() const { return *static_cast<GBackCoverBinding*>(binding()); }

private:
    void showLabels();
};

class GPaperSectionBinding : public GValueBinding {
public:
    explicit GPaperSectionBinding(GSettingsSession& session);

    std::int16_t state() override { return 0; }
    bool setValue(std::int16_t value) override;
    bool isChanged() override;
    std::int16_t value() override;

    std::int16_t sectionCount() const noexcept { return sectionCount_; }
    bool isAlternateOn();
    /// Back to no back cover, taking the main source.
    void resetBackCover();

private:
    std::int16_t sectionCount_ = 2;
};
