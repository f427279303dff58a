/*
 * Moves single option values between a settings session and dialog controls. The bindings
 * translate stored attributes to and from a 16-bit value, by entering a group, picking one byte
 * cell, or folding several settings into one number. The controls sit on top: load() shows the
 * binding's value when mustLoad() allows it, and store() writes the shown state back. Accessors
 * are fetched in the call that uses them, so the bindings keep no copy of a setting. Controls that
 * need a special binding downcast to it, relying on their constructors to accept no other type.
 */
#include "GExportedOptions.h"

#include "GPaperSize.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GClassIds.h"
#include "GObjectIterator.h"
#include "GTintavoAttribute.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"

#include "winshim/user.h"

// ---- GPaperLinkedValueBinding ---------------------------------------------------------------

bool GPaperLinkedValueBinding::setValue(std::int16_t value)
{
    // Other values go straight to the base write. The result reports that last write alone, not
    // the two paper settings.
    if (value == 0) {
        GPaperSizeBinding paper(session());
        if (paper.isOutsideLimits(0)) {
            GSettingsAccessor settings = session().settingsAccessor();
            settings.setValue(SettingKey::paperSize, session().defaultPaperSize());
            settings.setValue(SettingKey::outputPaperSwitch, 0);
        }
    }
    return GValueBinding::setValue(value);
}

// ---- GGroupValueBinding ---------------------------------------------------------------------

GGroupValueBinding::GGroupValueBinding(GSettingsSession& session, std::uint32_t listKey, std::uint32_t groupKey,
                                       std::uint32_t valueKey)
    : GValueBinding(session, valueKey), listKey_(listKey), groupKey_(groupKey)
{
}

// Defaulted here because the header only declares GObjectIterator, and unique_ptr needs the
// complete type to delete it.
GGroupValueBinding::~GGroupValueBinding() = default;

// The accessor passed in is replaced by a fresh one, so no earlier position carries over. For
// jobGroup no group is entered and the call cannot fail. After false, the accessor is not inside
// the group and must not be used for the key.
bool GGroupValueBinding::groupAccessor(GSettingsAccessor& accessor)
{
    accessor = session().settingsAccessor();
    return groupKey_ == SettingKey::jobGroup || accessor.enterGroup(groupKey_);
}

std::int16_t GGroupValueBinding::value()
{
    GSettingsAccessor settings = session().settingsAccessor();
    std::int16_t v = 0;
    if (groupAccessor(settings))
        settings.getValue(key(), v);
    return v;
}

bool GGroupValueBinding::setValue(std::int16_t value)
{
    GSettingsAccessor settings = session().settingsAccessor();
    return groupAccessor(settings) && settings.setValue(key(), value);
}

bool GGroupValueBinding::isChanged()
{
    GSettingsAccessor settings = session().settingsAccessor();
    return groupAccessor(settings) && settings.isChanged(key());
}

// Dropping the old iterator first means that missing capabilities, or a key without an association
// list, leave none behind, and nextItem() then ends at once. The unique_ptr owns what
// newIterator() returns.
void GGroupValueBinding::startList()
{
    iterator_.reset();
    GObject* capabilities = session().capabilities();
    auto* list = capabilities != nullptr ? dynamic_cast<MAssociationList*>(capabilities->findByKey(listKey_)) : nullptr;
    if (list != nullptr)
        iterator_.reset(list->newIterator());
}

// Entries that are not an association of two value attributes are skipped rather than ending the
// list. Every false return leaves no iterator, so later calls stay false until startList(). The
// value may already be overwritten when the last choice fails, so use it only after true.
bool GGroupValueBinding::nextItem(RWWString& name, std::int16_t& value)
{
    if (!iterator_)
        return false;
    while ((*iterator_)() != 0) {
        const auto* association = dynamic_cast<const MPersistentAssociation*>(iterator_->key());
        if (association == nullptr)
            continue;
        const auto* keyValue = dynamic_cast<const GValueAttribute*>(association->key());
        const auto* nameId = dynamic_cast<const GValueAttribute*>(association->value());
        if (keyValue == nullptr || nameId == nullptr)
            continue;
        value = keyValue->value();
        // A choice without its text ends the list.
        if (loadResourceString(static_cast<std::uint16_t>(nameId->value()), name) == 0) {
            iterator_.reset();
            return false;
        }
        return true;
    }
    iterator_.reset();
    return false;
}

