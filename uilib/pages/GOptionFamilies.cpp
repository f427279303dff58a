/*
 * Moves single settings between the session and small dialog controls such as check boxes, radio
 * buttons, combo boxes and a number field. Bindings read and write the keys and derive a display
 * state from the settings, the UI state or the printer's capabilities. Controls translate between
 * stored values and dialog items: load runs when forced or when the binding reports a change, and
 * store writes back what the items show. Several stores map many values onto few, so loading and
 * storing again can normalise an unusual value. Some settings may be absent, and their bindings
 * add the key before the first real write.
 */
#include "GOptionFamilies.h"

#include "GNumberField.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"

#include "GAttributeComposite.h"
#include "GValueAttribute.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "RWWString.h"

#include "winshim/user.h"

#include <algorithm>
#include <string>

namespace {

/// Adds `key` as `absent` to the page setup group (362) when the settings
/// lack it, so a write to it is recorded from the value it read as.
bool ensurePageSetupValue(GSettingsSession& session, std::uint32_t key, std::int16_t absent)
{
    // An existing key keeps its value; `absent` is used only when the key has to be created. False
    // means there was no page setup group to add it to, and callers then give up the write.
    if (session.settingsAccessor().findValueAttribute(key) != nullptr)
        return true;
    GAttributeComposite* root = session.documentSettings();
    auto* pageSetup = root != nullptr ? dynamic_cast<GAttributeComposite*>(root->findByKey(362)) : nullptr;
    if (pageSetup == nullptr)
        return false;
    pageSetup->append(new GValueAttribute(absent, key));
    return true;
}

} // namespace

// ---- Value bindings -------------------------------------------------------------------------

GUiStateValueBinding::GUiStateValueBinding(GSettingsSession& session, std::uint32_t key, std::uint32_t stateKey,
                                           std::initializer_list<std::uint32_t> alsoChanged)
    : GValueBinding(session, key), stateKey_(stateKey), alsoChanged_(alsoChanged)
{
}

std::int16_t GUiStateValueBinding::state()
{
    std::int16_t value = 0;
    session().uiStateAccessor().getValue(stateKey_, value);
    return value;
}

bool GUiStateValueBinding::isChanged()
{
    if (GValueBinding::isChanged())
        return true;
    // The further keys are tested only when the binding's own key is unchanged. The resolution
    // option, for instance, reloads when 323, 324 or 325 changes even though 250 did not.
    const GSettingsAccessor settings = session().settingsAccessor();
    return std::any_of(alsoChanged_.begin(), alsoChanged_.end(),
                       [&](std::uint32_t key) { return settings.isChanged(key); });
}

std::int16_t GResolutionOptionBinding::resolutionType()
{
    GSettingsAccessor settings = session().settingsAccessor();
    // These defaults stand when group 249 cannot be entered, so missing settings classify as 600
    // by 600 at depth 1, which is type 2.
    std::int16_t x = 600, y = 600, depth = 1;
    if (settings.enterGroup(249)) {
        settings.getValue(323, x);
        settings.getValue(324, y);
        settings.getValue(325, depth);
    }
    // Depth matters only at 300 and 600. 600 by 600 gives 0 at depth 2 and 2 otherwise, 1200 by
    // 1200 gives 1 at any depth, and 300 by 300 at depth 2 matches no case and ends as 2.
    if (x == 300 && y == 300 && depth == 1)
        return 3;
    if (x == 600 && y == 600)
        return depth == 2 ? 0 : 2;
    if (x == 1200 && y == 1200)
        return 1;
    return 2;
}

std::int16_t GOptionalValueBinding::visibility()
{
    // Absent reads as -1 (hidden); the accessor would answer 0.
    std::int16_t value = -1;
    return session().settingsAccessor().getValue(444, value) ? value : -1;
}

std::int16_t GPlainValueBinding::state()
{
    return session().settingsAccessor().findValueAttribute(key()) != nullptr ? 0 : 2;
}

std::int16_t GFourChoiceBinding::offered()
{
    std::int16_t value = 0;
    session().capabilitiesAccessor().getValue(566, value);
    return value;
}

std::int16_t GColourModeBinding::state()
{
    std::int16_t offered = 0;
    session().capabilitiesAccessor().getValue(294, offered);
    return offered == 0 ? 2 : 0;
}

bool GColourModeBinding::colour()
{
    // Presence is tested first because 0 means colour, while a missing key has to count as grey.
    return session().settingsAccessor().findValueAttribute(SettingKey::colourMode) != nullptr && value() == 0;
}

std::int16_t GColourModeBinding::greyValue()
{
    std::int16_t capability = 0;
    session().capabilitiesAccessor().getValue(339, capability);
    // Any capability other than 2, a missing one included, gives 1.
    return capability == 2 ? 3 : 1;
}

bool GColourModeBinding::setValue(std::int16_t value)
{
    // Absent reads as grey.
    if (state() == 2 || !ensurePageSetupValue(session(), SettingKey::colourMode, greyValue()))
        return false;
    // The key now exists, holding grey if it was just added, so choosing colour is a real change.
    // With capability 2, a missing key is first added as 3 and then set to 0.
    return GValueBinding::setValue(value);
}

