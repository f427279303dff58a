/*
 * Connects the layout and finishing settings with the dialog items that show them. The bindings
 * translate between stored values and the choices offered, for pages per sheet, booklet, two-sided
 * printing and stapling; the controls carry those choices to and from the window in load and
 * store. Settings, UI state and capabilities are all reached through the session, so a change made
 * by one binding is seen by the others. GPagesPerSheetControl needs init before load, since init
 * attaches and fills the order list that load selects from.
 */
#include "GPageLayout.h"

#include "GBinderRule.h"
#include "GBookletRule.h"
#include "GDuplexRule.h"
#include "GFinishingRule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GStringIdTables.h"
#include "GUiHelpers.h"

#include "GAttributeComposite.h"
#include "GBookletComposite.h"

#include "RWWString.h"

#include "winshim/propsheet.h"
#include "winshim/user.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// What one booklet choice stores: a mode and a paper. The position in the table below is the
// choice number, and choiceList uses those numbers literally, so entries cannot be reordered.
// Choice 7, for example, is mode 2 on paper 23.
struct BookletChoice {
    std::int16_t mode;
    std::int16_t paper;
};
// Index = choice; choice 0 has no paper of its own.
constexpr std::array<BookletChoice, 11> bookletChoices{{{0, 0},
                                                        {1, 1},
                                                        {1, 21},
                                                        {1, 23},
                                                        {1, 22},
                                                        {2, 1},
                                                        {2, 21},
                                                        {2, 23},
                                                        {2, 22},
                                                        {1, 6},
                                                        {2, 6}}};

// The only counts that snap returns, in rising order; stepped moves through them by position.
constexpr std::array<std::int16_t, 6> layoutCycle{1, 2, 4, 6, 9, 16};

// Returns the fallback itself on failure, so whatever a failed getValue may have left in `value`
// is dropped.
std::int16_t readValue(const GSettingsAccessor& accessor, std::uint32_t key, std::int16_t fallback)
{
    std::int16_t value = fallback;
    return accessor.getValue(key, value) ? value : fallback;
}

// A key that is absent reads as state 0.
std::int16_t uiState(GSettingsSession& session, std::uint32_t key)
{
    return readValue(session.uiStateAccessor(), key, 0);
}

} // namespace

// Reads the number at the start of string resource 11051, stopping at the first character that is
// not a digit: "16 x" gives 16. A missing string or one without a leading digit gives 0. The cap
// of 10000 is applied at each digit, so a long run of digits cannot overflow: "12345" goes 1, 12,
// 123, 1234, 10000.
int pageOrderLimit()
{
    RWWString text;
    if (loadResourceString(11051, text) <= 0)
        return 0;
    int n = 0;
    for (std::size_t i = 0; i < text.length(); ++i) {
        const char16_t c = text.data()[i];
        if (c < u'0' || c > u'9')
            break;
        n = std::min(n * 10 + (c - u'0'), 10000);
    }
    return n;
}

// ---- GPagesPerSheetBinding ------------------------------------------------------------------

std::int16_t GPagesPerSheetBinding::groupValue(std::uint32_t key, std::int16_t fallback)
{
    // The pages-per-sheet values lie inside a group, so the accessor has to enter it before it
    // reads. If it cannot, the fallback is returned as for a missing value.
    GSettingsAccessor settings = session().settingsAccessor();
    if (!settings.enterGroup(SettingKey::pagesPerSheetGroup))
        return fallback;
    return readValue(settings, key, fallback);
}

bool GPagesPerSheetBinding::setGroupValue(std::uint32_t key, std::int16_t value)
{
    // Nothing is written, and false is returned, when the group cannot be entered.
    GSettingsAccessor settings = session().settingsAccessor();
    return settings.enterGroup(SettingKey::pagesPerSheetGroup) && settings.setValue(key, value);
}

std::int16_t GPagesPerSheetBinding::value()
{
    return groupValue(SettingKey::pagesPerSheet, 1);
}

bool GPagesPerSheetBinding::setValue(std::int16_t value)
{
    return setGroupValue(SettingKey::pagesPerSheet, value);
}

