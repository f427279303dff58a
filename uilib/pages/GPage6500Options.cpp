/*
 * Ties combo boxes and check boxes to numbered settings for three groups of options. A load does
 * its work when forced or when one of the binding's keys has changed. In the two groups with combo
 * boxes, a command message stores just the item it names, while store writes the whole group.
 * Combo entries carry the setting's value as item data, so a missing string shortens a list
 * without changing what the other entries mean. Init attaches the combo boxes and has to come
 * before load and store.
 */
#include "GPage6500Options.h"

#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "RWWString.h"

#include "winshim/user.h"

namespace {

bool changedAny(GSettingsSession& session, std::initializer_list<std::uint32_t> keys)
{
    for (const std::uint32_t key : keys)
        if (session.wasChanged(key, nullptr))
            return true;
    return false;
}

/// Adds the string with `data` unless it is empty or missing; whether added.
bool addString(GComboBox& combo, std::uint16_t id, std::int16_t data)
{
    RWWString text;
    if (loadResourceString(id, text) <= 0 || text.length() == 0)
        return false;
    combo.addItem(text, data);
    return true;
}

void selectData(GComboBox& combo, std::int16_t value)
{
    // A value without an entry clears the selection, so an earlier choice does not stay on show.
    // The store methods then get a negative index and fall back to their defaults.
    if (!combo.selectByData(value))
        combo.select(-1);
}

} // namespace

// ---- Bindings -------------------------------------------------------------------------------

void GPairedChoiceBinding::setFirst(std::int16_t v)
{
    GSettingsAccessor settings = session().settingsAccessor();
    settings.setValue(570, v);
    // 293 is derived from 570, so 570 should be changed through this method, or the two drift
    // apart.
    settings.setValue(293, v == 1 ? 1 : 0);
}

void GPairedChoiceBinding::setSecond(std::int16_t v)
{
    session().settingsAccessor().setValue(571, v);
}

void GPairedChoiceBinding::setThird(std::int16_t v)
{
    session().settingsAccessor().setValue(572, v);
}

bool GPairedChoiceBinding::offersSecond()
{
    return session().settingsAccessor().findValueAttribute(571) != nullptr;
}

bool GPairedChoiceBinding::isChanged()
{
    // 293 is not asked about, since setFirst sets it along with 570.
    return changedAny(session(), {570, 571, 572});
}

void GChoiceAndFlagsBinding::setChoice(std::int16_t v)
{
    session().settingsAccessor().setValue(574, v);
}

void GChoiceAndFlagsBinding::setFirstFlag(std::int16_t v)
{
    session().settingsAccessor().setValue(575, v);
}

void GChoiceAndFlagsBinding::setSecondFlag(std::int16_t v)
{
    session().settingsAccessor().setValue(576, v);
}

bool GChoiceAndFlagsBinding::isChanged()
{
    return changedAny(session(), {574, 575, 576});
}

void GFiveFlagsBinding::setFlag(int n, std::int16_t v)
{
    // Negative numbers are turned away before the cast, which would make a huge index of -1. An
    // index out of range writes nothing.
    if (n >= 0 && n < static_cast<int>(keys.size()))
        session().settingsAccessor().setValue(keys[static_cast<std::size_t>(n)], v);
}

std::int16_t GFiveFlagsBinding::flag(int n) const
{
    if (n < 0 || n >= static_cast<int>(keys.size()))
        return 0;
    return settingValue(keys[static_cast<std::size_t>(n)]);
}

std::int16_t GFiveFlagsBinding::state()
{
    std::int16_t value = 0;
    // Read from the UI state, not from the settings; it stays 0 if getValue writes nothing.
    session().uiStateAccessor().getValue(0x40000073, value);
    return value;
}

bool GFiveFlagsBinding::isChanged()
{
    // Repeats the entries of `keys`, so a key added there is needed here too, or its change would
    // not cause a load.
    return changedAny(session(), {577, 578, 579, 580, 581});
}

// ---- GPairedChoiceControl -------------------------------------------------------------------

bool GPairedChoiceControl::loadText(std::uint16_t id, RWWString& text)
{
    // Both the test for 13503 and the entries in init go through this virtual method, so an
    // override affects the two alike.
    return loadResourceString(id, text) > 0;
}

void GPairedChoiceControl::add(GComboBox& combo, std::uint16_t id, std::int16_t data)
{
    RWWString text;
    if (loadText(id, text) && text.length() != 0)
        combo.addItem(text, data);
}