bool GStaplingBinding::setValue(std::int16_t value)
{
    // Off needs no key: absent reads as off.
    if (value != 0 && !ensurePageSetupValue(session(), SettingKey::stapling, 0))
        return false;
    // Turning stapling on without the key first adds it as 0, then writes the new value over it.
    // Turning it off goes straight to the base class.
    return GValueBinding::setValue(value);
}

std::int16_t GTwoChoiceBinding::state()
{
    std::int16_t value = 0;
    session().capabilitiesAccessor().getValue(610, value);
    return value == 0 ? 2 : 0;
}

// ---- GValueControl and the check boxes ------------------------------------------------------

bool GValueControl::checked(int n)
{
    return IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED;
}

void GValueControl::check(int n, bool on)
{
    CheckDlgButton(window(), controlId(n), on ? BST_CHECKED : BST_UNCHECKED);
}

void GOptionalCheckBox::load(bool force)
{
    if (!force && !valueBinding().isChanged())
        return;
    // A hidden box is not updated, so its check mark means nothing until a later load shows it
    // again.
    const bool shown = static_cast<GOptionalValueBinding&>(valueBinding()).visibility() != -1;
    ShowWindow(GetDlgItem(window(), controlId(0)), shown ? SW_SHOWNORMAL : SW_HIDE);
    if (shown)
        check(0, valueBinding().value() == 1);
}

void GSentinelCheckBox::load(bool force)
{
    if (mustLoad(force))
        check(0, valueBinding().value() != -1);
}

void GSentinelCheckBox::store()
{
    // A stored 5 loads as checked and is written back as 2, because the box keeps only whether the
    // value is -1.
    valueBinding().setValue(checked(0) ? 2 : -1);
}

// ---- Radio families -------------------------------------------------------------------------

void GTwoChoiceRadio::load(bool force)
{
    if (!mustLoad(force))
        return;
    // Only 1 selects the first button. Any other value, such as 3, selects the second, and a later
    // store turns it into 0.
    const int chosen = valueBinding().value() == 1 ? 0 : 1;
    CheckRadioButton(window(), controlId(0), controlId(1), controlId(chosen));
}

void GTwoChoiceRadio::store()
{
    // With neither button checked this writes 0, the same as for the second button.
    valueBinding().setValue(checked(0) ? 1 : 0);
}

void GTwoChoiceRadioB::store()
{
    if (checked(0))
        valueBinding().setValue(1);
    else if (checked(1))
        valueBinding().setValue(0);
}

void GColourModeRadio::load(bool force)
{
    if (!mustLoad(force))
        return;
    auto& b = static_cast<GColourModeBinding&>(valueBinding());
    // CheckRadioButton also clears the other button in the id range, so exactly one stays checked.
    CheckRadioButton(window(), controlId(0), controlId(1), controlId(b.colour() ? 0 : 1));
}

void GColourModeRadio::store()
{
    auto& b = static_cast<GColourModeBinding&>(valueBinding());
    if (checked(0))
        b.setValue(0);
    else if (checked(1))
        b.setValue(b.greyValue());
}

void GZeroOrThreeRadio::load(bool force)
{
    if (!mustLoad(force))
        return;
    const int chosen = valueBinding().value() != 0 ? 1 : 0;
    CheckRadioButton(window(), controlId(0), controlId(1), controlId(chosen));
}

void GZeroOrThreeRadio::store()
{
    // Anything but a checked item 0 writes 3. A stored 1 therefore shows as item 1 and becomes 3
    // when stored.
    valueBinding().setValue(checked(0) ? 0 : 3);
}

void GFourChoiceRadio::load(bool force)
{
    if (!mustLoad(force))
        return;
    const bool offered = static_cast<GFourChoiceBinding&>(valueBinding()).offered() != 0;
    // The label and all four radios are shown or hidden together. When the choice is not offered,
    // load stops before reading the value.
    for (int n = 0; n < 5; ++n)
        ShowWindow(GetDlgItem(window(), controlId(n)), offered ? SW_SHOWNORMAL : SW_HIDE);
    if (!offered)
        return;
    const std::int16_t v = valueBinding().value();
    // Values 0 to 2 map to items 1 to 3, and everything else to item 4. A value of 2 selects item
    // 3, while 7 or -1 selects item 4.
    const int chosen = v >= 0 && v <= 2 ? 1 + v : 4;
    CheckRadioButton(window(), controlId(1), controlId(4), controlId(chosen));
}

void GFourChoiceRadio::store()
{
    // Starts as the answer for item 4, so it also stands when no radio is checked. Items 1 to 3
    // give back 0 to 2, the reverse of load.
    std::int16_t v = 3;
    for (int n = 1; n <= 3; ++n)
        if (checked(n)) {
            v = static_cast<std::int16_t>(n - 1);
            break;
        }
    valueBinding().setValue(v);
}

// ---- GValueListComboControl -----------------------------------------------------------------

void GValueListComboControl::init()
{
    combo_.attach(window(), controlId(1));
    fill();
}

