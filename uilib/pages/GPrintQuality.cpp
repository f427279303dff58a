/*
 * Reads and writes a printer's quality settings and shows them in dialog controls. A table of key
 * pairs links the document settings to the presets; the same table drives comparing, applying,
 * saving and the change test, so a new setting needs a row there. Bindings turn raw values into
 * modes, resolution types and halftone tenths; controls move those between bindings and dialog
 * items, load outwards and store inwards. The details button runs a sub-dialog on the same session
 * and, after OK, copies the settings into the custom group if they equal neither preset. Applying
 * custom mode later reads that group back.
 */
#include "GPrintQuality.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GStringIdTables.h"
#include "GUiHelpers.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GObject.h"
#include "GObjectIterator.h"

#include <memory>

#include "RWWString.h"

#include "winshim/user.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// The result of getValue decides, so the fallback is returned on failure whatever happened to the
// local value.
std::int16_t readOr(const GSettingsAccessor& accessor, std::uint32_t key, std::int16_t fallback)
{
    std::int16_t value = fallback;
    return accessor.getValue(key, value) ? value : fallback;
}

// Tells which store a condition asks: halftone and capsHave look at the capabilities,
// settingsExtended looks at the document settings.
enum class When { always, never, halftone, capsHave, settingsExtended };

// The key is read for capsHave alone; the other kinds leave it at 0.
struct Condition {
    When when;
    std::uint32_t key = 0;
};

// Pairs a key in the document settings with the key that holds the same value in a preset or the
// custom group. Applying, saving and comparing have separate conditions because they can differ:
// setting 702 is neither applied nor saved, yet is compared when the capabilities have 704.
struct QualityKey {
    std::uint32_t setting;
    std::uint32_t preset;
    Condition applied;
    Condition saved;
    Condition compared;
    std::int16_t absent; ///< the settings value compared when absent
    bool resolution;     ///< inside group 249 / sub-group 222
};

constexpr Condition always{When::always};
constexpr Condition never{When::never};
constexpr Condition halftone{When::halftone};
constexpr Condition extended{When::settingsExtended};
constexpr Condition capsHave(std::uint32_t key) { return {When::capsHave, key}; }

// Columns follow the field order of QualityKey: setting, preset, applied, saved, compared, absent,
// resolution. In row 245/402, applying and comparing depend on 402 in the capabilities, but saving
// depends on 245. Row 910/913 is applied and compared but not saved. The array size must be
// changed along with the rows.
const std::array<QualityKey, 19> qualityKeys{{
    {250, 218, always, always, always, 0, false},
    {251, 219, always, always, always, 1, false},
    {293, 220, always, always, always, 0, false},
    {277, 221, always, always, always, 1, false},
    {255, 242, always, always, always, 0, false},
    {442, 443, always, always, always, 0, false},
    {585, 589, always, always, always, 0, false},
    {582, 586, halftone, halftone, halftone, 1, false},
    {583, 587, halftone, halftone, halftone, 1060, false},
    {584, 588, halftone, halftone, halftone, 450, false},
    {245, 402, capsHave(402), capsHave(245), capsHave(402), 0, false},
    {703, 705, capsHave(703), capsHave(703), capsHave(705), 0, false},
    {702, 704, never, never, capsHave(704), 0, false},
    {900, 404, capsHave(404), capsHave(404), capsHave(404), 0, false},
    {910, 913, extended, never, extended, 0, false},
    {323, 223, always, always, always, 600, true},
    {324, 224, always, always, always, 600, true},
    {325, 225, always, always, always, 1, true},
    {911, 912, extended, extended, extended, 0, true},
}};

// Asks the session afresh on each call, so a condition can change its answer between two walks of
// the table if the settings or capabilities have changed.
bool holds(const Condition& c, GSettingsSession& session)
{
    switch (c.when) {
    case When::always:
        return true;
    case When::never:
        return false;
    case When::halftone:
        return readOr(session.capabilitiesAccessor(), 593, 0) != 0;
    case When::capsHave:
        return session.capabilitiesAccessor().hasAttribute(c.key);
    case When::settingsExtended:
        return session.settingsAccessor().hasAttribute(SettingKey::ditherSelection2);
    }
    // Reached only by a value outside the enumeration; such a condition counts as not met.
    return false;
}

