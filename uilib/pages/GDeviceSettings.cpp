/*
 * Binds the accessory and option controls of the device pages to the settings behind them.
 * Controls read and write through a binding, and bindings reach settings, capabilities, defaults
 * and UI state through the session's accessors; the device lists are built by walking the
 * paper-handling devices in the capabilities. A load does nothing unless it is forced or a watched
 * key has changed, while a store or a list selection writes at once. Several writes also reset or
 * mirror related keys, and those that affect the device description finish with
 * settingsToConfiguration, which therefore has to follow the writes it should carry.
 */
#include "GDeviceSettings.h"

#include "GFontInstallerStore.h"
#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GAttributeComposite.h"
#include "GDisplayStringResolver.h"
#include "GDriverInstance.h"
#include "GInterfaceSession.h"
#include "GMassStorage.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/user.h"

#include <algorithm>
#include <memory>

namespace {

// Hands back `absent` when getValue reports failure, whatever it left in the local, so callers
// choose what a missing key means, such as 414 for key 336.
std::int16_t readValue(GSettingsAccessor accessor, std::uint32_t key, std::int16_t absent = 0)
{
    std::int16_t value = absent;
    return accessor.getValue(key, value) ? value : absent;
}

// The result of getString is dropped, so a caller cannot tell a failed read from the text it gets
// back.
RWCString readString(GSettingsSession& session, std::uint32_t key)
{
    RWCString text;
    session.settingsAccessor().getString(key, text);
    return text;
}

// One row of the fallback tables: the exact device name and the string resource that describes it.
struct NameText {
    const char* name;
    std::uint16_t id;
};

// The match is exact and the first row wins; 0 means no row, which deviceText takes as "no
// resource text" and moves on to the plain name.
std::uint16_t textIdOf(const RWCString& name, const NameText* table, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (name == RWCString(table[i].name))
            return table[i].id;
    return 0;
}

/// Calls `visit` for every paper-handling device of the capabilities.
template <typename Visit> void forEachDevice(GSettingsSession& session, Visit visit)
{
    // Without capabilities, without the device key, or when the key holds no composite, nothing is
    // visited and callers simply see an empty set of devices.
    GObject* capabilities = session.capabilities();
    GObject* devices =
        capabilities != nullptr ? capabilities->findByKey(SettingKey::paperHandlingDevices) : nullptr;
    if (devices == nullptr || devices->isComposite() == nullptr)
        return;
    // The iterator is owned here and must be advanced before key() is read; the cast passes over
    // members that are not paper-handling devices.
    std::unique_ptr<GObjectIterator> it(devices->newIterator());
    while (it && (*it)())
        if (auto* d = dynamic_cast<GPaperHandlingDevice*>(it->key()))
            visit(*d);
}

GPaperHandlingDevice* findDevice(GSettingsSession& session, const RWCString& name)
{
    // The visitor cannot stop the walk, so the null test is what makes the first device of that
    // name win. The pointer refers into the capabilities tree and is not the caller's to delete.
    GPaperHandlingDevice* found = nullptr;
    forEachDevice(session, [&](GPaperHandlingDevice& d) {
        if (found == nullptr && d.name() == name)
            found = &d;
    });
    return found;
}

/// The device's resolved display string; else its name, or the text of its id.
RWWString deviceText(const GPaperHandlingDevice* device, const RWCString& name, std::uint16_t textId)
{
    RWWString text;
    if (device != nullptr) {
        GDisplayStringResolver resolver(GResourceModule::instance(), device->displayString());
        resolver.resolve(text);
    }
    // The sources are tried in order: the device's own display string, then the resource, then the
    // name itself. A device missing from the text tables thus still shows up under its name.
    if (!text.isNull())
        return text;
    if (textId != 0 && loadResourceString(textId, text) > 0)
        return text;
    return RWWString(name.data(), RWWString::multiByte);
}

} // namespace

// ---- Check-box family -----------------------------------------------------------------------