void GValueListComboControl::fill()
{
    combo_.resetContent();
    GValueList list;
    listBinding().valueList(list);
    for (const std::int16_t v : list) {
        const std::uint16_t id = listBinding().valueString(v);
        // Ids from 0x8000 upwards are skipped, which covers the 0xFFFF that means no string. A
        // value without a loadable text is left out of the list too.
        if (id == 0 || id >= 0x8000)
            continue;
        RWWString text;
        // The value travels as item data, so load and store work without regard to the text or
        // position.
        if (loadResourceString(id, text) > 0)
            combo_.addItem(text, v);
    }
}

void GValueListComboControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    fill();
    // A value missing from the list clears the selection rather than leaving a misleading one. A
    // store in that condition writes 0.
    if (!combo_.selectByData(valueBinding().value()))
        combo_.select(-1);
}

void GValueListComboControl::store()
{
    const int index = combo_.selectedIndex();
    valueBinding().setValue(index < 0 ? 0 : static_cast<std::int16_t>(combo_.itemData(index)));
}

int GValueListComboControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(1)) {
        // Only a changed selection is stored; the box's other notifications end here with 0.
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        store();
        return 1;
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- GNumericSpinControl --------------------------------------------------------------------

GNumericSpinControl::GNumericSpinControl(GSettingsSession& session, const GControlTableEntry* table,
                                         GRangeBinding* binding)
    : GSpinEditControl(binding != nullptr ? binding : new GRangeBinding(session, 291, 199), table)
{
    // The limits and step are read once, at construction. A range that changes later does not
    // reach this control.
    maximum_ = rangeBinding().rangeMax();
    minimum_ = rangeBinding().rangeMin();
    step_ = rangeBinding().rangeStep();
}

void GNumericSpinControl::init()
{
    // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, hence the
    // order of the arguments.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETRANGE, 0,
                        static_cast<LPARAM>(MAKELONG(static_cast<WORD>(maximum_), static_cast<WORD>(minimum_))));
    SendDlgItemMessageW(window(), controlId(1), UDM_SETPOS, 0, static_cast<LPARAM>(rangeBinding().rangeValue()));
}

void GNumericSpinControl::load(bool force)
{
    if (!force && !rangeBinding().isChanged())
        return;
    const std::int16_t v = rangeBinding().value();
    std::string digits = std::to_string(v);
    // The digits and any minus sign are plain ASCII, so each character can be widened on its own.
    setItemTextIfChanged(window(), controlId(0), RWWString(std::u16string(digits.begin(), digits.end())));
    // The arrows step from what the edit shows, a clamped value included.
    SendDlgItemMessageW(window(), controlId(1), UDM_SETPOS, 0, static_cast<LPARAM>(v));
    // The singular label shows for exactly 1 and the plural for everything else, 0 included.
    ShowWindow(GetDlgItem(window(), controlId(2)), v == 1 ? SW_SHOWNORMAL : SW_HIDE);
    ShowWindow(GetDlgItem(window(), controlId(3)), v == 1 ? SW_HIDE : SW_SHOWNORMAL);
}

void GNumericSpinControl::store()
{
    // What is kept is said when it is not what was typed: a number outside
    // the range is held to it, anything else keeps the copies there were.
    const std::int16_t high = std::max(minimum_, maximum_);
    // The upper limit passed on is never below minimum_, even if maximum_ is. The binding's
    // present value is handed over as the one to keep when the text is not a number.
    const GNumberField::Result read =
        GNumberField::readItem(window(), controlId(0), minimum_, high, rangeBinding().value());
    rangeBinding().setValue(static_cast<std::int16_t>(read.value));
    GNumberField::tell(window(), read, GNumberField::copiesNameId, minimum_, high);
}

void GNumericSpinControl::step(int delta)
{
    // The typed number is stored first, so the step starts from it and not from an older value.
    store();
    // A delta of 0 or less steps down. The sum is an int, so it cannot wrap before it is clamped:
    // with a value of 98, a step of 5 and a maximum of 99, 103 becomes 99.
    const int next = rangeBinding().value() + (delta < 1 ? -step_ : step_);
    rangeBinding().setValue(static_cast<std::int16_t>(std::clamp<int>(next, minimum_, maximum_)));
}

// ---- GSubDialogOpener -----------------------------------------------------------------------

GSubDialogOpener::GSubDialogOpener(GOptionBinding* binding, GSubDialog* subDialog, const GControlTableEntry* table,
                                   std::int32_t undo, bool okAnswers)
    : GOptionControl(binding, table), subDialog_(subDialog), undo_(undo), okAnswers_(okAnswers)
{
}

int GSubDialogOpener::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    // Everything but a click on this button is answered with 0 and is not passed to the base
    // class. The same holds when there is no sub-dialog to run.
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED ||
        subDialog_ == nullptr)
        return 0;
    const std::intptr_t result = subDialog_->run(window(), undo_);
    // The answer is 1 only for IDOK with okAnswers_ set. Otherwise the sub-dialog has still run,
    // but the caller gets 0.
    return okAnswers_ && result == IDOK ? 1 : 0;
}
