/*
 * Lists the bins of the installed output devices in a combo box, stores the chosen one, and offers
 * a second box whose choice is kept as a printer command text. Load rebuilds both lists from
 * capabilities and settings before it selects the stored values, and a user's change goes straight
 * back through the binding. Much of this depends on the accessory name, which is read from the
 * settings when needed and not kept. The two option buttons turn the same name into a code to set
 * their state, and run a sub-dialog on a click.
 */
#include "GOutputBin.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"
#include "GResourceModule.h"

#include "GBin.h"
#include "GDisplayStringResolver.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GStringAttribute.h"

#include "winshim/user.h"

#include <memory>

namespace {

RWCString readString(GSettingsSession& session, std::uint32_t key)
{
    RWCString text;
    session.settingsAccessor().getString(key, text);
    return text;
}

std::int16_t readValue(GSettingsSession& session, std::uint32_t key)
{
    // The caller sees 0 if getValue writes nothing.
    std::int16_t value = 0;
    session.settingsAccessor().getValue(key, value);
    return value;
}

/// The string attributes of a composite, first to last.
std::vector<RWCString> stringChildren(GAttribute* list)
{
    std::vector<RWCString> out;
    if (list == nullptr || list->isComposite() == nullptr)
        return out;
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    // Calling the iterator moves it on and ends the loop when it runs out. Entries that are not
    // string attributes are passed over, so the result can be shorter than the composite.
    while (it && (*it)())
        if (const auto* entry = dynamic_cast<const GStringAttribute*>(it->key()))
            out.push_back(entry->value());
    return out;
}

struct AccessoryCode {
    const char* name;
    std::int16_t code;
};

std::int16_t codeOf(const RWCString& name, const AccessoryCode* table, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (name == RWCString(table[i].name))
            return table[i].code;
    // The tables number from 1 up, so 0 is free to mean that the name is not listed.
    return 0;
}

} // namespace

bool isStackingAccessory(const RWCString& name)
{
    return name == RWCString("TALLMERE 500") || name == RWCString("TALLMERE 700") ||
           name == RWCString("GRANDBIN OUTPUT UNIT");
}

// ---- GOutputBinBinding ----------------------------------------------------------------------

bool GOutputBinBinding::isChanged()
{
    // The accessory and the device mode count as well, because listBins uses them to work out
    // values and texts; a change in either makes the list stale.
    const GSettingsAccessor settings = session().settingsAccessor();
    return settings.isChanged(SettingKey::outputBin) || settings.isChanged(SettingKey::outputAccessory) ||
           settings.isChanged(SettingKey::deviceMode);
}

RWCString GOutputBinBinding::accessory()
{
    return readString(session(), SettingKey::outputAccessory);
}

RWCString GOutputBinBinding::processing()
{
    return readString(session(), SettingKey::pjlText);
}

void GOutputBinBinding::setProcessing(const RWCString& text)
{
    session().settingsAccessor().setString(SettingKey::pjlText, text);
}

// Several ids can share a value: 2 and 3 both give 2, and 20 to 22 all give 4. Ids 5 to 19 move up
// by 3, so 5 becomes 8 and 19 becomes 22. Id 23 and ids outside 1 to 39 return false and leave
// `value` untouched.
bool GOutputBinBinding::binValue(std::int16_t binId, const RWCString& accessory, std::int16_t& value)
{
    if (binId == 1)
        value = 1;
    else if (binId == 2 || binId == 3)
        value = 2;
    else if (binId == 4)
        value = accessory == RWCString("TRV-60") ? 4 : 7;
    else if (binId >= 5 && binId <= 19)
        value = static_cast<std::int16_t>(binId + 3);
    else if (binId >= 20 && binId <= 22)
        value = 4;
    else if (binId >= 24 && binId <= 39)
        value = 3;
    else
        return false;
    return true;
}

std::uint16_t GOutputBinBinding::binTextId(std::int16_t value, std::int16_t mode, const RWCString& accessory,
                                           bool has20, bool has21, bool has22)
{
    switch (value) {
    case 1:
        return 11200;
    case 2:
        return mode == 1 ? 11190 : 11201;
    case 3:
        return 11202;
    case 4:
        if (accessory == RWCString("TRV-60"))
            return 11184;
        // Value 4 alone does not tell which of the bins 20 to 22 is meant, so the device's bins
        // decide: 21 goes before 22, and 22 before 20.
        if (has21)
            return 11162;
        if (has22)
            return 11163;
        if (has20)
            return 11164;
        return 0;
    case 7:
        return mode == 2 ? 11167 : 11190;
    default:
        // Value 8 gives 11168 and value 18 gives 11178.
        return value >= 8 && value <= 18 ? static_cast<std::uint16_t>(11160 + value) : 0;
    }
}