/// The accessor of the settings key's place (the resolution group or the top).
GSettingsAccessor settingsPlace(GSettingsSession& session, const QualityKey& k, bool& present)
{
    GSettingsAccessor a = session.settingsAccessor();
    // Top-level keys are present by definition here, which says nothing about whether the key
    // itself exists. For a resolution key without its group, present becomes false and the
    // returned accessor must not be used for that key.
    present = !k.resolution || a.enterGroup(SettingKey::resolution);
    return a;
}

/// The preset source (capabilities group, or the settings' custom group),
/// moved into the resolution sub-group for resolution keys.
bool sourcePlace(GSettingsAccessor& a, std::uint32_t group, const QualityKey& k)
{
    // Both steps move the caller's accessor, outer group first. Callers therefore pass a fresh
    // accessor for each key; one already moved would look for the group in the wrong place.
    if (!a.enterGroup(group))
        return false;
    return !k.resolution || a.enterGroup(SettingKey::presetResolution);
}

// One resolution type as the values to store. The code and key250 fields are used by
// setExtendedType alone.
struct ResolutionType {
    std::int16_t x, y, depth, code, key250;
};
// The row index is the type number that classify returns, so the order must stay in step with it.
// Row 5, for example, stores 1200, 1200, 1 and code 180, which classify turns back into 5 when
// extended. Rows 1 and 4 to 6 share the same resolution and depth and differ by code.
constexpr std::array<ResolutionType, 7> resolutionTypes{{{600, 600, 2, 0, 4},
                                                         {1200, 1200, 1, 0, 0},
                                                         {600, 600, 1, 0, 4},
                                                         {300, 300, 1, 0, 4},
                                                         {1200, 1200, 1, 141, -1},
                                                         {1200, 1200, 1, 180, -1},
                                                         {1200, 1200, 1, 212, 0}}};

} // namespace

// ---- GResolutionBinding ---------------------------------------------------------------------

GResolutionBinding::GResolutionBinding(GSettingsSession& session)
    : GOptionBinding(session),
      extended_(session.settingsAccessor().hasAttribute(SettingKey::ditherSelection2))
{
}

// Combinations without a type of their own fall back to 2. At 1200 by 1200 the depth is not looked
// at. Code 99 there gives 2 when extended, but 1 when not, because the code is then ignored.
std::int16_t GResolutionBinding::classify(std::int16_t x, std::int16_t y, std::int16_t depth, bool extended,
                                          std::int16_t code)
{
    if (x == 300 && y == 300 && depth == 1)
        return 3;
    if (x == 600 && y == 600 && depth == 1)
        return 2;
    if (x == 600 && y == 600 && depth == 2)
        return 0;
    if (x == 1200 && y == 1200) {
        if (!extended)
            return 1;
        switch (code) {
        case 0:
            return 1;
        case 141:
            return 4;
        case 180:
            return 5;
        case 212:
            return 6;
        default:
            return 2;
        }
    }
    return 2;
}

// Missing values default to 600, 600, depth 1 and code 0, so settings without a resolution group
// are reported as type 2.
std::int16_t GResolutionBinding::resolutionType()
{
    GSettingsAccessor a = session().settingsAccessor();
    const bool group = a.enterGroup(SettingKey::resolution);
    const std::int16_t x = group ? readOr(a, 323, 600) : 600;
    const std::int16_t y = group ? readOr(a, 324, 600) : 600;
    const std::int16_t depth = group ? readOr(a, 325, 1) : 1;
    const std::int16_t code = group && extended_ ? readOr(a, SettingKey::ditherSelection3, 0) : 0;
    return classify(x, y, depth, extended_, code);
}

// For settings without the extended key. Types 0, 1 and 3 use their own row; other numbers,
// including 4 to 6, are stored as row 2.
void GResolutionBinding::setType(std::int16_t type)
{
    const std::size_t row = type == 0 || type == 1 || type == 3 ? static_cast<std::size_t>(type) : 2;
    const ResolutionType& t = resolutionTypes[row];
    GSettingsAccessor a = session().settingsAccessor();
    if (a.enterGroup(SettingKey::resolution)) {
        a.setValue(323, t.x);
        a.setValue(324, t.y);
        a.setValue(325, t.depth);
    }
    // Key 250 lies at the top level, and the accessor above has moved into the resolution group,
    // so a new one is needed. Types other than 1 leave 250 as it was.
    if (type == 1)
        session().settingsAccessor().setValue(250, 0);
}