bool GValueCheckBox::isChecked(int n)
{
    // An indeterminate box counts as not checked here, which is why the duplex unit box tests the
    // button state itself.
    return IsDlgButtonChecked(window(), controlId(n)) == BST_CHECKED;
}

void GValueCheckBox::check(int n, bool on)
{
    CheckDlgButton(window(), controlId(n), on ? BST_CHECKED : BST_UNCHECKED);
}

void GValueCheckBox::load(bool force)
{
    if (!force && !valueBinding().isChanged())
        return;
    // Only 1 shows as checked. A stored 2, as the 297 box writes for "off", therefore loads as a
    // clear box.
    check(0, valueBinding().value() == 1);
}

void GValueCheckBox::store()
{
    valueBinding().setValue(isChecked() ? 1 : 0);
}

void GDuplexUnitCheckBox::store()
{
    valueBinding().setValue(IsDlgButtonChecked(window(), controlId(0)) != BST_UNCHECKED ? 1 : 0);
}

void GValueCheckBox::updateState()
{
    setState(valueBinding().state());
}

std::int16_t GAccessoryFlagBinding::state()
{
    // The box installs the envelope feeder (the input device the device
    // configuration names by it); a printer that takes none shows no box.
    return findDevice(session(), RWCString(envelopeFeederName)) != nullptr ? GValueBinding::state()
                                                                           : std::int16_t{2};
}

bool GConfigurationValueBinding::setValue(std::int16_t value)
{
    // The value goes in first so that the configuration is refreshed from the new setting. The
    // refresh runs even when the write reports false, and the caller gets the result of the write.
    const bool written = GValueBinding::setValue(value);
    session().settingsToConfiguration();
    return written;
}

std::int16_t GValue310Binding::state()
{
    GSettingsAccessor settings = session().settingsAccessor();
    std::int16_t v925 = 0;
    // Asking for the state can write settings: with 925 at 32 this returns 0 and changes nothing,
    // but at 31, or when 925 cannot be read, both 310 and 292 are set to 0 and the state is 1.
    if (settings.getValue(925, v925) && v925 >= 32)
        return 0;
    settings.setValue(310, 0);
    settings.setValue(292, 0);
    return 1;
}

void GValue310CheckBox::store()
{
    const std::int16_t on = isChecked() ? 1 : 0;
    valueBinding().setValue(on);
    // 292 mirrors the box. The write goes straight to the accessor, so GValue292Binding::setValue
    // does not run and 451 is not touched from here.
    binding()->session().settingsAccessor().setValue(292, on);
}

bool GValue451Binding::isChanged()
{
    // 310 counts as well because the check box derives both its enabling and its mark from it.
    return GValueBinding::isChanged() || session().settingsAccessor().isChanged(310);
}

void GValue451CheckBox::load(bool force)
{
    if (!force && !valueBinding().isChanged())
        return;
    // While 310 is not 1 the box is disabled and shown clear, but the stored 451 is left as it is,
    // so its mark returns on a load after 310 is 1 again.
    const bool usable = binding()->settingValue(310) == 1;
    enableItem(0, usable);
    check(0, usable && valueBinding().value() == 1);
}

std::int16_t GExclusiveOptionBinding::state()
{
    if (session().settingsAccessor().findValueAttribute(key()) == nullptr)
        return 2;
    // The key exists, so the UI state decides; when that state is absent the result is 0.
    return readValue(session().uiStateAccessor(), 0x4000004c);
}

void GValue297CheckBox::store()
{
    valueBinding().setValue(isChecked() ? 1 : 2);
}

void GValue274CheckBoxPair::load(bool force)
{
    if (!force && !valueBinding().isChanged())
        return;
    // Any value other than 8 marks the first box, so one of the two is marked after each load that
    // goes through.
    const bool second = valueBinding().value() == 8;
    check(0, !second);
    check(1, second);
}

void GValue274CheckBoxPair::store()
{
    // Only the second box is read: a value other than 7 or 8 loads as the first box and is stored
    // as 7.
    valueBinding().setValue(isChecked(1) ? 8 : 7);
}

