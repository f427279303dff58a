#pragma once
// A page of this library: a property-sheet page, a modal sub-dialog or the
// timed notice. The page owns the option controls of its dialog, routes
// each message to the control concerned inside one change of the settings
// session, runs the rules when something changed, refreshes its controls
// and serves WinHelp.

#include "GOptionControl.h"

#include "RWCString.h"

#include <cstdint>
#include <memory>
#include <vector>

class GSettingsSession;
struct HWND__;
struct PROPSHEETPAGEW;
struct HINSTANCE__;

class GDialogPage {
public:
    /// Page help id of pages without page help.
    static constexpr std::uint16_t noPageHelp = 0xFFFF;
    /// WM_COMMAND or WM_DRAWITEM from this item asks for the page help.
    static constexpr std::uint16_t pageHelpItem = 9;

    GDialogPage(std::uint16_t templateId, GSettingsSession& session, std::int32_t hasHelp, std::uint16_t helpBaseId);
    virtual ~GDialogPage();
    GDialogPage(const GDialogPage&) = delete;
    GDialogPage& operator=(const GDialogPage&) = delete;

    /// Adopts `control`.
    virtual void addControl(GOptionControl* control);
    /// Room for `count` more controls, for a caller that knows how many come.
    void reserveControls(std::size_t count) { controls_.reserve(controls_.size() + count); }
    /// attach then refresh(false), in list order.
    virtual void attachControls();
    virtual void refreshControls(bool force);
    /// Every control gets the message inside one change; the answers ORed.
    virtual std::intptr_t broadcast(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    /// The control owning `window` gets the message inside one change.
    virtual std::intptr_t dispatchToWindow(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);
    virtual std::intptr_t dispatchToItem(std::uint16_t id, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);
    /// The dialog procedure's answer.
    virtual std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    virtual HWND__* window();
    /// WinHelp for the control owning `window` that has help ids.
    virtual bool showHelp(HWND__* window, std::uint32_t command);
    virtual GOptionControl* controlForWindow(HWND__* window);
    virtual GOptionControl* helpControlForWindow(HWND__* window);
    virtual void setWindow(HWND__* window);
    /// Runs the rules and refreshes as the change asks, then closes it.
    virtual std::intptr_t finishChange(std::intptr_t changed);

    GSettingsSession& session() const noexcept { return session_; }
    std::uint16_t templateId() const noexcept { return templateId_; }
    std::uint16_t helpBaseId() const noexcept { return helpBaseId_; }
    const RWCString& helpFilePath() const noexcept { return helpFilePath_; }
    const std::vector<std::unique_ptr<GOptionControl>>& controls() const noexcept { return controls_; }

protected:
    void showPageHelp();
    /// A forced evaluation and full refresh, inside a change of its own.
    void evaluateAndRefreshAll();

private:
    GSettingsSession& session_;
    std::uint16_t templateId_;
    std::uint16_t helpBaseId_;
    HWND__* window_ = nullptr;
    RWCString helpFilePath_;
    std::vector<std::unique_ptr<GOptionControl>> controls_;
};

/// A page of the host's property sheet.
class GPropertyPage : public GDialogPage {
public:
    /// Fills the caller's page record (flags, module, template and dialog
    /// procedure; dwSize and the rest are the caller's) and enters this page
    /// in the UI_PAGEDATA its lParam points at.
    GPropertyPage(PROPSHEETPAGEW& propSheetPage, HINSTANCE__* module, std::uint16_t templateId,
                  GSettingsSession& session, std::int32_t hasHelp, std::uint16_t helpBaseId);

    /// The page's handling, then the host's message hook.
    std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void setWindow(HWND__* window) override;

    PROPSHEETPAGEW& propSheetPage() const noexcept { return propSheetPage_; }
    /// The dialog procedure of every property page.
    static std::intptr_t dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

private:
    PROPSHEETPAGEW& propSheetPage_;
};

/// A modal dialog opened from a page, optionally with undo.
class GSubDialog : public GDialogPage {
public:
    GSubDialog(std::uint16_t templateId, GSettingsSession& session, std::int32_t hasHelp, std::uint16_t helpBaseId)
        : GDialogPage(templateId, session, hasHelp, helpBaseId)
    {
    }

    std::intptr_t handleMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    /// Closes the open changes, runs the dialog over the disabled parent
    /// (with `undo` 1 inside an undo frame that IDCANCEL restores), reopens
    /// the changes and marks the session pending. The dialog's result.
    virtual std::intptr_t run(HWND__* parent, std::int32_t undo);

    /// The dialog procedure of every sub-dialog.
    static std::intptr_t dialogProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                         std::intptr_t lParam);

    /// `run` around any page's own dialog procedure.
    static std::intptr_t runModal(GDialogPage& page, HWND__* parent, std::int32_t undo,
                                  std::intptr_t (*procedure)(HWND__*, std::uint32_t, std::uintptr_t, std::intptr_t));
};