// Extended counterpart of setType: it also stores the code, without which types 1, 4, 5 and 6
// could not be told apart when read back. Numbers outside 0 to 6 become type 2.
void GResolutionBinding::setExtendedType(std::int16_t type)
{
    const std::size_t row = type >= 0 && type <= 6 ? static_cast<std::size_t>(type) : 2;
    const ResolutionType& t = resolutionTypes[row];
    GSettingsAccessor a = session().settingsAccessor();
    if (a.enterGroup(SettingKey::resolution)) {
        a.setValue(323, t.x);
        a.setValue(324, t.y);
        a.setValue(325, t.depth);
        a.setValue(SettingKey::ditherSelection3, t.code);
    }
    // Written for each type, even when the resolution group could not be entered. Types 4 and 5
    // store -1 here, types 1 and 6 store 0, the rest 4.
    session().settingsAccessor().setValue(250, t.key250);
}

// Appends one type per entry of capabilities group 206 without removing duplicates, so two entries
// that classify alike appear twice. Without capabilities or the group, the list stays as it was
// passed in.
void GResolutionBinding::typeList(GValueList& list)
{
    // The list is a composite of whatever kind the configuration holds.
    GObject* caps = session().capabilities();
    GObject* group = caps != nullptr ? caps->findByKey(206) : nullptr;
    if (group == nullptr)
        return;
    std::unique_ptr<GObjectIterator> it(group->newIterator());
    if (!it)
        return;
    // The call on the iterator moves it to an entry and returns 0 at the end, so it has to come
    // before key() is read.
    while ((*it)() != 0) {
        const GSettingsAccessor r(session(), it->key(), GSettingsAccessor::Access::readOnly);
        // The code can be read without checking extended_, since classify ignores it when the flag
        // is false.
        list.append(classify(readOr(r, 323, 600), readOr(r, 324, 600), readOr(r, 325, 1), extended_,
                             readOr(r, SettingKey::ditherSelection3, 0)));
    }
}

std::uint16_t GResolutionBinding::typeString(std::int16_t type)
{
    return GStringIdTables::sevenState(type);
}

bool GResolutionBinding::isChanged()
{
    return session().wasChanged(323, nullptr) || session().wasChanged(324, nullptr) ||
           session().wasChanged(325, nullptr) || session().wasChanged(SettingKey::ditherSelection3, nullptr);
}

// ---- GPrintQualityBinding -------------------------------------------------------------------

GPrintQualityBinding::GPrintQualityBinding(GSettingsSession& session)
    : GOptionBinding(session),
      extended_(session.settingsAccessor().hasAttribute(SettingKey::ditherSelection2))
{
}

// Compares the settings with one preset key by key and stops at the first difference. Keys whose
// condition does not hold, or which the preset lacks, do not count against a match.
bool GPrintQualityBinding::matches(std::uint32_t presetKey)
{
    // Without this test a preset that does not exist would match: each key would be skipped as
    // missing and the loop would end in true.
    if (session().capabilitiesAccessor().findGroup(presetKey) == nullptr)
        return false;
    for (const QualityKey& k : qualityKeys) {
        if (!holds(k.compared, session()))
            continue;
        GSettingsAccessor preset = session().capabilitiesAccessor();
        std::int16_t wanted = 0;
        // A preset without the key leaves it out of the comparison.
        if (!sourcePlace(preset, presetKey, k) || !preset.getValue(k.preset, wanted))
            continue;
        bool present = false;
        const GSettingsAccessor place = settingsPlace(session(), k, present);
        // A missing setting takes the row's absent value. With no stored 323, for example, 600 is
        // compared, which equals a preset asking for 600.
        std::int16_t have = present ? readOr(place, k.setting, k.absent) : k.absent;
        // A stored -1 for 442 agrees with whatever the preset asks for.
        if (k.setting == 442 && have == -1)
            continue;
        // Positive values of 250 count as one and the same: 2 against 4 is equal, 0 against 4 is
        // not. Zero and negative values are compared as they are.
        if (k.setting == 250) {
            have = have > 0 ? 4 : have;
            wanted = wanted > 0 ? 4 : wanted;
        }
        if (have != wanted)
            return false;
    }
    return true;
}

// The first preset is tested first, so settings that fit both presets report 0.
std::int16_t GPrintQualityBinding::mode()
{
    if (matches(SettingKey::firstQualityPreset))
        return 0;
    if (matches(SettingKey::secondQualityPreset))
        return 1;
    return 2;
}