// ---- GOutputDeviceBinding -------------------------------------------------------------------

std::uint16_t GOutputDeviceBinding::deviceTextId(const RWCString& name)
{
    // Used only when a device has no display string of its own. The empty name stands for "no
    // device" and shares its text with mode 0.
    static constexpr NameText table[] = {{"", 11150},
                                         {"R6217", 11151},
                                         {"R6218", 11149},
                                         {"R6211", 11148},
                                         {"R6213", 11152},
                                         {"R6215", 11153},
                                         {"TRV-60", 11183},
                                         {"GRANDBIN OUTPUT UNIT", 11185},
                                         {"TALLMERE 500", 11186},
                                         {"TALLMERE 700", 11187}};
    return textIdOf(name, table, std::size(table));
}

// Ids without a case, 1 among them, give 0, and fillModes then leaves that mode out of the list.
std::uint16_t GOutputDeviceBinding::modeTextId(std::uint16_t id)
{
    switch (id) {
    case 0:
        return 11150;
    case 2:
        return 11155;
    case 3:
        return 11159;
    case 4:
        return 11158;
    case 5:
        return 11157;
    default:
        return 0;
    }
}

void GOutputDeviceBinding::listDevices(std::vector<GDeviceEntry>& entries)
{
    entries.clear();
    // The entry with the empty name comes first, so "none" can be chosen even when no optional
    // output device exists.
    entries.push_back({deviceText(nullptr, RWCString(), 11150), RWCString()});
    forEachDevice(session(), [&](GPaperHandlingDevice& d) {
        if (d.isOptional() != 0 && d.type() == GPaperHandlingDevice::outputDevice)
            entries.push_back({deviceText(&d, d.name(), deviceTextId(d.name())), d.name()});
    });
}

RWCString GOutputDeviceBinding::device()
{
    return readString(session(), SettingKey::outputAccessory);
}

std::int16_t GOutputDeviceBinding::mode()
{
    return settingValue(SettingKey::deviceMode);
}

std::vector<std::uint16_t> GOutputDeviceBinding::modes()
{
    std::vector<std::uint16_t> ids;
    if (const GPaperHandlingDevice* d = findDevice(session(), device()))
        d->ids(ids);
    // Callers can rely on at least one id: no device, or a device that lists no modes, gives {0}.
    // updateState uses this when it takes fewer than two modes as nothing to choose.
    if (ids.empty())
        ids.push_back(0);
    return ids;
}

// Selects the device and resets its mode, even when the name stays the same. A real change, such
// as from none to "R6211", also resets the values that depended on the old device.
void GOutputDeviceBinding::setDevice(const RWCString& name)
{
    GSettingsAccessor settings = session().settingsAccessor();
    // Read before the write below, since the comparison further down needs the old name.
    const RWCString previous = device();
    // Choosing none needs no keys, because an absent accessory already reads as none.
    if (!name.isNull())
        addDeviceKeys();
    settings.setString(SettingKey::outputAccessory, name);
    const GPaperHandlingDevice* d = findDevice(session(), name);
    // The mode cannot carry over from another device, so it restarts at the one the new device has
    // selected, or at 0 without a device.
    settings.setValue(SettingKey::deviceMode,
                      d != nullptr ? static_cast<std::int16_t>(d->selectedId()) : std::int16_t{0});
    // Selecting the same device again, as init does, must not discard the bin state or the entries
    // of child 314.
    if (!(name == previous)) {
        settings.setValue(248, 1);
        settings.setValue(278, 0);
        session().uiStateAccessor().setValue(SettingKey::binState, 0);
        GAttribute* names = session().settingsChild314();
        if (auto* list = dynamic_cast<GAttributeComposite*>(names); list != nullptr && list->entries() > 0) {
            // The change is recorded while the list still has its entries; clearing comes after.
            settings.recordChange(list);
            list->clear();
        }
    }
    // Runs last so that the name, the mode and the resets go into the configuration together, and
    // also when the name did not change.
    session().settingsToConfiguration();
}

