/*
 * Turns a display state into ShowWindow and EnableWindow calls on the dialog items named by a
 * copied control table. A refresh runs the derived class's updateState before its load, and a
 * WM_COMMAND goes the other way, into store. The group flags remember what was last applied, so
 * repeated states cost no window calls; attach must come first, because items are looked up in the
 * page window.
 */
#include "GOptionControl.h"

#include "GUiHelpers.h"

#include "winshim/user.h"

GOptionControl::GOptionControl(GOptionBinding* binding, const GControlTableEntry* table) : binding_(binding)
{
    // A null table leaves only the terminating entry, so itemCount is 0 and the item loops do
    // nothing.
    std::size_t count = 0;
    if (table != nullptr)
        while (table[count].controlId != 0)
            ++count;
    table_.reserve(count + 1);
    if (table != nullptr)
        table_.insert(table_.end(), table, table + count);
    table_.push_back(GControlTableEntry{0, 0});
}

GOptionControl::~GOptionControl() = default;

void GOptionControl::refresh(bool force)
{
    updateState();
    load(force);
}

int GOptionControl::onMessage(std::uint32_t message, std::uintptr_t, std::intptr_t)
{
    if (message != WM_COMMAND)
        return 0;
    store();
    return 1;
}

void GOptionControl::init() {}

HWND__* GOptionControl::item(int n) const
{
    return GetDlgItem(pageWindow_, controlId(n));
}

bool GOptionControl::ownsWindow(HWND__* window)
{
    // GetDlgItem answers null for an item the page lacks, so a null window would otherwise match
    // it.
    if (window == nullptr)
        return false;
    for (int n = 0; n < itemCount(); ++n)
        if (item(n) == window)
            return true;
    return false;
}

bool GOptionControl::hasControlId(std::uint32_t id)
{
    for (int n = 0; n < itemCount(); ++n)
        if (controlId(n) == static_cast<std::uint16_t>(id))
            return true;
    return false;
}

bool GOptionControl::isSame(const GOptionControl* other)
{
    return other == this;
}

const GControlTableEntry* GOptionControl::controlTable()
{
    return table_.data();
}

void GOptionControl::setState(std::int16_t displayState)
{
    switch (displayState) {
    case 0:
        showAll(true);
        enableAll(true);
        break;
    case 1:
        showAll(true);
        enableAll(false);
        break;
    // The enabled state is left as it was: going 0, 2, 0 shows the items again without re-enabling
    // them.
    case 2:
        showAll(false);
        break;
    default:
        break;
    }
}

void GOptionControl::showAll(bool show)
{
    if (show == shown_ && shownApplied_)
        return;
    // Set before the loop, because showItem ignores a request to show while the group counts as
    // hidden.
    shown_ = show;
    shownApplied_ = true;
    for (int n = 0; n < itemCount(); ++n)
        showItem(n, show);
}

void GOptionControl::showItem(int n, bool show)
{
    if (show && !shown_)
        return;
    ShowWindow(item(n), show ? SW_SHOW : SW_HIDE);
}

void GOptionControl::enableAll(bool enable)
{
    if (enable == enabled_ && enabledApplied_)
        return;
    enabled_ = enable;
    enabledApplied_ = true;
    for (int n = 0; n < itemCount(); ++n)
        enableItem(n, enable);
}

void GOptionControl::enableItem(int n, bool enable)
{
    // Bit 0 of the access flags overrides even an enabled group; disabling a single item works in
    // either group state.
    if (binding_ != nullptr && (binding_->accessFlags() & 1u) != 0)
        enable = false;
    if (enable && !enabled_)
        return;
    EnableWindow(item(n), enable ? TRUE : FALSE);
}

HWND__* GOptionControl::window()
{
    return pageWindow_;
}

void GOptionControl::attach(HWND__* pageWindow)
{
    pageWindow_ = pageWindow;
    shown_ = true;
    enabled_ = true;
    // A new page window has had nothing applied, so the next showAll and enableAll must reach its
    // items even if the state is unchanged. init comes last so that overrides find the window set.
    shownApplied_ = false;
    enabledApplied_ = false;
    init();
}

std::uint16_t GOptionControl::controlId(int n) const
{
    if (n < 0 || n >= static_cast<int>(table_.size()))
        return 0;
    return static_cast<std::uint16_t>(table_[static_cast<std::size_t>(n)].controlId);
}

std::int32_t GOptionControl::messageBox(HWND__* owner, const char16_t* text, const char16_t* caption,
                                        std::uint32_t style)
{
    return showMessageBox(owner, text, caption, style);
}