// Copies a preset, or for a mode other than 0 and 1 the saved custom group, into the settings.
// Keys the source lacks keep their present value, so custom mode changes nothing until saveCustom
// has made its group.
void GPrintQualityBinding::applyMode(std::int16_t mode)
{
    const bool fromSettings = mode != 0 && mode != 1;
    const std::uint32_t group = mode == 0   ? SettingKey::firstQualityPreset
                                : mode == 1 ? SettingKey::secondQualityPreset
                                            : SettingKey::customQuality;
    for (const QualityKey& k : qualityKeys) {
        if (!holds(k.applied, session()))
            continue;
        GSettingsAccessor source = fromSettings ? session().settingsAccessor() : session().capabilitiesAccessor();
        std::int16_t v = 0;
        if (!sourcePlace(source, group, k) || !source.getValue(k.preset, v))
            continue;
        bool present = false;
        GSettingsAccessor place = settingsPlace(session(), k, present);
        if (present)
            place.setValue(k.setting, v);
    }
}

// Copies the current settings into the custom group, from which applyMode(2) restores them. The
// group and its resolution sub-group are created first, because the copy loop skips keys whose
// place cannot be entered.
void GPrintQualityBinding::saveCustom()
{
    GAttributeComposite* settings = session().documentSettings();
    if (settings == nullptr)
        return;
    GSettingsAccessor top = session().settingsAccessor();
    if (top.findGroup(SettingKey::customQuality) == nullptr)
        settings->append(new GAttributeComposite(SettingKey::customQuality));
    // Starts again from the top after the append, so that a group just created can be entered.
    GSettingsAccessor custom = session().settingsAccessor();
    if (!custom.enterGroup(SettingKey::customQuality))
        return;
    // Four rows of the table, 323, 324, 325 and 911, are saved in this sub-group and would be left
    // out without it.
    if (custom.findGroup(SettingKey::presetResolution) == nullptr)
        if (auto* group = dynamic_cast<GAttributeComposite*>(custom.composite()))
            group->append(new GAttributeComposite(SettingKey::presetResolution));
    for (const QualityKey& k : qualityKeys) {
        if (!holds(k.saved, session()))
            continue;
        bool present = false;
        const GSettingsAccessor place = settingsPlace(session(), k, present);
        std::int16_t v = 0;
        // A setting that is absent now is not saved, and a value saved for it earlier stays in the
        // custom group.
        if (!present || !place.getValue(k.setting, v))
            continue;
        GSettingsAccessor target = session().settingsAccessor();
        if (!sourcePlace(target, SettingKey::customQuality, k))
            continue;
        target.ensureValue(k.preset, v);
        target.setValue(k.preset, v);
    }
}

// Uses the compared condition, as matches does, so a change is reported for the keys that can
// affect mode().
bool GPrintQualityBinding::isChanged()
{
    for (const QualityKey& k : qualityKeys)
        if (holds(k.compared, session()) && session().wasChanged(k.setting, nullptr))
            return true;
    return false;
}

// Read from the UI state, not from the document settings. A missing value gives 0, which leaves
// the custom radio enabled, since updateState disables it for exactly 1.
std::int16_t GPrintQualityBinding::customLocked()
{
    return readOr(session().uiStateAccessor(), 0x40000037, 0);
}

// The capabilities supply the second preset's name as a string id under key 550 of its group. The
// result is 0 when the group or the key is missing.
std::uint16_t GPrintQualityBinding::presetNameId()
{
    GSettingsAccessor caps = session().capabilitiesAccessor();
    return caps.enterGroup(SettingKey::secondQualityPreset) ? static_cast<std::uint16_t>(readOr(caps, 550, 0))
                                                            : 0;
}

// Works like presetNameId with key 551; GQualityModeText shows this text when mode 1 is active.
std::uint16_t GPrintQualityBinding::presetCaptionId()
{
    GSettingsAccessor caps = session().capabilitiesAccessor();
    return caps.enterGroup(SettingKey::secondQualityPreset) ? static_cast<std::uint16_t>(readOr(caps, 551, 0))
                                                            : 0;
}

// ---- GResolutionComboControl ----------------------------------------------------------------

void GResolutionComboControl::init()
{
    // Must come before fill, which works through the attached combo box.
    combo_.attach(window(), controlId(1));
    fill();
}