// Only a stored 1 counts as on; any other value, or none, reads as off.
bool GPagesPerSheetBinding::borders()
{
    return groupValue(SettingKey::pageBorders, 0) == 1;
}

bool GPagesPerSheetBinding::setBorders(bool on)
{
    return setGroupValue(SettingKey::pageBorders, on ? 1 : 0);
}

std::int16_t GPagesPerSheetBinding::pageOrder()
{
    return groupValue(SettingKey::pageOrder, 0);
}

bool GPagesPerSheetBinding::setPageOrder(std::int16_t order)
{
    return setGroupValue(SettingKey::pageOrder, order);
}

// Orders 2 and 3 are offered only when the number in resource 11051 exceeds 2; with "2" the list
// is 0 and 1.
void GPagesPerSheetBinding::orderList(GValueList& list)
{
    list.append(0);
    list.append(1);
    if (pageOrderLimit() > 2) {
        list.append(2);
        list.append(3);
    }
}

std::uint16_t GPagesPerSheetBinding::orderString(std::int16_t order)
{
    return GStringIdTables::fourState(order);
}

// The same UI-state value that the indicator row 3018 of page 3000 shows, so control and indicator
// agree.
std::int16_t GPagesPerSheetBinding::state()
{
    return uiState(session(), 0x40000028);
}

// One change is enough, because load refreshes all three values together.
bool GPagesPerSheetBinding::isChanged()
{
    return session().wasChanged(SettingKey::pagesPerSheet, nullptr) ||
           session().wasChanged(SettingKey::pageBorders, nullptr) ||
           session().wasChanged(SettingKey::pageOrder, nullptr);
}

// Rounds a typed number to the nearest count that can be printed, upwards when two are equally
// near: 3 becomes 4, 5 becomes 6, 7 becomes 6, 12 becomes 9 and 13 becomes 16. Zero and negative
// numbers give 1, and everything above 12 gives 16.
std::int16_t GPagesPerSheetBinding::snap(long typed)
{
    if (typed <= 1)
        return 1;
    if (typed == 2 || typed == 4 || typed == 6 || typed == 9)
        return static_cast<std::int16_t>(typed);
    if (typed == 3)
        return 4;
    if (typed <= 7)
        return 6;
    if (typed <= 12)
        return 9;
    return 16;
}

// Wraps at both ends: up from 16 gives 1, down from 1 gives 16. A value outside the cycle comes
// back unchanged.
std::int16_t GPagesPerSheetBinding::stepped(std::int16_t value, bool up)
{
    const auto at = std::find(layoutCycle.begin(), layoutCycle.end(), value);
    if (at == layoutCycle.end())
        return value;
    const std::size_t i = static_cast<std::size_t>(at - layoutCycle.begin());
    const std::size_t n = layoutCycle.size();
    // `n` is added before 1 is taken off because the index is unsigned and would wrap below zero
    // at position 0.
    return layoutCycle[up ? (i + 1) % n : (i + n - 1) % n];
}

// ---- GBookletBinding ------------------------------------------------------------------------

std::int16_t GBookletBinding::value()
{
    const std::int16_t mode = settingValue(SettingKey::booklet);
    if (mode == 0)
        return 0;
    // The mode alone does not identify a choice, so both values must match: mode 2 with paper 23
    // is choice 7. A pair missing from the table is shown as choice 0.
    const std::int16_t paper = settingValue(SettingKey::bookletPaper);
    for (std::size_t c = 1; c < bookletChoices.size(); ++c)
        if (bookletChoices[c].mode == mode && bookletChoices[c].paper == paper)
            return static_cast<std::int16_t>(c);
    return 0;
}