// Takes each device in two passes, first collecting its bins and then mapping and naming them.
// Both vectors grow in step, so an index means the same bin in each. Without a composite device
// list both come back empty.
void GOutputBinBinding::listBins(std::vector<std::int16_t>& values, std::vector<RWWString>& names)
{
    values.clear();
    names.clear();
    GObject* capabilities = session().capabilities();
    GObject* devices =
        capabilities != nullptr ? capabilities->findByKey(SettingKey::paperHandlingDevices) : nullptr;
    if (devices == nullptr || devices->isComposite() == nullptr)
        return;
    const RWCString named = accessory();
    const std::int16_t mode = readValue(session(), SettingKey::deviceMode);
    const std::vector<RWCString> userNames = stringChildren(session().settingsChild314());
    // Counts the entries placed ahead of the mailbox's user bins, across all devices. For a
    // mailbox with the ids 1, 5 and 24 in that order, value 8 is appended after 1, then value 3 is
    // inserted at index 1, which gives 1, 3, 8.
    std::size_t inserted = 0;
    std::unique_ptr<GObjectIterator> device(devices->newIterator());
    while (device && (*device)()) {
        const auto* d = dynamic_cast<const GPaperHandlingDevice*>(device->key());
        if (d == nullptr || d->type() != GPaperHandlingDevice::outputDevice || d->isInstalled() == 0)
            continue;
        GObject* variant = d->variant(d->selectedId());
        if (variant == nullptr || variant->isComposite() == nullptr)
            continue;
        const bool mailbox = d->selectedId() == 2;
        const bool useNames = mailbox && !userNames.empty();
        // Starts again for each device, so a second mailbox would begin with the first user name.
        std::size_t nextName = 0;
        std::vector<const GBin*> bins;
        bool has20 = false, has21 = false, has22 = false;
        std::unique_ptr<GObjectIterator> slot(variant->newIterator());
        while (slot && (*slot)())
            if (const auto* bin = dynamic_cast<const GBin*>(slot->key())) {
                // The flags must be complete before the first bin is named, because binTextId may
                // ask about a bin that comes later in the variant.
                bins.push_back(bin);
                has20 = has20 || bin->id() == 20;
                has21 = has21 || bin->id() == 21;
                has22 = has22 || bin->id() == 22;
            }
        for (const GBin* bin : bins) {
            std::int16_t v = 0;
            if (!binValue(bin->id(), named, v))
                continue;
            // Bin 2 of a device that is not optional drops out as soon as an accessory is named.
            if (bin->id() == 2 && d->isOptional() == 0 && !named.isNull())
                continue;
            const bool userBin = bin->id() >= 4 && bin->id() <= 19;
            RWWString name;
            // When the user's names run out the bin keeps its own name.
            if (useNames && userBin && nextName < userNames.size())
                name = RWWString(userNames[nextName++].data(), RWWString::multiByte);
            // A name is sought in a fixed order: the user's, the bin's own display string, then
            // the text for its value. An empty user name also lands here, and has used up its
            // turn.
            if (name.isNull()) {
                GDisplayStringResolver resolver(GResourceModule::instance(), bin->displayString());
                resolver.resolve(name);
            }
            if (name.isNull())
                if (const std::uint16_t id = binTextId(v, mode, named, has20, has21, has22))
                    loadResourceString(id, name);
            if (mailbox && userBin) {
                values.push_back(v);
                names.push_back(name);
            } else {
                values.insert(values.begin() + static_cast<std::ptrdiff_t>(inserted), v);
                names.insert(names.begin() + static_cast<std::ptrdiff_t>(inserted), name);
                ++inserted;
            }
        }
    }
}

// ---- GOutputBinControl ----------------------------------------------------------------------

GOutputBinControl::GOutputBinControl(GSettingsSession& session, const GControlTableEntry* table)
    : GOptionControl(new GOutputBinBinding(session), table)
{
}

// Both boxes are attached first because the fill methods work on them.
void GOutputBinControl::init()
{
    bins_.attach(window(), controlId(binItem));
    processingList_.attach(window(), controlId(processingItem));
    fillBins();
    fillProcessing();
}

bool GOutputBinControl::processingOffered()
{
    return isStackingAccessory(binBinding().accessory()) && binBinding().value() != 1;
}

void GOutputBinControl::fillBins()
{
    std::vector<std::int16_t> values;
    std::vector<RWWString> names;
    binBinding().listBins(values, names);
    // Each value travels as item data, so selecting and storing go by value and not by position in
    // the list.
    bins_.resetContent();
    for (std::size_t i = 0; i < values.size(); ++i)
        bins_.addItem(names[i], values[i]);
}