// Stores the type number as item data, because skipped types make the list index differ from the
// type. If types 0, 2 and 3 are listed, index 1 stands for type 2.
void GResolutionComboControl::fill()
{
    // load calls fill each time, so without the reset the entries would pile up.
    combo_.resetContent();
    GValueList list;
    resolutionBinding().typeList(list);
    for (const std::int16_t type : list) {
        const std::uint16_t id = resolutionBinding().typeString(type);
        RWWString text;
        // Types whose string id is 0 or at least 0x8000, or whose text does not load, are left out
        // of the list.
        if (id == 0 || id >= 0x8000 || loadResourceString(id, text) <= 0)
            continue;
        combo_.addItem(text, type);
    }
}

void GResolutionComboControl::load(bool)
{
    fill();
    // If the current type is not listed, the selection is cleared instead of showing a wrong one.
    // store then finds no index and leaves the settings alone.
    if (!combo_.selectByData(resolutionBinding().resolutionType()))
        combo_.select(-1);
}

void GResolutionComboControl::store()
{
    const int index = combo_.selectedIndex();
    if (index < 0)
        return;
    const auto type = static_cast<std::int16_t>(combo_.itemData(index));
    // The extended setter also writes the code key, so it is used only where the settings had the
    // extended key when the binding was made.
    if (resolutionBinding().isExtended())
        resolutionBinding().setExtendedType(type);
    else
        resolutionBinding().setType(type);
}

// A changed selection is stored at once. Other notifications of the combo box are answered with 0
// here, and the remaining messages go to the base class.
int GResolutionComboControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(1)) {
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        store();
        return 1;
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- GPrintQualityControl -------------------------------------------------------------------

void GPrintQualityControl::load(bool force)
{
    // Working out the mode walks the key table for up to two presets, so it is skipped unless
    // forced or a compared key has changed. The name of radio 1 below is refreshed on each load.
    if (force || qualityBinding().isChanged()) {
        const std::int16_t mode = qualityBinding().mode();
        CheckRadioButton(window(), controlId(0), controlId(2), controlId(mode >= 0 && mode <= 2 ? mode : 2));
    }
    RWWString name;
    if (loadResourceString(qualityBinding().presetNameId(), name) > 0) {
        // At most 127 characters of the name are shown.
        std::u16string text(name.data(), std::min<std::size_t>(name.length(), 127));
        setItemTextIfChanged(window(), controlId(1), RWWString(std::move(text)));
    }
}

// Radio 2 is not queried: if neither preset radio is checked, the mode is custom and the saved
// custom group is applied.
void GPrintQualityControl::store()
{
    std::int16_t mode = 2;
    if (IsDlgButtonChecked(window(), controlId(0)) == BST_CHECKED)
        mode = 0;
    else if (IsDlgButtonChecked(window(), controlId(1)) == BST_CHECKED)
        mode = 1;
    qualityBinding().applyMode(mode);
}

void GPrintQualityControl::updateState()
{
    setState(qualityBinding().state());
    // Comes after setState, so the lock has the last word on the custom radio.
    enableItem(2, qualityBinding().customLocked() != 1);
}

// ---- GQualityDetailsButton ------------------------------------------------------------------

std::uint16_t qualityDetailsTemplate(GSettingsSession& session)
{
    // The language peripheral sits in the configuration's group 98 as 101.
    const GObject* configuration = session.capabilities();
    // Each lookup tolerates a null from the one before, and a missing link in the chain ends in
    // template 9000.
    const GObject* holder = configuration != nullptr ? configuration->findByKey(98) : nullptr;
    const GObject* language = holder != nullptr ? holder->findByKey(101) : nullptr;
    return language != nullptr && language->isKindOf(GClassId::GPostScript) != 0 ? 13000 : 9000;
}

namespace {
// The controls address their items by position, so row order matters in these tables. In
// halftoneTable, rows 3 and 6 are the edits and rows 4 and 7 their spins. A table is passed
// without its length, and the {0, 0} row closes it.
const GControlTableEntry modeTextTable[] = {{9002, 0}, {0, 0}};
const GControlTableEntry resolutionTable[] = {{9008, 326}, {9009, 326}, {0, 0}};
const GControlTableEntry smoothingTable[] = {{9030, 346}, {0, 0}};
const GControlTableEntry economyTable[] = {{9035, 629}, {0, 0}};
const GControlTableEntry tonerTable[] = {{9005, 316}, {9006, 317}, {9025, 0}, {0, 0}};
const GControlTableEntry ditherTable[] = {{9020, 0}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}, {0, 0}};
const GControlTableEntry halftoneTable[] = {{9036, 348}, {9037, 349}, {9033, 0}, {9028, 350}, {9031, 350},
                                            {9034, 0},   {9029, 351}, {9032, 351}, {9038, 0}, {0, 0}};
} // namespace