bool GBookletBinding::setValue(std::int16_t choice)
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (choice == 0) {
        // Read before the write below, which clears it. Setting 253 is put to 2 only when a
        // booklet was really on, so choosing 0 twice leaves a later change of 253 alone.
        const bool wasOn = settingValue(SettingKey::booklet) != 0;
        const bool ok = settings.setValue(SettingKey::booklet, 0);
        if (wasOn)
            settings.setValue(253, 2);
        return ok;
    }
    // A number outside the table only switches the booklet off, and keeps the index below in
    // range.
    if (choice < 1 || choice > 10)
        return settings.setValue(SettingKey::booklet, 0);
    const BookletChoice& c = bookletChoices[static_cast<std::size_t>(choice)];
    const bool ok = settings.setValue(SettingKey::booklet, c.mode) &&
                    settings.setValue(SettingKey::bookletPaper, c.paper);
    // GDuplexBinding::isChanged watches 253, so a booklet choice is noticed there too. The result
    // returned covers the booklet values only.
    settings.setValue(253, 1);
    return ok;
}

std::int16_t GBookletBinding::state()
{
    return uiState(session(), 0x4000002E);
}

bool GBookletBinding::isChanged()
{
    return session().wasChanged(SettingKey::booklet, nullptr) ||
           session().wasChanged(SettingKey::bookletPaper, nullptr);
}

// Papers 21 and 22 are the ones behind choices 2, 4, 6 and 8. Both must be present, as choiceList
// offers or drops these choices together.
bool GBookletBinding::largePaper()
{
    const GSettingsAccessor caps = session().capabilitiesAccessor();
    return caps.findMediaAt(21, 0, 600) != nullptr && caps.findMediaAt(22, 0, 600) != nullptr;
}

void GBookletBinding::choiceList(GValueList& list)
{
    list.append(0);
    const bool large = largePaper();
    const std::int16_t paper = settingValue(260);
    const GSettingsAccessor caps = session().capabilitiesAccessor();
    // When the printer describes its booklet choices in group 909, that description is final: if
    // no entry matches the paper, only choice 0 is offered and the built-in lists are not used.
    if (GAttributeComposite* group = caps.findGroup(909)) {
        for (int i = 0; i < group->entries(); ++i) {
            auto* lists = dynamic_cast<GBookletComposite*>(group->at(static_cast<std::uint32_t>(i)));
            if (lists == nullptr || lists->selector() != paper)
                continue;
            // The bound keeps `k` within the 16-bit index that valueAt takes; a value of -1 ends
            // the list early.
            for (int k = 0; k < lists->entries() && k < 0x7FFF; ++k) {
                const std::int16_t c = lists->valueAt(static_cast<std::int16_t>(k));
                if (c == -1)
                    break;
                if (!large && (c == 2 || c == 4 || c == 6 || c == 8))
                    continue;
                list.append(c);
            }
            break;
        }
        return;
    }
    // Built-in lists, in the order shown to the user. Paper 1 with a limit above 2 and large paper
    // gives 0, 1, 5, 9, 10, 2, 6.
    const bool many = pageOrderLimit() > 2;
    if (paper == 1) {
        list.append(1);
        if (many) {
            list.append(5);
            list.append(9);
        }
        if (large) {
            if (many)
                list.append(10);
            list.append(2);
            list.append(6);
        }
    } else if (paper == 6) {
        list.append(9);
        if (large)
            list.append(10);
    } else {
        list.append(3);
        if (many)
            list.append(7);
        if (large) {
            list.append(4);
            list.append(8);
        }
    }
}

std::uint16_t GBookletBinding::choiceString(std::int16_t choice)
{
    return GStringIdTables::elevenState(choice);
}

// ---- GDuplexBinding -------------------------------------------------------------------------

bool GDuplexBinding::isUpright()
{
    const std::int16_t angle = settingValue(265);
    return angle == 0 || angle == 180;
}

// Stored values 1 and 2 trade places while the angle is 0 or 180, and setValue makes the same
// exchange on the way back, so what is shown and then stored returns unchanged. At angle 0 a
// stored 1 is shown as 2; at 90 it stays 1.
std::int16_t GDuplexBinding::value()
{
    const std::int16_t v = GValueBinding::value();
    if (isUpright() && (v == 1 || v == 2))
        return static_cast<std::int16_t>(3 - v);
    return v;
}