// ---- GTintavoCellBinding --------------------------------------------------------------------

GTintavoCellBinding::GTintavoCellBinding(GSettingsSession& session, std::uint32_t listKey, std::uint32_t groupKey,
                                         std::uint32_t valueKey, std::int32_t objectKind, std::int32_t settingIndex)
    : GGroupValueBinding(session, listKey, groupKey, valueKey), objectKind_(objectKind), settingIndex_(settingIndex)
{
}

// The static_cast rests on the class id handed to findAttribute(). A missing group gives null, so
// callers test the result.
GTintavoAttribute* GTintavoCellBinding::cell()
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (!groupAccessor(settings))
        return nullptr;
    return static_cast<GTintavoAttribute*>(settings.findAttribute(key(), GClassId::GTintavoAttribute));
}

std::int16_t GTintavoCellBinding::value()
{
    std::uint8_t code = 0;
    if (const GTintavoAttribute* attribute = cell())
        attribute->setting(objectKind_, settingIndex_, code);
    // The cell is an unsigned byte, so the result lies between 0 and 255.
    return code;
}

bool GTintavoCellBinding::setValue(std::int16_t value)
{
    GTintavoAttribute* attribute = cell();
    if (attribute == nullptr)
        return false;
    // Reading first serves two ends: a cell that cannot be read fails before anything is recorded,
    // and an unchanged one succeeds without recording a change. Only the low byte counts, so 257
    // is compared and stored as 1.
    std::uint8_t current = 0;
    if (attribute->setting(objectKind_, settingIndex_, current) == 0)
        return false;
    if (current == static_cast<std::uint8_t>(value))
        return true;
    session().recordChange(attribute, nullptr);
    return attribute->setSetting(objectKind_, settingIndex_, static_cast<std::uint8_t>(value)) != 0;
}

// ---- GResetBinding --------------------------------------------------------------------------

void GResetBinding::resetToDefaults()
{
    session().resetToDefaults();
}

// ---- GPageSideModeBinding -------------------------------------------------------------------

bool GPageSideModeBinding::isUpright()
{
    const std::int16_t orientation = settingValue(SettingKey::orientation);
    return orientation == 0 || orientation == 180;
}

// The orientation swaps the two duplex modes and the flip adds 2. Upright, duplex 2 gives 1, or 3
// when flipped, and duplex 1 gives 2 or 4. On its side, duplex 1 gives 1 or 3 and duplex 2 gives 2
// or 4. Any other duplex value passes through.
std::int16_t GPageSideModeBinding::value()
{
    const std::int16_t duplex = GValueBinding::value();
    const bool up = isUpright();
    const bool flipped = settingValue(SettingKey::flipPages) != 0;
    if (duplex == 1)
        return flipped ? (up ? 4 : 3) : (up ? 2 : 1);
    if (duplex == 2)
        return flipped ? (up ? 3 : 4) : (up ? 1 : 2);
    return duplex;
}

bool GPageSideModeBinding::setValue(std::int16_t value)
{
    GSettingsAccessor settings = session().settingsAccessor();
    // One-sided clears the booklet and the flip along with duplex, but leaves the output bin as it
    // was.
    if (value == 0) {
        booklet_.setValue(0);
        settings.setValue(SettingKey::flipPages, 0);
        return GValueBinding::setValue(0);
    }
    if (value < 1 || value > 4)
        return GValueBinding::setValue(value);
    const std::int16_t flip = value >= 3 ? 1 : 0;
    settings.setValue(SettingKey::flipPages, flip);
    const bool portrait = settingValue(SettingKey::orientation) == 0;
    // At orientation 0, value 3 gives flip 1 and duplex 2, which value() reads back as 3; value 4
    // differs only in duplex 1.
    const std::int16_t duplex = (value == 1 || value == 3) ? (portrait ? 2 : 1) : (portrait ? 1 : 2);
    const bool written = GValueBinding::setValue(duplex);
    settings.setValue(SettingKey::outputBin, flip == 1 ? 2 : 1);
    return written;
}

bool GPageSideModeBinding::isChanged()
{
    GSettingsAccessor settings = session().settingsAccessor();
    return settings.isChanged(SettingKey::duplex) || settings.isChanged(SettingKey::booklet);
}