// Returns a bare pointer that the caller must own; GQualityDetailsButton puts it in its
// unique_ptr. Mode text, resolution and smoothing are common to both templates.
GSubDialog* makeQualityDetailsDialog(GSettingsSession& session)
{
    const std::uint16_t id = qualityDetailsTemplate(session);
    auto* dialog = new GSubDialog(id, session, 1, 332);
    dialog->addControl(new GQualityModeText(session, modeTextTable));
    dialog->addControl(new GResolutionComboControl(session, resolutionTable));
    dialog->addControl(new GPlainCheckBox(session, smoothingTable));
    // The controls must fit the items of the chosen template: the PostScript one gets the halftone
    // group, the other gets the economy, toner and dither choices.
    if (id == 13000) {
        dialog->addControl(new GHalftoneControl(session, halftoneTable));
    } else {
        dialog->addControl(new GOptionalCheckBox(session, economyTable));
        dialog->addControl(new GTwoChoiceRadio(session, tonerTable));
        dialog->addControl(new GFourChoiceRadio(session, ditherTable));
    }
    return dialog;
}

GQualityDetailsButton::GQualityDetailsButton(GSettingsSession& session, const GControlTableEntry* table,
                                             GSubDialog* subDialog)
    : GOptionControl(new GPrintQualityBinding(session), table),
      subDialog_(subDialog != nullptr ? subDialog : makeQualityDetailsDialog(session))
{
}

int GQualityDetailsButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED ||
        subDialog_ == nullptr)
        return 0;
    const std::intptr_t result = subDialog_->run(window(), 1);
    // The mode is worked out after the dialog has closed. If the settings then equal a preset, the
    // custom combination saved earlier is kept and not overwritten. The click counts as handled on
    // cancel too.
    if (result == IDOK && qualityBinding().mode() == 2)
        qualityBinding().saveCustom();
    return 1;
}

// ---- GQualityModeText -----------------------------------------------------------------------

void GQualityModeText::load(bool force)
{
    if (!force && !qualityBinding().isChanged())
        return;
    const std::int16_t mode = qualityBinding().mode();
    // The name for mode 1 comes from the capabilities; the other two modes have fixed string ids.
    const std::uint16_t id = mode == 0 ? 11903 : mode == 1 ? qualityBinding().presetCaptionId() : 11908;
    RWWString text;
    // Shows an empty text when no string loads, so the name of the previous mode does not stay on
    // screen.
    if (loadResourceString(id, text) <= 0)
        text = RWWString(std::u16string());
    std::u16string shown(text.data(), std::min<std::size_t>(text.length(), 127));
    setItemTextIfChanged(window(), controlId(0), RWWString(std::move(shown)));
}

// ---- GHalftoneBinding -----------------------------------------------------------------------

GHalftoneBinding::GHalftoneBinding(GSettingsSession& session)
    : GOptionBinding(session), available_(readOr(session.capabilitiesAccessor(), 593, 0) != 0)
{
}

bool GHalftoneBinding::isChanged()
{
    return session().wasChanged(SettingKey::halftoneMode, nullptr) ||
           session().wasChanged(SettingKey::screenFrequency, nullptr) ||
           session().wasChanged(SettingKey::screenAngle, nullptr);
}

// Ignored when the capabilities report no halftone support. That was read from key 593 when the
// binding was made and is not read again.
void GHalftoneBinding::setMode(std::int16_t mode)
{
    if (available_)
        session().settingsAccessor().setValue(SettingKey::halftoneMode, mode);
}

// An n other than 0 selects the second value, here and in the other methods that take n.
std::int16_t GHalftoneBinding::halftoneValue(int n) const
{
    return settingValue(n == 0 ? SettingKey::screenFrequency : SettingKey::screenAngle);
}

void GHalftoneBinding::setHalftoneValue(int n, long value)
{
    if (!available_)
        return;
    std::int16_t low = 0;
    std::int16_t high = 0;
    valueRange(n, low, high);
    // Clamping is done as long, before narrowing, so a large input cannot wrap. With a range of
    // 150 to 6000, an input of 99999 is stored as 6000.
    const long clamped = std::clamp<long>(value, low, high);
    session().settingsAccessor().setValue(n == 0 ? SettingKey::screenFrequency : SettingKey::screenAngle,
                                          static_cast<std::int16_t>(clamped));
}