void GOutputDeviceBinding::addDeviceKeys()
{
    // The settings of a printer shipped without an output device may name
    // none: absent reads as none, and the device group takes the keys so a
    // chosen device is kept rather than the choice dropped.
    GSettingsAccessor settings = session().settingsAccessor();
    GAttributeComposite* root = session().documentSettings();
    auto* group =
        root != nullptr
            ? dynamic_cast<GAttributeComposite*>(root->findByKey(SettingKey::deviceGroup))
            : nullptr;
    // Without a device group there is nowhere to put the keys, so nothing is added.
    if (group == nullptr)
        return;
    // Each key is looked up on its own and added only when missing, so a value already in the
    // settings is neither replaced nor doubled.
    if (settings.findStringAttribute(SettingKey::outputAccessory) == nullptr)
        group->append(new GStringAttribute(RWCString(), SettingKey::outputAccessory));
    if (settings.findValueAttribute(SettingKey::deviceMode) == nullptr)
        group->append(new GValueAttribute(0, SettingKey::deviceMode));
}

void GOutputDeviceBinding::setMode(std::uint16_t id)
{
    const GPaperHandlingDevice* d = findDevice(session(), device());
    // A mode is accepted only when the current device offers it; with no device, or a foreign id,
    // nothing is written.
    if (d == nullptr || d->contains(id) == 0)
        return;
    GSettingsAccessor settings = session().settingsAccessor();
    // Compared before the mode is written, as mode() reads the stored setting. Choosing the
    // current mode again keeps the bin state.
    if (static_cast<std::int16_t>(id) != mode()) {
        settings.setValue(248, 1);
        session().uiStateAccessor().setValue(SettingKey::binState, 0);
    }
    settings.setValue(SettingKey::deviceMode, static_cast<std::int16_t>(id));
    session().settingsToConfiguration();
}

// ---- GOutputDeviceControl -------------------------------------------------------------------

GOutputDeviceControl::GOutputDeviceControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GOutputDeviceBinding(session), table)
{
}

// The combo boxes are attached before they are filled. Passing the current device back through
// setDevice sets the mode to the one the device has selected, so the lists start from a matching
// pair.
void GOutputDeviceControl::init()
{
    devices_.attach(window(), controlId(0));
    modeList_.attach(window(), controlId(2));
    deviceBinding().setDevice(deviceBinding().device());
    fillDevices();
    fillModes();
}

void GOutputDeviceControl::fillDevices()
{
    deviceBinding().listDevices(entries_);
    devices_.resetContent();
    // The item data is the index into entries_, not the position in the list, so store and
    // selectDevice do not depend on how the box orders its items.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        devices_.addItem(entries_[i].text, static_cast<std::intptr_t>(i));
}

void GOutputDeviceControl::fillModes()
{
    modeList_.resetContent();
    // Here the item data is the mode id itself. A mode without a text id, or whose text does not
    // load, is not offered.
    for (std::uint16_t id : deviceBinding().modes()) {
        RWWString text;
        if (const std::uint16_t textId = GOutputDeviceBinding::modeTextId(id))
            if (loadResourceString(textId, text) > 0)
                modeList_.addItem(text, id);
    }
}

// Finds the entry by name; when the stored name is not among the entries, the selection stays as
// it was.
void GOutputDeviceControl::selectDevice()
{
    const RWCString current = deviceBinding().device();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == current) {
            devices_.selectByData(static_cast<std::int32_t>(i));
            return;
        }
}

void GOutputDeviceControl::load(bool force)
{
    GSettingsAccessor settings = binding()->session().settingsAccessor();
    if (!force && !settings.isChanged(SettingKey::outputAccessory) &&
        !settings.isChanged(SettingKey::deviceMode))
        return;
    selectDevice();
    // The modes depend on the device, so the list is rebuilt before the current mode is selected
    // in it.
    fillModes();
    modeList_.selectByData(deviceBinding().mode());
    const std::vector<std::uint16_t> ids = deviceBinding().modes();
    const bool hasMailbox = std::find(ids.begin(), ids.end(), std::uint16_t{2}) != ids.end();
    // Items 1 and 2 need a device that offers mode 2, and 313 must not be 2. A device with modes
    // {0, 3} leaves both disabled although the list has content.
    const bool usable = binding()->settingValue(313) != 2 && hasMailbox;
    enableItem(1, usable);
    enableItem(2, usable);
}