void GPairedChoiceControl::init()
{
    first_.attach(window(), controlId(1));
    second_.attach(window(), controlId(3));
    first_.resetContent();
    second_.resetContent();
    RWWString automatic;
    firstHidden_ = !loadText(13503, automatic) || automatic.length() == 0;
    // Without that string the list has no entry for 2, so 570 becomes 1 here, whatever it held
    // before.
    if (firstHidden_)
        pairBinding().setFirst(1);
    // Position and data differ: index 0 holds 2, index 1 holds 0 and index 2 holds 1. When 13503
    // is missing, 0 moves up to index 0, which is why storing reads the item data and not the
    // index.
    add(first_, 13503, 2);
    add(first_, 13501, 0);
    add(first_, 13502, 1);
    add(second_, 13504, 0);
    add(second_, 13506, 2);
    add(second_, 13505, 1);
}

void GPairedChoiceControl::load(bool force)
{
    if (!force && !pairBinding().isChanged())
        return;
    selectData(first_, pairBinding().first());
    selectData(second_, pairBinding().second());
}

void GPairedChoiceControl::storeFirst()
{
    const int index = first_.selectedIndex();
    // With nothing selected the default is 2, or 1 when the list has no entry for 2.
    pairBinding().setFirst(index < 0 ? (firstHidden_ ? 1 : 2) : static_cast<std::int16_t>(first_.itemData(index)));
}

void GPairedChoiceControl::storeSecond()
{
    const int index = second_.selectedIndex();
    pairBinding().setSecond(index < 0 ? 0 : static_cast<std::int16_t>(second_.itemData(index)));
}

void GPairedChoiceControl::store()
{
    storeFirst();
    storeSecond();
}

void GPairedChoiceControl::updateState()
{
    // Asked at each update, so the label and the box follow the settings if 571 comes or goes.
    const bool offered = pairBinding().offersSecond();
    showItem(2, offered);
    showItem(3, offered);
}

int GPairedChoiceControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        // The notification code is not looked at, so any command from the box stores the current
        // choice, even just opening it.
        if (LOWORD(wParam) == controlId(1)) {
            storeFirst();
            return 1;
        }
        if (LOWORD(wParam) == controlId(3)) {
            storeSecond();
            return 1;
        }
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- GChoiceAndFlagsControl -----------------------------------------------------------------

void GChoiceAndFlagsControl::init()
{
    choice_.attach(window(), controlId(1));
    choice_.resetContent();
    addString(choice_, 13508, 0);
    addString(choice_, 13509, 1);
}

void GChoiceAndFlagsControl::load(bool force)
{
    GChoiceAndFlagsBinding& b = flagsBinding();
    if (!force && !b.isChanged())
        return;
    selectData(choice_, b.choice());
    // Only 1 shows as checked. A stored 2 would show as unchecked, and the next store of this item
    // would write 0.
    CheckDlgButton(window(), controlId(2), b.firstFlag() == 1 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(window(), controlId(3), b.secondFlag() == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GChoiceAndFlagsControl::storeItem(int n)
{
    GChoiceAndFlagsBinding& b = flagsBinding();
    if (n == 1) {
        const int index = choice_.selectedIndex();
        // No selection stores 0, the data of the first string added in init.
        b.setChoice(index < 0 ? 0 : static_cast<std::int16_t>(choice_.itemData(index)));
    } else if (n == 2 || n == 3) {
        const std::int16_t on = IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED ? 1 : 0;
        if (n == 2)
            b.setFirstFlag(on);
        else
            b.setSecondFlag(on);
    }
}

void GChoiceAndFlagsControl::store()
{
    for (int n = 1; n <= 3; ++n)
        storeItem(n);
}

int GChoiceAndFlagsControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND)
        for (int n = 1; n <= 3; ++n)
            if (LOWORD(wParam) == controlId(n)) {
                // One item is stored for each message, so a click on one check box leaves the keys
                // of the other two items alone.
                storeItem(n);
                return 1;
            }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- GFiveFlagsControl ----------------------------------------------------------------------

void GFiveFlagsControl::load(bool force)
{
    if (!force && !flagsBinding().isChanged())
        return;
    // Item number and flag index are the same, so box 0 shows key 577 and box 4 shows key 581.
    for (int n = 0; n < 5; ++n)
        CheckDlgButton(window(), controlId(n), flagsBinding().flag(n) == 1 ? BST_CHECKED : BST_UNCHECKED);
}

void GFiveFlagsControl::store()
{
    // All five keys are written each time, whichever box was changed.
    for (int n = 0; n < 5; ++n)
        flagsBinding().setFlag(n, IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED ? 1 : 0);
}

void GFiveFlagsControl::updateState()
{
    // Item 2 is the box for key 579. A UI state of 1 locks it, and the other four boxes are not
    // touched.
    enableItem(2, flagsBinding().state() != 1);
}
