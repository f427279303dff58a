#pragma once
// Job storage on page 4000 and the job-identification sub-dialog 11000:
// the hold mode, the user and job names and the PIN that go with held jobs.
// The filters are what keeps these texts safe inside quoted PJL values.

#include "GDialogPage.h"
#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "GSettingKeys.h"
#include "RWWString.h"

#include <cstdint>
#include <memory>

/// Upper case, ended at a control character, a character above 126 or '"',
/// cut after 16 characters; with `useDefault` an empty text becomes string
/// 12111 (cut to 16). Whether the text changed.
bool filterJobName(RWWString& text, bool useDefault);
/// Digits only, cut to 4; with `pad` zeros in front up to 4. Whether it changed.
bool filterPin(RWWString& text, bool pad);

class GJobStorageBinding : public GOptionBinding {
public:
    explicit GJobStorageBinding(GSettingsSession& session) : GOptionBinding(session) {}
    std::int16_t state() override;
};

class GJobIdentificationBinding : public GValueBinding {
public:
    explicit GJobIdentificationBinding(GSettingsSession& session)
        : GValueBinding(session, SettingKey::jobHold)
    {
    }
    bool isChanged() override;
};

class GJobIdentificationControl : public GOptionControl {
public:
    GJobIdentificationControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    virtual bool filterUserName(RWWString& text, bool useDefault);
    virtual bool filterJobName(RWWString& text, bool useDefault);
    virtual bool filterPin(RWWString& text, bool pad);
    /// Job name, user name (the Windows user's) and PIN where they are empty.
    virtual void fillDefaults();

    GJobIdentificationBinding& idBinding() const { return *static_cast<GJobIdentificationBinding*>(binding()); }

    /// The control table of sub-dialog 11000.
    static const GControlTableEntry table11000[];

private:
    RWWString itemText(int n);
    void setItemText(int n, const RWWString& text);
    std::int16_t value(std::uint32_t key);
    RWWString wide(std::uint32_t key);
};

class GJobStorageButton : public GOptionControl {
public:
    /// Adopts `subDialog`; `entries` list entries (1 on page 4000).
    GJobStorageButton(GSettingsSession& session, GSubDialog* subDialog, const GControlTableEntry* table,
                      std::int16_t entries = 1);

    void init() override;
    void load(bool) override {}
    void store() override {}
    void updateState() override;
    void setState(std::int16_t displayState) override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    /// 0 shown and enabled, 1 shown and disabled, 2 hidden.
    virtual void setButtonState(std::int16_t displayState);
    virtual void fillList();

    GSubDialog* subDialog() const noexcept { return subDialog_.get(); }

    /// Page 4000's items, and sub-dialog 11000 with its control.
    static const GControlTableEntry table4000[];
    static GSubDialog* makeSubDialog(GSettingsSession& session, std::int32_t hasHelp);

private:
    std::unique_ptr<GSubDialog> subDialog_;
    std::int16_t entries_;
    GComboBox list_;
};
