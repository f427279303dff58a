#pragma once
// Page 12000: a form and a media type for each input tray, kept in the
// form-to-tray database (510) of the document settings.

#include "GListControls.h"
#include "GOptionBinding.h"
#include "GOptionControl.h"

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>
#include <string>
#include <vector>

class GFormToTrayDatabase;

class GTrayMediaTypeBinding : public GOptionBinding {
public:
    static constexpr std::int16_t noForm = 0;
    static constexpr std::int16_t defaultMediaType = 11913;

    explicit GTrayMediaTypeBinding(GSettingsSession& session) : GOptionBinding(session) {}

    /// Every tray of the installed input devices with its name.
    virtual void listTrays(std::vector<std::int16_t>& ids, std::vector<RWWString>& names);
    /// Never: the page reloads only when forced.
    bool isChanged() { return false; }

    void assignment(std::int16_t tray, std::int16_t& form, std::int16_t& mediaType);
    /// Not recorded as a change.
    void assign(std::int16_t tray, std::int16_t form, std::int16_t mediaType);
    void clear();

    /// (paper id, name) of every paper size the host lists.
    std::vector<std::pair<std::int16_t, RWWString>> paperSizes();
    std::int16_t defaultPaperSize();

    void resetUserNames() { userIndex_ = 0; }
    bool nextUserName(RWCString& name);

private:
    GFormToTrayDatabase* database();
    template <typename Change> void change(Change apply);

    int userIndex_ = 0;
};

class GTrayMediaTypeControl : public GOptionControl {
public:
    static constexpr std::int16_t firstTray = 6;

    GTrayMediaTypeControl(GSettingsSession& session, const GControlTableEntry* table);

    void init() override;
    void load(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    /// Slot 17: one form entry.
    virtual void addForm(const RWWString& name, std::int16_t id);

    GTrayMediaTypeBinding& trayBinding() const { return *static_cast<GTrayMediaTypeBinding*>(binding()); }

    static const GControlTableEntry table12000[];

private:
    void fillTrays();
    void fillForms();
    void fillMedia();

    GComboBox trays_;
    GComboBox forms_;
    GComboBox media_;
    std::int16_t tray_ = firstTray;
};