// Stores the device only; a mode is stored by onMessage when it is picked. No selection, or an
// index outside entries_, is stored as the empty name, which means none.
void GOutputDeviceControl::store()
{
    const std::intptr_t index = devices_.selectedData();
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < entries_.size();
    deviceBinding().setDevice(valid ? entries_[static_cast<std::size_t>(index)].name : RWCString());
}

void GOutputDeviceControl::updateState()
{
    setState(deviceBinding().state());
    // Follows setState so that the mode list ends up disabled when there is no real choice,
    // whatever the general state asked for.
    if (deviceBinding().modes().size() < 2)
        enableItem(2, false);
}

int GOutputDeviceControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        const std::uint16_t id = LOWORD(wParam);
        if (id == controlId(0) || id == controlId(2)) {
            // Other notifications of the two combo boxes end here with 0 and do not reach the base
            // class; only a changed selection is acted on.
            if (HIWORD(wParam) != CBN_SELCHANGE)
                return 0;
            if (id == controlId(0)) {
                store();
            } else {
                const std::intptr_t mode = modeList_.selectedData();
                // With nothing selected, mode 2 is tried; setMode ignores it when the current
                // device does not offer it.
                deviceBinding().setMode(mode == -1 ? std::uint16_t{2} : static_cast<std::uint16_t>(mode));
            }
            return 1;
        }
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- Input accessory ------------------------------------------------------------------------

std::uint16_t GInputAccessoryBinding::accessoryTextId(const RWCString& name)
{
    // The envelope feeder "R6106" and "R6105" have no row because listAccessories leaves them out.
    static constexpr NameText table[] = {{"", 11150},
                                         {"R6103", 11160},
                                         {"R6102", 11161},
                                         {"KELDRAN 3-BIN", 11179},
                                         {"KELDRAN 4-BIN", 11180},
                                         {"KELDRAN 6-BIN", 11181},
                                         {"KELDRAN 7-BIN", 11182}};
    return textIdOf(name, table, std::size(table));
}

void GInputAccessoryBinding::listAccessories(std::vector<GDeviceEntry>& entries)
{
    entries.clear();
    entries.push_back({deviceText(nullptr, RWCString(), 11150), RWCString()});
    forEachDevice(session(), [&](GPaperHandlingDevice& d) {
        // Only optional input devices can be chosen here; fixed ones are part of the printer and
        // get no entry.
        if (d.isOptional() == 0 || d.type() != GPaperHandlingDevice::inputDevice)
            return;
        // These two are kept out of the list; "R6106" is the envelope feeder, which has its own
        // check box on 275.
        if (d.name() == RWCString("R6105") || d.name() == RWCString("R6106"))
            return;
        entries.push_back({deviceText(&d, d.name(), accessoryTextId(d.name())), d.name()});
    });
}

RWCString GInputAccessoryBinding::accessory()
{
    return readString(session(), SettingKey::inputAccessory);
}

bool GInputAccessoryBinding::isChanged()
{
    return session().settingsAccessor().isChanged(SettingKey::inputAccessory);
}

void GInputAccessoryBinding::setAccessory(const RWCString& name)
{
    GSettingsAccessor settings = session().settingsAccessor();
    const RWCString previous = accessory();
    settings.setString(SettingKey::inputAccessory, name);
    // 264, 258 and 263 are reset, and the configuration refreshed, only when the name really
    // changes, so storing the same accessory again keeps them. This differs from the output
    // device, which refreshes each time.
    if (!(name == previous)) {
        settings.setValue(264, 0);
        settings.setValue(258, 19);
        settings.setValue(263, 19);
        session().settingsToConfiguration();
    }
}