void GOutputBinControl::fillProcessing()
{
    // The position carries meaning: load and onMessage take index 0 as no command and index 1 as
    // the command, so a new entry must not go in front of these.
    processingList_.resetContent();
    RWWString text;
    loadResourceString(11150, text);
    processingList_.addItem(text, 0);
    if (processingOffered()) {
        RWWString second;
        loadResourceString(11203, second);
        processingList_.addItem(second, 1);
    }
}

void GOutputBinControl::load(bool force)
{
    if (!force && !binBinding().isChanged())
        return;
    fillBins();
    // A stored bin that is not in the new list is replaced by 1 in the settings too, so a load can
    // write.
    if (!bins_.selectByData(binBinding().value())) {
        // The list shows what 248 now holds.
        binBinding().setValue(1);
        bins_.selectByData(1);
    }
    // Follows the fallback above because processingOffered reads the bin value; after a fall back
    // to 1 just the first entry remains.
    fillProcessing();
    const bool on = isStackingAccessory(binBinding().accessory()) &&
                    binBinding().processing() == RWCString(outputBinProcessingCommand);
    processingList_.select(on ? 1 : 0);
}

void GOutputBinControl::store()
{
    // The processing text is not written here but in onMessage. A result of -1 stores 1, the same
    // fallback as in load.
    const std::intptr_t data = bins_.selectedData();
    binBinding().setValue(data == -1 ? std::int16_t{1} : static_cast<std::int16_t>(data));
}

void GOutputBinControl::updateState()
{
    setState(binBinding().state());
    enableItem(processingItem, processingOffered());
}

int GOutputBinControl::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam)
{
    if (message == WM_COMMAND) {
        const std::uint16_t id = LOWORD(wParam);
        if (id == controlId(binItem)) {
            // Other notifications from the two boxes end here with 0 and do not reach the base
            // class.
            if (HIWORD(wParam) != CBN_SELCHANGE)
                return 0;
            store();
            return 1;
        }
        if (id == controlId(processingItem)) {
            if (HIWORD(wParam) != CBN_SELCHANGE)
                return 0;
            // Index 0 stores an empty text, which removes the command. Without a stacking
            // accessory nothing is written, yet the message still counts as handled.
            if (isStackingAccessory(binBinding().accessory()))
                binBinding().setProcessing(processingList_.selectedIndex() != 0
                                               ? RWCString(outputBinProcessingCommand)
                                               : RWCString());
            return 1;
        }
    }
    return GOptionControl::onMessage(message, wParam, lParam);
}

// ---- Finishing option buttons ---------------------------------------------------------------

std::int16_t GStapleOptionsButtonBinding::accessoryCode()
{
    static constexpr AccessoryCode table[] = {{"R6217", 1}, {"R6213", 2},
                                              {"R6215", 3}, {"TRV-60", 4},
                                              {"GRANDBIN OUTPUT UNIT", 5}, {"TALLMERE 500", 6},
                                              {"TALLMERE 700", 7}, {"R6218", 8},
                                              {"R6211", 9}};
    return codeOf(readString(session(), SettingKey::outputAccessory), table, std::size(table));
}

std::int16_t GBinderOptionsButtonBinding::accessoryCode()
{
    // Names found in both tables have the same code. R6219 is found only here, while R6217, R6218
    // and R6211 give 0.
    static constexpr AccessoryCode table[] = {{"R6219", 10}, {"R6213", 2}, {"R6215", 3},
                                              {"TRV-60", 4}, {"GRANDBIN OUTPUT UNIT", 5},
                                              {"TALLMERE 500", 6}, {"TALLMERE 700", 7}};
    return codeOf(readString(session(), SettingKey::outputAccessory), table, std::size(table));
}

GStapleOptionsButton::GStapleOptionsButton(GStapleOptionsButtonBinding* binding, GSubDialog* subDialog,
                                           const GControlTableEntry* table, std::int16_t ownCode)
    : GOptionControl(binding, table), subDialog_(subDialog), ownCode_(ownCode)
{
}

void GStapleOptionsButton::updateState()
{
    auto& b = *static_cast<GStapleOptionsButtonBinding*>(binding());
    // The accessory is tested before the value, so a mismatch gives state 2 whatever is stored.
    // accessoryCode is virtual, which lets this method serve both buttons: R6218 meets code 8 in
    // the first table, R6219 code 10 in the second.
    if (b.accessoryCode() != ownCode_)
        setState(2);
    else
        setState(b.value() == 1 ? 0 : 1);
}

int GStapleOptionsButton::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t)
{
    if (message != WM_COMMAND || LOWORD(wParam) != controlId(0) || HIWORD(wParam) != BN_CLICKED)
        return 0;
    if (!subDialog_)
        return 0;
    // Results other than 1 are passed up as 0.
    return subDialog_->run(window(), 1) == 1 ? 1 : 0;
}