void GHalftoneBinding::valueRange(int n, std::int16_t& low, std::int16_t& high) const
{
    const std::uint32_t range = n == 0 ? SettingKey::screenFrequencyRange : SettingKey::screenAngleRange;
    const GSettingsAccessor caps = session().capabilitiesAccessor();
    // These defaults stand wherever the range calls below supply no bound.
    low = 0;
    high = 0x7FFF;
    caps.getRangeMin(range, low);
    caps.getRangeMax(range, high);
    // std::clamp in the callers needs low to be no greater than high, so bounds given in reverse
    // are exchanged.
    if (high < low)
        std::swap(high, low);
    // A larger value would be shown without its first digit and stored so.
    high = std::min(high, largestShown);
    // Keeps the order after high was cut. A range of 12000 to 20000 has its upper bound cut to
    // 9999, and low must follow, giving 9999 to 9999.
    low = std::min(low, high);
}

// The range's own value, which store writes when the printer's setting is chosen. It is 0 if the
// capabilities supply none, and setHalftoneValue still clamps it.
std::int16_t GHalftoneBinding::rangeValue(int n) const
{
    std::int16_t v = 0;
    session().capabilitiesAccessor().getRangeValue(
        n == 0 ? SettingKey::screenFrequencyRange : SettingKey::screenAngleRange, v);
    return v;
}

// With no step in the capabilities this is 0, and the arrows then leave the number unchanged,
// apart from clamping.
std::int16_t GHalftoneBinding::rangeStep(int n) const
{
    std::int16_t v = 0;
    session().capabilitiesAccessor().getRangeStep(
        n == 0 ? SettingKey::screenFrequencyRange : SettingKey::screenAngleRange, v);
    return v;
}

// ---- GHalftoneControl -----------------------------------------------------------------------

RWCString GHalftoneControl::format(std::int16_t tenths)
{
    // Zero and negative values get a fixed text without the padding used below.
    if (tenths <= 0)
        return RWCString("0.0");
    const int v = std::min(tenths, GHalftoneBinding::largestShown);
    const std::array<int, 3> digits{(v / 1000) % 10, (v / 100) % 10, (v / 10) % 10};
    std::string text;
    bool leading = true;
    for (const int d : digits) {
        // Leading zeros become spaces so that the point keeps its column. 605 gives one space and
        // 60.5; 5 gives three spaces and .5, which parse reads back as 5.
        if (d != 0)
            leading = false;
        text += leading ? ' ' : static_cast<char>('0' + d);
    }
    text += '.';
    text += static_cast<char>('0' + v % 10);
    return RWCString(text.c_str());
}

// Takes digits with at most one place after the point. Blanks are dropped first, so padded text
// from format is accepted. Empty text, signs and letters give no value.
std::optional<long> GHalftoneControl::parse(const RWCString& text)
{
    std::string kept;
    // Characters after the ninth are not looked at.
    const std::size_t n = std::min<std::size_t>(text.length(), 9);
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text.data()[i];
        if (c != ' ' && c != '\t')
            kept += c;
    }
    if (kept.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        if (c >= '0' && c <= '9')
            continue;
        // A point may stand only last or next to last: 60.5 and 60. pass, 60.55 is refused.
        if (c != '.' || i + 2 < kept.size())
            return std::nullopt;
    }
    // Keeps five characters, enough for 999.9. Longer digit runs are cut, so 123456 is read as
    // 12345 and gives 123450 tenths, which setHalftoneValue then clamps.
    const std::string head = kept.substr(0, 5);
    // Decimal fractions are not exact in binary, so the product can fall just below a whole
    // number. Narrowing to float rounds it back before the cast to long, which would otherwise
    // drop a tenth.
    const float value = static_cast<float>(std::strtod(head.c_str(), nullptr) * 10.0);
    return static_cast<long>(value);
}

std::optional<long> GHalftoneControl::editValue(int n)
{
    // Zeroed, so if the item cannot be read the text is empty and parse gives no value. Longer
    // text is cut to 15 characters and the terminator.
    std::array<char16_t, 16> buffer{};
    GetDlgItemTextW(window(), controlId(n == 0 ? 3 : 6), buffer.data(), static_cast<INT>(buffer.size()));
    const RWCString text = RWWString(buffer.data()).toMultiByte();
    return parse(text);
}