std::int16_t GPageSideModeBinding::state()
{
    std::int16_t manual = 0;
    session().capabilitiesAccessor().getValue(SettingKey::manualDuplex, manual);
    // Without manual duplex the control is hidden, whatever the UI state holds.
    if (manual == 0)
        return 2;
    std::int16_t shown = 0;
    session().uiStateAccessor().getValue(SettingKey::exportedOptionsState, shown);
    return shown;
}

// ---- Check boxes ----------------------------------------------------------------------------

void GValuePairCheckBox::load(bool force)
{
    // A value outside the pair shows as unchecked, and the next store() replaces it: with the pair
    // 18 and 22, a stored 20 becomes 22.
    if (mustLoad(force))
        check(0, valueBinding().value() == checkedValue_);
}

void GValuePairCheckBox::store()
{
    valueBinding().setValue(checked(0) ? checkedValue_ : uncheckedValue_);
}

void GAlwaysEnabledCheckBox::updateState()
{
    load(true);
    enableItem(0, true);
}

void GReadBackCheckBox::load(bool force)
{
    // The value itself is the button state, so 2 shows a three-state box as indeterminate. The
    // step through uint16_t prevents sign extension: -1 arrives as 65535.
    if (mustLoad(force))
        CheckDlgButton(window(), controlId(0), static_cast<UINT>(static_cast<std::uint16_t>(valueBinding().value())));
}

void GReadBackCheckBox::store()
{
    const std::int16_t written = checked(0) ? 1 : 0;
    valueBinding().setValue(written);
    if (valueBinding().value() != written)
        load(true);
}

void GTripleCheckControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    GPageSideModeBinding& b = sideBinding();
    const std::int16_t v = b.value();
    check(0, v != 0);
    if (v == 0) {
        check(1, false);
        check(2, false);
        enableItem(1, false);
        enableItem(2, false);
        return;
    }
    enableItem(2, true);
    check(2, v == 3 || v == 4);
    // With a booklet set, item 1 shows the orientation instead of its part of v, and the user
    // cannot change it.
    if (b.lockedValue() != 0) {
        enableItem(1, false);
        check(1, !b.isUpright());
    } else {
        enableItem(1, true);
        check(1, v == 2 || v == 4);
    }
}

void GTripleCheckControl::store()
{
    if (!checked(0)) {
        valueBinding().setValue(0);
        return;
    }
    // Reverses the split made in load(): from a base of 1, item 1 adds 1 and item 2 adds 2. Item 2
    // alone gives 4 - 1 - 0 = 3, both give 4, neither gives 1.
    const int v = 4 - (checked(1) ? 0 : 1) - 2 * (checked(2) ? 0 : 1);
    valueBinding().setValue(static_cast<std::int16_t>(v));
}

// ---- GResetButton ---------------------------------------------------------------------------

int GResetButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    // The notification code in the high word is not examined, so any WM_COMMAND with this id asks
    // the question.
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0))
        return 0;
    RWWString text;
    RWWString caption;
    loadResourceString(questionId, text);
    loadResourceString(captionId, caption);
    if (showMessageBox(window(), text.data(), caption.data(), MB_OKCANCEL) == IDOK)
        static_cast<GResetBinding*>(binding())->resetToDefaults();
    return 1;
}

// ---- GAssociationComboControl ---------------------------------------------------------------

void GAssociationComboControl::init()
{
    combo_.attach(window(), controlId(0));
    fill();
}

void GAssociationComboControl::fill()
{
    // Every load that goes ahead fills again, so without this the choices would pile up. Each item
    // carries its setting value as data, which lets load() and store() work by value instead of
    // position.
    combo_.resetContent();
    GGroupValueBinding& b = groupBinding();
    b.startList();
    RWWString name;
    std::int16_t value = 0;
    while (b.nextItem(name, value))
        combo_.addItem(name, value);
}

void GAssociationComboControl::load(bool force)
{
    if (!mustLoad(force))
        return;
    fill();
    combo_.selectByData(groupBinding().value());
}

void GAssociationComboControl::store()
{
    // With nothing selected the setting stays as it is.
    if (combo_.selectedIndex() >= 0)
        groupBinding().setValue(static_cast<std::int16_t>(combo_.selectedData()));
}

int GAssociationComboControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0)) {
        // Other notifications of this combo box stop here; messages for other ids go on to the
        // base class.
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        store();
        return 1;
    }
    return GValueControl::onMessage(message, wParam, lParam);
}
