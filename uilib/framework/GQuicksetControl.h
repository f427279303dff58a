#pragma once
// The Quickset control every document page carries: an editable combo box
// of the set names (item 0) and a push button (item 1) that saves, renames
// or deletes, as the shared mode says. All Quickset controls of a session
// share one control state, so a name typed on one page shows on another.

#include "GListControls.h"
#include "GOptionControl.h"
#include "GQuicksetBinding.h"

#include "RWCString.h"

#include <cstdint>

class GQuicksetControl : public GOptionControl {
public:
    static constexpr std::uint16_t saveLabelId = 11026;
    static constexpr std::uint16_t renameLabelId = 11027;
    static constexpr std::uint16_t deleteLabelId = 11028;
    static constexpr std::uint16_t untitledNameId = 11029;
    static constexpr std::uint16_t defaultNameId = 11052;
    static constexpr std::uint16_t overwriteQuestionId = 11053;
    static constexpr std::uint16_t defaultNameRefusedId = 11054;
    static constexpr std::uint16_t captionId = 11056;
    static constexpr std::uint16_t namePromptId = 11057;
    static constexpr std::uint16_t deleteQuestionId = 13600;
    static constexpr std::uint16_t deleteCaptionId = 13601;

    /// Makes the session's control state when it is the first control.
    GQuicksetControl(GSettingsSession& session, const GControlTableEntry* table);
    /// The last control deletes the control state.
    ~GQuicksetControl() override;

    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void init() override;
    void load(bool force) override;
    void store() override {}
    void updateState() override;

    virtual int saveNamedSet();
    virtual int deleteSelectedSet();
    virtual int renameSelectedSet();
    virtual void fillNames();
    virtual void setButtonLabel(std::uint16_t stringId);
    virtual void showDefaultSelected();
    virtual void showUserSetSelected();
    virtual void showRenaming();
    virtual void showNaming();
    virtual void showUntitled();

    GQuicksetBinding& quicksetBinding() const { return *static_cast<GQuicksetBinding*>(binding()); }
    GQuicksetControlState& controlState() const { return *state_; }

private:
    void enterMode(std::int16_t mode, std::uint16_t label);
    /// BS_PUSHBUTTON on the button and IDOK the page's default again.
    void restorePushStyle();
    bool comboHasFocus();
    /// The combo box's edit text, empty allowed; false when unreadable.
    bool comboText(RWCString& text);
    /// Asks for a name (prompt 11057); false when not given.
    bool promptForName(RWCString& name);
    std::int32_t ask(std::uint16_t textId, std::uint16_t captionId, std::uint32_t style);
    void focusCombo();

    GQuicksetControlState* state_;
    GComboBox combo_;
};