void GHalftoneControl::load(bool force)
{
    GHalftoneBinding& b = halftoneBinding();
    if (!force && !b.isChanged())
        return;
    // Without halftone support the nine items are hidden and no value is read.
    if (!b.available()) {
        for (int n = 0; n <= 8; ++n)
            showItem(n, false);
        return;
    }
    // Mode 1 means the printer's own screen, which is radio 0: the numbering of mode and radio is
    // reversed. The value items are then disabled.
    const bool printerOwn = b.mode() == 1;
    CheckRadioButton(window(), controlId(0), controlId(1), controlId(printerOwn ? 0 : 1));
    for (int n = 2; n <= 7; ++n)
        enableItem(n, !printerOwn);
    for (int k = 0; k < 2; ++k) {
        // A stored value outside the range (outside data) is shown as the
        // edit would store it.
        std::int16_t low = 0;
        std::int16_t high = 0;
        b.valueRange(k, low, high);
        const std::int16_t value = std::clamp(b.halftoneValue(k), low, high);
        const std::optional<long> shown = editValue(k);
        // The edit is rewritten only if its number differs or cannot be read. A typed 60 already
        // means 600 tenths, so it stays as typed and is not replaced by 60.0.
        if (!shown || *shown != value) {
            const RWCString text = format(value);
            SetDlgItemTextW(window(), controlId(k == 0 ? 3 : 6), RWWString(text.data(), RWWString::multiByte).data());
        }
    }
}

// Writes the mode first, then the numbers in the edits. For the printer's own setting, the values
// of the range replace what was typed.
void GHalftoneControl::store()
{
    GHalftoneBinding& b = halftoneBinding();
    if (IsDlgButtonChecked(window(), controlId(0)) == BST_CHECKED) {
        b.setMode(1);
        b.setHalftoneValue(0, b.rangeValue(0));
        b.setHalftoneValue(1, b.rangeValue(1));
        // Puts the new values into the edits before the loop below reads them. Without this the
        // old typed numbers would overwrite the values just set.
        load(true);
    } else {
        b.setMode(0);
    }
    // Text that parse refuses leaves the stored value as it is.
    for (int k = 0; k < 2; ++k)
        if (const std::optional<long> typed = editValue(k))
            b.setHalftoneValue(k, *typed);
}

void GHalftoneControl::step(int n, int delta)
{
    store();
    GHalftoneBinding& b = halftoneBinding();
    // Held as long so that the sum cannot overflow 16 bits; setHalftoneValue clamps it. Only the
    // sign of delta is used, so one notification moves the number by one step.
    const long size = b.rangeStep(n);
    // The arrows run against the number: a negative delta raises it.
    b.setHalftoneValue(n, static_cast<long>(b.halftoneValue(n)) + (delta < 0 ? size : -size));
}

int GHalftoneControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header == nullptr || header->code != UDN_DELTAPOS)
            return 0;
        // NMHDR is the first member of NMUPDOWN, but the wider cast is valid only once the code is
        // known to be UDN_DELTAPOS.
        const int delta = reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
        if (header->idFrom == controlId(4)) {
            step(0, delta);
            return 1;
        }
        if (header->idFrom == controlId(7)) {
            step(1, delta);
            return 1;
        }
        return 0;
    }
    if (message == WM_COMMAND) {
        const std::uint16_t id = LOWORD(wParam);
        const std::uint16_t code = HIWORD(wParam);
        // Code 0 is the click of a radio button. The edits commit on losing focus, not on each
        // keystroke, so a half-typed number is not clamped.
        if ((id == controlId(0) || id == controlId(1) || id == controlId(3) || id == controlId(6)) &&
            (code == 0 || code == EN_KILLFOCUS)) {
            store();
            // Shows what was really stored: a number outside the range appears clamped, and
            // refused text gives way to the stored value.
            load(true);
            return 1;
        }
        return 0;
    }
    if (message == WM_VSCROLL) {
        // Selecting from 0 to 0 removes the highlight from both edits and puts the caret at the
        // start.
        SendDlgItemMessageW(window(), controlId(3), EM_SETSEL, 0, 0);
        SendDlgItemMessageW(window(), controlId(6), EM_SETSEL, 0, 0);
    }
    return 0;
}
