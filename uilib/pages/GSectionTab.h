#pragma once
// The section tabs of the paper page: a strip of up to five tabs the
// library draws itself into an owner-drawn item, chosen with the mouse or
// the arrow keys. The selected tab is the section the page shows.

#include "GOptionControl.h"
#include "GPaperSource.h"

#include "RWWString.h"

#include "winshim/records.h"

#include <cstdint>

struct HDC__;
struct DRAWITEMSTRUCT;

class GTabStrip {
public:
    static constexpr int maxTabs = 5;
    /// The narrowest tab, in pixels.
    static constexpr int minTabWidth = 42;

    /// Keeps the window and the item, clears the tabs, selects 0 and keeps
    /// the item's client rectangle.
    void attach(HWND__* window, int itemId);
    /// The new tab's index; -1 (nothing added) when five exist.
    int addTab(const RWWString& label);
    void removeTab(int index);
    void setLabel(int index, const RWWString& label);
    void select(int index);
    int selection() const noexcept { return selection_; }
    void selectNext();
    void selectPrevious();
    RWWString label(int index) const;
    int count() const noexcept { return count_; }
    int width(int index) const;
    /// Selects the first tab under the mouse; the selection.
    int hitTest();
    /// In the item's client coordinates.
    void tabRect(int index, RECT& rect) const;
    /// The strip (isStrip), else a 3D frame around the item.
    void drawItem(const DRAWITEMSTRUCT& item, bool isStrip);
    void redraw(HWND__* window, bool focused);

    HWND__* item() const;

private:
    int measure(const RWWString& label) const;
    int unitHeight() const;
    void drawAll(HDC__* dc, bool focused);
    void drawTab(HDC__* dc, int index, bool focused);

    HWND__* window_ = nullptr;
    int itemId_ = 0;
    int count_ = 0;
    std::int16_t selection_ = 0;
    int clientRight_ = 0;
    int clientBottom_ = 0;
    RWWString labels_[maxTabs];
    int widths_[maxTabs] = {};
};

class GSectionTabControl : public GOptionControl {
public:
    static constexpr int labelLimit = 20;

    GSectionTabControl(GSettingsSession& session, const GControlTableEntry* table);
    /// Gives the strip item its own window procedure back.
    ~GSectionTabControl() override;

    void init() override;
    /// Rebuilds the tabs from the alternate-source switch and the section.
    void load(bool force) override;
    void refresh(bool force) override;
    void store() override;
    void updateState() override;
    int onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;

    GTabStrip& strip() noexcept { return strip_; }
    bool focused() const noexcept { return focus_; }
    GPaperSectionBinding& sectionBinding() const { return *static_cast<GPaperSectionBinding*>(binding()); }

    /// The strip items' window procedure.
    static std::intptr_t subclassProcedure(HWND__* window, std::uint32_t message, std::uintptr_t wParam,
                                           std::intptr_t lParam);
    /// Strip items currently subclassed (for tests).
    static std::size_t liveStrips();

private:
    void unsubclass();

    GTabStrip strip_;
    bool focus_ = false;
    HWND__* item_ = nullptr;
    std::int16_t sectionCount_ = 2;
};