bool GDuplexBinding::setValue(std::int16_t v)
{
    if (v == 0) {
        // The booklet goes off before this binding writes its own 0, so that the 0 is the last
        // value written.
        booklet_.setValue(0);
        return GValueBinding::setValue(0);
    }
    if (isUpright() && (v == 1 || v == 2))
        v = static_cast<std::int16_t>(3 - v);
    return GValueBinding::setValue(v);
}

std::int16_t GDuplexBinding::state()
{
    return uiState(session(), 0x4000001C);
}

bool GDuplexBinding::isChanged()
{
    return session().wasChanged(253, nullptr) || session().wasChanged(279, nullptr);
}

// ---- GStapleOptionBinding -------------------------------------------------------------------

bool GStapleOptionBinding::isChanged()
{
    // The angle, 265, is watched as well because subOptionAllowed depends on it.
    return session().wasChanged(289, nullptr) || session().wasChanged(265, nullptr);
}

bool GStapleOptionBinding::subOptionAllowed()
{
    // Setting 272 replaces 260 as the paper while 270 is 1.
    const std::int16_t paper = settingValue(270) == 1 ? settingValue(272) : settingValue(260);
    if (paper == 6)
        return false;
    std::int16_t angle = settingValue(265);
    GPagesPerSheetBinding pages(session());
    const std::int16_t perSheet = pages.value();
    // Two or six pages per sheet turn the sheet, so the angle is exchanged before the test. Paper
    // 1 at angle 0 is allowed with one page per sheet, but with two the angle counts as 90 and it
    // is refused, while paper 21 is then accepted.
    if (perSheet == 2 || perSheet == 6)
        angle = angle != 0 ? 0 : 90;
    const bool named = paper == 1 || paper == 23;
    if (angle == 0)
        return named;
    if (angle == 90 || angle == 270)
        return !named;
    return false;
}

// ---- GItemPlacementBinding ------------------------------------------------------------------

bool GItemPlacementBinding::rowShown(PaperHandlingRow row)
{
    GSettingsAccessor uiState = session().uiStateAccessor();
    // Only a state of 2 that is actually present hides a row; a missing state leaves it shown.
    const auto hidden = [&uiState](std::uint32_t stateKey) {
        std::int16_t state = 0;
        return uiState.getValue(stateKey, state) && state == 2;
    };
    switch (row) {
    case PaperHandlingRow::twoSided:
    case PaperHandlingRow::flip:
        return !hidden(SettingKey::duplexRuleState);
    case PaperHandlingRow::booklet:
        return !hidden(SettingKey::bookletRuleState);
    case PaperHandlingRow::finishing:
        // The finishing row serves two rules and disappears only when both are hidden.
        return !hidden(SettingKey::finishingRuleState) || !hidden(SettingKey::binderRuleState);
    default:
        return true;
    }
}

// ---- GPagesPerSheetControl ------------------------------------------------------------------

void GPagesPerSheetControl::init()
{
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, so this is
    // 1 to 16.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0, static_cast<LPARAM>(MAKELONG(16, 1)));
    SendDlgItemMessageW(window(), controlId(1), UDM_SETPOS, 0, 1);
    orders_.attach(window(), controlId(5));
    orders_.resetContent();
    GValueList list;
    pagesBinding().orderList(list);
    for (const std::int16_t order : list) {
        RWWString text;
        // Each entry carries its order number as data, so an entry left out for want of a string
        // does not shift the meaning of the others.
        if (loadResourceString(pagesBinding().orderString(order), text) > 0)
            orders_.addItem(text, order);
    }
}

void GPagesPerSheetControl::load(bool force)
{
    GPagesPerSheetBinding& b = pagesBinding();
    if (!force && !b.isChanged())
        return;
    const std::int16_t v = b.value();
    BOOL translated = FALSE;
    // Text that already shows the value is left alone, since setting it again would move the
    // caret. Empty or non-numeric text fails to translate and is replaced.
    const UINT shown = GetDlgItemInt(window(), controlId(0), &translated, FALSE);
    if (!translated || static_cast<long>(shown) != v)
        SetDlgItemInt(window(), controlId(0), static_cast<UINT>(v), FALSE);
    const bool several = v != 1;
    for (int n = 3; n <= 5; ++n)
        enableItem(n, several);
    // With one page per sheet the box appears cleared although the setting may be on; store leaves
    // borders and order untouched in that case, so they return when the count rises again.
    CheckDlgButton(window(), controlId(3), several && b.borders() ? BST_CHECKED : BST_UNCHECKED);
    if (!orders_.selectByData(b.pageOrder()))
        orders_.select(-1);
}