GInputAccessoryControl::GInputAccessoryControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GInputAccessoryBinding(session), table)
{
}

void GInputAccessoryControl::init()
{
    list_.attach(window(), controlId(0));
    accessoryBinding().listAccessories(entries_);
    list_.resetContent();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        list_.addItem(entries_[i].text, static_cast<std::intptr_t>(i));
}

// Selects the entry whose name is stored; a name that listAccessories did not offer leaves the
// selection alone.
void GInputAccessoryControl::load(bool force)
{
    if (!force && !accessoryBinding().isChanged())
        return;
    const RWCString current = accessoryBinding().accessory();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == current) {
            list_.selectByData(static_cast<std::int32_t>(i));
            return;
        }
}

void GInputAccessoryControl::store()
{
    const std::intptr_t index = list_.selectedData();
    // No selection is stored as the empty name, the same as picking the first entry.
    const bool valid = index >= 0 && static_cast<std::size_t>(index) < entries_.size();
    accessoryBinding().setAccessory(valid ? entries_[static_cast<std::size_t>(index)].name : RWCString());
}

void GInputAccessoryControl::updateState()
{
    setState(accessoryBinding().state());
}

int GInputAccessoryControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == controlId(0)) {
        if (HIWORD(wParam) != CBN_SELCHANGE)
            return 0;
        // The choice is stored as soon as it is made, not when the page is left.
        store();
        return 1;
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- Mass storage ---------------------------------------------------------------------------

bool GMassStorageBinding::setValue(std::int16_t value)
{
    // The devices are switched while the old value is still stored, as the comparison needs it. An
    // unchanged value or a session without a host skips the switching, but the setting itself is
    // written either way.
    if (value != this->value())
        if (GDriverInstance* printer = session().host()) {
            if (value != 0) {
                setHasMassStorageFonts(1, printer);
                // An image the user removed keeps its path but stays off.
                const std::uint32_t removed =
                    installerStore_ != nullptr ? installerStore_->removedLocations() : 0u;
                for (std::int32_t device = 6; device <= 9; ++device)
                    if (!massStorageFontPath(printer, device).isNull() && (removed >> device & 1u) == 0)
                        enableMassStorageDevice(printer, device, 1);
            } else {
                // Switching off covers all four locations without looking at paths or removals.
                for (std::int32_t device = 6; device <= 9; ++device)
                    enableMassStorageDevice(printer, device, 0);
            }
        }
    return GValueBinding::setValue(value);
}

bool GMassStorageBinding::capability237()
{
    return readValue(session().capabilitiesAccessor(), 237) == 1;
}

std::int16_t GMassStorageBinding::capability568()
{
    return readValue(session().capabilitiesAccessor(), 568);
}

bool GMassStorageBinding::hasMassStorageFonts()
{
    GDriverInstance* printer = session().host();
    // The leading :: is needed because the member of the same name hides the free function.
    return printer != nullptr && ::hasMassStorageFonts(printer) != 0;
}

// ---- GValue239Binding -----------------------------------------------------------------------

bool GValue239Binding::setValue(std::int16_t a)
{
    GSettingsAccessor settings = session().settingsAccessor();
    // A printer that names its memory with and without job storage (336,
    // 337) gets it; without them the installed memory is the user's own
    // setting, never a fixed 4.14 or 11.57 MB that holding jobs implies.
    std::int16_t v336 = 0, v337 = 0;
    // Both keys must be readable before 307 is touched. With 336 = 400 and 337 = 1100, setting 0
    // writes 400 into 307 and any other value writes 1100.
    if (settings.getValue(336, v336) && settings.getValue(337, v337))
        settings.setValue(307, a == 0 ? v336 : v337);
    std::int16_t v855 = 0;
    // Only with 855 at 1 do 310 and 292 follow the option, reduced to 0 or 1, while 239 receives
    // the value as passed. These direct writes leave 451 alone.
    if (settings.getValue(855, v855) && v855 == 1) {
        settings.setValue(310, a == 0 ? 0 : 1);
        settings.setValue(292, a == 0 ? 0 : 1);
    }
    return GValueBinding::setValue(a);
}

bool GValue239Binding::isChanged()
{
    const GSettingsAccessor settings = session().settingsAccessor();
    // 441 and 925 are watched too, so a change to either makes the control load again even when
    // 239 itself stayed the same.
    return settings.isChanged(239) || settings.isChanged(441) || settings.isChanged(925);
}

std::int16_t GValue239Binding::defaults441()
{
    // Taken from the defaults, not the current settings, so edits on the page do not change
    // whether 520 may be used.
    return readValue(session().defaultsAccessor(), 441);
}

std::int16_t GValue239Binding::defaults519()
{
    return readValue(session().defaultsAccessor(), 519);
}

std::int16_t GValue239Binding::dependentValue()
{
    return defaults441() == 1 ? settingValue(520) : std::int16_t{0};
}

void GValue239Binding::setDependentValue(std::int16_t value)
{
    if (defaults441() == 1)
        session().settingsAccessor().setValue(520, value);
}

std::int16_t GValue239Binding::value925()
{
    return settingValue(925);
}

bool GValue239Binding::value928()
{
    std::int16_t v = 0;
    // A missing 928 counts as true; only a 928 that is present and 0 gives false.
    return !session().settingsAccessor().getValue(928, v) || v != 0;
}

bool GValue307RangeBinding::isChanged()
{
    // 239 is included because switching it can write 307.
    return GRangeBinding::isChanged() || session().settingsAccessor().isChanged(239);
}

std::int16_t GValue307RangeBinding::defaultValue()
{
    return readValue(session().settingsAccessor(), 336, 414);
}

// ---- Small bindings -------------------------------------------------------------------------

std::uint16_t GPrinterQueryBinding::query()
{
    // SetCursor returns the cursor it replaces, which is put back once the printer has answered.
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    const std::uint16_t answer = session().updateFromPrinter();
    SetCursor(previous);
    return answer;
}

std::int16_t GPrinterQueryBinding::value313()
{
    return settingValue(313);
}

bool GValue292Binding::setValue(std::int16_t value)
{
    // 451 follows 292 and becomes 1 only for exactly 1; any other value clears it.
    session().settingsAccessor().setValue(451, value == 1 ? 1 : 0);
    return GValueBinding::setValue(value);
}

std::int16_t GInputAccessoryCodeBinding::value()
{
    // The code is derived from the accessory name rather than read from key 315, so an accessory
    // such as "KELDRAN 3-BIN" yields 0.
    const RWCString name = readString(session(), SettingKey::inputAccessory);
    if (name == RWCString("R6103"))
        return 4;
    if (name == RWCString("R6102"))
        return 2;
    return 0;
}

bool GInputAccessoryCodeBinding::setValue(std::int16_t code)
{
    GSettingsAccessor settings = session().settingsAccessor();
    if (code == 2 || code == 4) {
        settings.setString(SettingKey::inputAccessory, RWCString(code == 4 ? "R6103" : "R6102"));
        // Only the codes 2 and 4 are noted in the UI state, and the result is that of this write.
        // Any other code empties the accessory name and leaves the noted code as it was.
        return session().uiStateAccessor().setValue(SettingKey::deviceCodeState, code);
    }
    return settings.setString(SettingKey::inputAccessory, RWCString());
}

void GInputAccessoryCodeControl::init()
{
    binding()->session().uiStateAccessor().setValue(SettingKey::deviceCodeState, 4);
}

void GInputAccessoryCodeControl::store()
{
    // Storing always passes 0, which empties the input accessory name whatever it was before.
    static_cast<GInputAccessoryCodeBinding*>(binding())->setValue(0);
}

int GSubDialogButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED || !subDialog_)
        return 0;
    // A click counts as handled only when the dialog returns 1. Any other result, any other
    // message and a button without a sub-dialog all give 0.
    return subDialog_->run(window(), 1) == 1 ? 1 : 0;
}
