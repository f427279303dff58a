#pragma once
// The view side of an option: a group of dialog items of a page, shown,
// hidden, enabled and disabled together, loaded from the binding and stored
// back into it.
//
// The control table is a contiguous array of {control id, help id} 32-bit
// pairs ended by control id 0; the same array goes to WinHelp as the
// HELP_WM_HELP and HELP_CONTEXTMENU data, so its layout never changes.

#include "GOptionBinding.h"

#include <cstdint>
#include <memory>
#include <vector>

struct HWND__;

struct GControlTableEntry {
    std::uint32_t controlId;
    std::uint32_t helpId;
};
static_assert(sizeof(GControlTableEntry) == 8);

class GOptionControl {
public:
    /// Help ids that mean "no help".
    static constexpr std::uint32_t noHelp = 0;
    static constexpr std::uint32_t noHelpToo = 0xFFFFFFFFu;

    /// Adopts `binding`; copies `table` up to and including its terminating entry.
    GOptionControl(GOptionBinding* binding, const GControlTableEntry* table);
    virtual ~GOptionControl();
    GOptionControl(const GOptionControl&) = delete;
    GOptionControl& operator=(const GOptionControl&) = delete;

    /// updateState, then load.
    virtual void refresh(bool force);
    /// Non-zero when the message changed the option. The base stores on
    /// WM_COMMAND and answers 1, and answers 0 to everything else.
    virtual int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
    /// Once attached; nothing in the base.
    virtual void init();
    virtual bool ownsWindow(HWND__* window);
    /// Compared as 16-bit ids.
    virtual bool hasControlId(std::uint32_t id);
    virtual bool isSame(const GOptionControl* other);
    /// The copied table, terminating entry included.
    virtual const GControlTableEntry* controlTable();
    virtual void load(bool force) = 0;
    virtual void store() = 0;
    virtual void updateState() = 0;
    virtual void setState(std::int16_t displayState);
    virtual void enableAll(bool enable);
    virtual void enableItem(int n, bool enable);
    virtual void showAll(bool show);
    virtual void showItem(int n, bool show);
    virtual HWND__* window();

    /// Records the page window and forgets what was applied, then init.
    void attach(HWND__* pageWindow);
    /// The 16-bit id of entry n.
    std::uint16_t controlId(int n) const;
    /// Entries before the terminating one.
    int itemCount() const noexcept { return static_cast<int>(table_.size()) - 1; }
    GOptionBinding* binding() const noexcept { return binding_.get(); }
    bool shown() const noexcept { return shown_; }
    bool enabled() const noexcept { return enabled_; }

    /// A MessageBoxW; the button chosen.
    static std::int32_t messageBox(HWND__* owner, const char16_t* text, const char16_t* caption, std::uint32_t style);

private:
    HWND__* item(int n) const;

    HWND__* pageWindow_ = nullptr;
    bool shown_ = true;
    bool enabled_ = true;
    bool shownApplied_ = false;
    bool enabledApplied_ = false;
    std::vector<GControlTableEntry> table_;
    std::unique_ptr<GOptionBinding> binding_;
};
