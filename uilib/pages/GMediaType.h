#pragma once
// The media type of the paper page. Settings keep media types by name:
// the standard ones in English, user types by their own names, "" for any.

#include "GListControls.h"
#include "GMediaTypeNames.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "RWCString.h"

#include <cstdint>

class GFormToTrayDatabase;

/// The user media type name at `index` (0-based) of the settings' list 701.
bool userMediaTypeName(GSettingsSession& session, int index, RWCString& name);

class GMediaTypeBinding : public GOptionBinding {
public:
    static constexpr std::int16_t firstUserId = 11133;
    static constexpr int userTypesOffered = 5;

    explicit GMediaTypeBinding(GSettingsSession& session) : GOptionBinding(session) {}

    /// An imposed media type (923) is written and disables the option.
    std::int16_t state() override;

    /// The selected name as the list shows it.
    RWCString currentName();
    void setMediaType(const RWCString& text, std::int16_t id);
    bool needsReload();
    bool hasAssignments();
    bool isAssigned(std::int16_t id);

    /// Restarts the walk over the user media type names (701).
    void resetUserNames();
    bool nextUserName(RWCString& name);

private:
    GFormToTrayDatabase* database();
    std::int16_t section();

    int userIndex_ = 0;
};

class GMediaTypeControl : public GOptionControl {
public:
    GMediaTypeControl(GSettingsSession& session, const GControlTableEntry* table);
    ~GMediaTypeControl() override;

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    void fill();
    GMediaTypeBinding& mediaBinding() const { return *static_cast<GMediaTypeBinding*>(binding()); }

private:
    GComboBox combo_;
};