void GPagesPerSheetControl::store()
{
    GPagesPerSheetBinding& b = pagesBinding();
    BOOL translated = FALSE;
    const UINT typed = GetDlgItemInt(window(), controlId(0), &translated, FALSE);
    // Text that is not a number keeps the stored count. The cap comes before the cast because long
    // has 32 bits on Windows: 4000000000 would turn negative and snap to 1 instead of 16.
    if (translated)
        b.setValue(GPagesPerSheetBinding::snap(static_cast<long>(std::min<UINT>(typed, 0x7FFFFFFF))));
    if (b.value() > 1) {
        b.setBorders(IsDlgButtonChecked(window(), controlId(3)) == BST_CHECKED);
        const int index = orders_.selectedIndex();
        b.setPageOrder(index < 0 ? 0 : static_cast<std::int16_t>(orders_.itemData(index)));
    }
}

void GPagesPerSheetControl::updateState()
{
    const std::int16_t state = pagesBinding().state();
    setState(state);
    // Applied after setState, which works on the control as a whole: the items that need several
    // pages must still be disabled when the count is 1.
    if (state == 0) {
        const bool several = pagesBinding().value() != 1;
        for (int n = 3; n <= 5; ++n)
            enableItem(n, several);
    }
}

int GPagesPerSheetControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr)
            return 0;
        if (header->code == UDN_DELTAPOS && header->idFrom == controlId(1)) {
            // Stores the typed number first so that the step starts from it: with 3 typed, store
            // makes it 4 and a step up gives 6.
            store();
            const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
            pagesBinding().setValue(GPagesPerSheetBinding::stepped(pagesBinding().value(), delta > 0));
            return 1;
        }
        if (header->code == PSN_KILLACTIVE) {
            store();
            return 1;
        }
        return 0;
    }
    if (message == WM_COMMAND) {
        const std::uint16_t id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        if (id == controlId(0) && code == EN_KILLFOCUS) {
            store();
            // Forced, so that the field shows the snapped count in place of what was typed, such
            // as 6 for 5.
            load(true);
            return 1;
        }
        // Code 0 is BN_CLICKED from the check box and 1 is CBN_SELCHANGE from the list.
        if ((id == controlId(3) || id == controlId(5)) && (code == 0 || code == 1)) {
            store();
            return 1;
        }
        return 0;
    }
    // Removes the selection from the number field and still reports the message as not handled.
    if (message == WM_VSCROLL)
        SendDlgItemMessageW(window(), controlId(0), EM_SETSEL, 0, 0);
    return 0;
}

// ---- GStapleOptionControl -------------------------------------------------------------------

void GStapleOptionControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    std::int16_t v = valueBinding().value();
    if (v < 1 || v > 6)
        v = 1;
    // Values 1 and 2 share the first radio button and differ by the check box, item 1; values 3 to
    // 6 are items 2 to 5, so 5 selects item 4.
    const int chosen = v <= 2 ? 0 : v - 1;
    CheckRadioButton(window(), controlId(0), controlId(5), controlId(chosen));
    const bool allowed = stapleBinding().subOptionAllowed();
    // Must follow CheckRadioButton, whose id range includes this box and clears it.
    check(1, v == 2 && allowed);
    enableItem(1, allowed && v <= 2);
}

// The reverse of load: item 4 stores 5, and the first button stores 2 or 1 depending on its box.
// With no button checked the value is 1.
void GStapleOptionControl::store()
{
    std::int16_t v = 1;
    if (checked(0))
        v = checked(1) ? 2 : 1;
    else
        for (int n = 2; n <= 5; ++n)
            if (checked(n)) {
                v = static_cast<std::int16_t>(n + 1);
                break;
            }
    valueBinding().setValue(v);
}
