/*
 * Answers questions about one printer from a tree of keyed objects: which papers, trays, media
 * types and resolutions it offers, how driver codes pair with system codes, and which fonts its
 * mass storage adds. Lookups go from the printer through its model peripheral to that peripheral's
 * configuration, and a missing link yields null or a default instead of an error. The printer
 * settings lie over this tree: they choose the media list, hold the user's own paper sizes and
 * media types, and supply the installed options. The instance owns what its setters receive, and
 * whatever is cached from a printer or its settings has to be dropped when that source is swapped.
 * The enumerations share one callback protocol, and several yes-or-no checks are small callbacks
 * run through them.
 */
#include "GDriverInstance.h"

#include "GAttributeComposite.h"
#include "GChildWalk.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GDeviceFontListComposite.h"
#include "GMassStorage.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMediaPoolIterator.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GPaperSizeCode.h"
#include "GPeripheral.h"
#include "GProviderQuery.h"
#include "GProviderRegistry.h"
#include "GRangeAttribute.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Keys of the device configuration and the installed-option group.
constexpr std::int16_t envelopeTrayId = 5;
// Upper bound on both axes when no maximum custom medium narrows it; the lower bound is then 0.
constexpr std::int32_t sizeLimit = 32767;

// A null parent, an absent key and an object of another type all come back as nullptr, so calls
// can be nested without checks in between. The result still belongs to the tree.
template <typename T> T* findAs(const GObject* in, std::uint32_t key)
{
    return in ? dynamic_cast<T*>(in->findByKey(key)) : nullptr;
}

const GValueAttribute* findValue(const GObject* in, std::uint32_t key)
{
    return findAs<GValueAttribute>(in, key);
}

// Looks at the first child only: if that child is not a tray the result is null, even when trays
// follow it. The iterator is freed here, while the tray stays the device's.
GTray* firstTray(const GPaperHandlingDevice& device)
{
    GTray* first = nullptr;
    std::unique_ptr<GObjectIterator> it(device.newIterator());
    if (it && (*it)())
        first = dynamic_cast<GTray*>(it->key());
    return first;
}

// A medium whose printable area is centred on the larger margin of each axis.
GMedia* centredCopy(const GMedia& m)
{
    // Works on one axis at a time. With size 5000, printable 4700 and origin 100 the far margin is
    // 200, so the larger margin 200 becomes the new origin and the extent shrinks to 5000 - 2 *
    // 200 = 4600. The new area never reaches outside the old one.
    const auto axis = [](int size, int printable, int origin, int& newOrigin, int& newExtent) {
        const int margin = std::max(origin, size - printable - origin);
        newOrigin = margin;
        newExtent = size - 2 * margin;
    };
    int ox = 0;
    int oy = 0;
    int ex = 0;
    int ey = 0;
    axis(m.size().x(), m.printableSize().x(), m.printableOrigin().x(), ox, ex);
    axis(m.size().y(), m.printableSize().y(), m.printableOrigin().y(), oy, ey);
    auto* copy = new GMedia(m.name().data(), m.size(), GPoint(ex, ey), GPoint(ox, oy), m.orientation(),
                            m.sizeCode(), m.xResolution(), m.yResolution(), m.key(), m.auxValue(),
                            m.auxName().data(), m.mediaTypeName().data());
    // The changed flag is not among the constructor arguments, so it has to be carried over
    // separately.
    copy->setChanged(m.changed());
    return copy;
}

} // namespace

GDriverInstance::GDriverInstance() = default;

// All six objects are owned outright. Nothing else may delete a printer, settings object or
// mapping list once it has been handed to a setter.
GDriverInstance::~GDriverInstance()
{
    delete printer_;
    delete paperSizeMappings_;
    delete inputBinMappings_;
    delete mediaTypeMappings_;
    delete printerSettings_;
    delete centredMediaList_;
}

// ---- Fields ------------------------------------------------------------------------

void GDriverInstance::setPrinter(GPeripheral* printer)
{
    // Setting the same printer again must do nothing: going on would delete the object and then
    // store the dangling pointer.
    if (printer == printer_)
        return;
    delete printer_;
    printer_ = printer;
    // The colour capability and the centred media were both read from the previous printer, so
    // both are rebuilt on their next use.
    cacheInvalid_ = 1;
    delete centredMediaList_;
    centredMediaList_ = nullptr;
}

void GDriverInstance::setPaperSizeMappings(GResourceMappingList* list)
{
    // The old list is freed only if it differs from the new one, which makes it harmless to pass
    // the current list again. Null is accepted and simply clears the mapping.
    if (list != paperSizeMappings_)
        delete paperSizeMappings_;
    paperSizeMappings_ = list;
}

void GDriverInstance::setMediaTypeMappings(GResourceMappingList* list)
{
    if (list != mediaTypeMappings_)
        delete mediaTypeMappings_;
    mediaTypeMappings_ = list;
}

void GDriverInstance::setInputBinMappings(GResourceMappingList* list)
{
    if (list != inputBinMappings_)
        delete inputBinMappings_;
    inputBinMappings_ = list;
}

void GDriverInstance::setPrinterSettings(GAttributeComposite* settings)
{
    // Returns before the delete for the same reason as in setPrinter. Settings edited in place and
    // passed again therefore leave the centred list as it is.
    if (settings == printerSettings_)
        return;
    delete printerSettings_;
    printerSettings_ = settings;
    // The centred list depends on a printer setting.
    delete centredMediaList_;
    centredMediaList_ = nullptr;
}

// ---- Lookups ---------------------------------------------------------------------

GPeripheral* GDriverInstance::modelPeripheral() const
{
    return findAs<GPeripheral>(printer_, SettingKey::modelPeripheral);
}

// This is the configuration of the model peripheral, not the one attached directly to the printer;
// colorCapability falls back to the latter.
GConfiguration* GDriverInstance::configuration() const
{
    const GPeripheral* model = modelPeripheral();
    return model ? model->configuration() : nullptr;
}

GPeripheral* GDriverInstance::printerLanguage() const
{
    const GPeripheral* model = modelPeripheral();
    // Searches by class kind, so the result does not depend on the key under which the language is
    // stored.
    return model ? dynamic_cast<GPeripheral*>(model->findByKind(GClassId::GPrinterLanguage)) : nullptr;
}

GMediaPool* GDriverInstance::standardMediaList() const
{
    return findAs<GMediaPool>(configuration(), SettingKey::mediaPool);
}

GObject* GDriverInstance::paperHandlingDevices() const
{
    const GConfiguration* config = configuration();
    return config ? config->findByKey(SettingKey::paperHandlingDevices) : nullptr;
}

// No settings, no such key and an attribute of another type all read as 0. Callers cannot tell an
// absent setting from one that is switched off.
std::int32_t GDriverInstance::readSetting(std::uint32_t key) const
{
    const GValueAttribute* v = findValue(printerSettings_, key);
    return v ? v->value() : 0;
}

// Chooses between three lists: the alternate one wins over the centred one, and the standard one
// is used when neither setting is on. The returned pool stays owned by the configuration or by
// this instance, so callers must not delete it, nor keep it across a change of printer or
// settings.
GMediaPool* GDriverInstance::mediaList()
{
    const std::int32_t alternate = readSetting(SettingKey::alternateMedia);
    const std::int32_t centred = readSetting(SettingKey::centredMedia);
    const GConfiguration* config = configuration();
    if (!config)
        return nullptr;
    // There is no fall-back here: with the setting on and no alternate list in the configuration,
    // the result is null and the enumeration of paper sizes reports -1.
    if (alternate != 0)
        return findAs<GMediaPool>(config, SettingKey::alternateMediaList);
    GMediaPool* standard = standardMediaList();
    if (centred == 0 || !standard)
        return standard;
    // The centred copies are made on first demand and kept until the printer or its settings are
    // replaced or the instance is rebound. Later changes to the standard list do not reach them.
    if (!centredMediaList_) {
        auto pool = std::make_unique<GMediaPool>(standard->key());
        // Children that are not media are left out of the copy. The pool is held by a smart
        // pointer while it is filled, and becomes a field only once complete.
        forEachChild(standard, [&pool](GObject* child) {
            if (const auto* m = dynamic_cast<const GMedia*>(child))
                pool->append(centredCopy(*m));
            return true;
        });
        centredMediaList_ = pool.release();
    }
    return centredMediaList_;
}

// Starts from the widest range and narrows each end separately, so a list with only a minimum
// medium still gives sizeLimit as its maximum. The outputs are set even when there is no media
// list.
void GDriverInstance::customLimits(std::int32_t orientation, std::uint16_t resolution, std::int32_t& minX,
                                   std::int32_t& minY, std::int32_t& maxX, std::int32_t& maxY)
{
    minX = minY = 0;
    maxX = maxY = sizeLimit;
    const GMediaPool* pool = mediaList();
    if (!pool)
        return;
    if (const GMedia* m = pool->findBySizeCode(GPaperSizeCode::minimumCustom, orientation, resolution)) {
        minX = m->size().x();
        minY = m->size().y();
    }
    if (const GMedia* m = pool->findBySizeCode(GPaperSizeCode::maximumCustom, orientation, resolution)) {
        maxX = m->size().x();
        maxY = m->size().y();
    }
}

// ---- Enumerations ----------------------------------------------------------------

std::int32_t GDriverInstance::enumeratePaperSizes(PaperSizeCallback callback, void* user,
                                                  std::int32_t orientation, std::uint16_t resolution,
                                                  std::int32_t mappedOnly, std::int32_t withinCustomLimits,
                                                  std::int32_t& countOut)
{
    // Cleared before the first exit, so the caller gets a valid count on failure too.
    countOut = 0;
    const GMediaPool* pool = mediaList();
    if (!pool)
        return -1;
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = sizeLimit;
    std::int32_t maxY = sizeLimit;
    // The range is passed to the pool's select; without the flag it stays at 0 to sizeLimit on
    // both axes.
    if (withinCustomLimits)
        customLimits(orientation, resolution, minX, minY, maxX, maxY);
    std::unique_ptr<GMediaPoolIterator> it(
        pool->select(orientation, resolution, GPoint(minX, minY), GPoint(maxX, maxY)));
    bool hit = false;
    while (it && it->advance()) {
        GMedia* medium = it->medium();
        GResourceMapping* mapping = nullptr;
        if (mappedOnly) {
            // If mappings are demanded but no mapping list is set, every medium is skipped and the
            // result is -1. When they are not demanded, the callback always receives a null
            // mapping.
            mapping = paperSizeMappings_ ? paperSizeMappings_->findByDriverId(medium->sizeCode()) : nullptr;
            if (!mapping)
                continue;
        }
        // Counting mode: without a callback, or without user data, nothing is called and each
        // medium that passes the filters counts as a hit. A caller that wants its callback run
        // must therefore pass a non-null user pointer.
        if (!user || !callback) {
            ++countOut;
            hit = true;
            continue;
        }
        // The callback gives two separate answers: setting this flag to 1 marks a hit, and
        // returning 1 asks for the next medium. It sees countOut before the increment, so the
        // first medium has index 0.
        std::int32_t h = 0;
        const int goOn = callback(medium, mapping, countOut, user, &h);
        ++countOut;
        if (h == 1)
            hit = true;
        if (goOn != 1)
            break;
    }
    // Success means that a hit was reported, not that media were visited: a callback that sees ten
    // media and never sets its flag gives countOut 10 and result -1.
    return hit ? 1 : -1;
}

// Follows the same protocol as enumeratePaperSizes, but walks two levels: the installed input
// devices and then the trays inside each. The index runs on across devices; if the first device
// has two trays, the first tray of the next one has index 2.
std::int32_t GDriverInstance::enumerateInputBins(InputBinCallback callback, void* user,
                                                 std::int32_t mappedOnly, std::int32_t& countOut)
{
    countOut = 0;
    bool hit = false;
    // Shared by both walks. Ending the inner walk stops only the current device, so the outer walk
    // has to test this flag as well.
    bool stop = false;
    forEachChild(paperHandlingDevices(), [&](GObject* child) {
        const auto* device = dynamic_cast<const GPaperHandlingDevice*>(child);
        // Output devices and input devices that are not installed are passed over, yet the walk
        // goes on to the next one.
        if (!device || device->type() != GPaperHandlingDevice::inputDevice || !device->isInstalled())
            return true;
        forEachChild(device, [&](GObject* item) {
            auto* tray = dynamic_cast<GTray*>(item);
            if (!tray)
                return true;
            GResourceMapping* mapping = nullptr;
            if (mappedOnly) {
                mapping = inputBinMappings_ ? inputBinMappings_->findByDriverId(tray->id()) : nullptr;
                if (!mapping)
                    return true;
            }
            if (!user || !callback) {
                ++countOut;
                hit = true;
                return true;
            }
            std::int32_t h = 0;
            const int goOn = callback(tray, mapping, countOut, user, &h);
            ++countOut;
            if (h == 1)
                hit = true;
            stop = goOn != 1;
            return !stop;
        });
        return !stop;
    });
    return hit ? 1 : -1;
}

// Appends one mapping per user-defined media type and returns the object holding the names, so
// that the caller can pair names and mappings by position. The third name gets
// firstUserMediaTypeCode + 2 and firstUserMediaTypeId + 2. Null means there are no names, and the
// list is then unchanged.
GObject* GDriverInstance::addCustomMediaTypeMappings(GResourceMappingList& list)
{
    // Loads the settings on first need and keeps them in the instance. As a result, even a plain
    // query such as isMediaTypeMapped can fill this field.
    if (!printerSettings_)
        printerSettings_ = loadPrinterSettings();
    if (!printerSettings_)
        return nullptr;
    GObject* names = printerSettings_->findByKey(SettingKey::userMediaTypes);
    if (!names)
        return nullptr;
    std::int32_t i = 0;
    forEachChild(names, [&](GObject*) {
        // Every user mapping has resource id 0, which addUnique would refuse.
        list.MPersistentComposite::append(
            new GResourceMapping(0, static_cast<std::uint16_t>(firstUserMediaTypeCode + i),
                                 static_cast<std::int16_t>(firstUserMediaTypeId + i)));
        ++i;
        return true;
    });
    return names;
}

std::int32_t GDriverInstance::enumerateMediaTypes(MediaTypeCallback callback, void* user,
                                                  std::int32_t passEntries, std::int32_t& countOut)
{
    countOut = 0;
    bool hit = false;
    bool stop = false;
    // One step for both loops below, so that counting, hit and stop behave the same for built-in
    // and user-defined types. It returns whether the walk should go on.
    const auto pass = [&](GResourceMapping* mapping, GAttribute* name) {
        if (!user || !callback) {
            ++countOut;
            hit = true;
            return true;
        }
        std::int32_t h = 0;
        // Without passEntries the callback still runs for each type, but gets null for both the
        // mapping and the name.
        const int goOn =
            callback(passEntries ? mapping : nullptr, countOut, user, &h, passEntries ? name : nullptr);
        ++countOut;
        if (h == 1)
            hit = true;
        stop = goOn != 1;
        return !stop;
    };
    // Built-in mappings come first and have no name object. User-defined types follow with
    // continuing indexes, unless the callback has already stopped.
    forEachChild(mediaTypeMappings_, [&](GObject* child) {
        auto* mapping = dynamic_cast<GResourceMapping*>(child);
        return mapping ? pass(mapping, nullptr) : true;
    });
    if (!stop) {
        // Local to this call, so a callback must not hold on to the mapping of a user-defined type
        // after the enumeration returns.
        GResourceMappingList temporary;
        if (GObject* names = addCustomMediaTypeMappings(temporary)) {
            std::vector<GAttribute*> nameList;
            forEachChild(names, [&nameList](GObject* child) {
                // A child that is not an attribute is stored as null instead of being skipped;
                // otherwise the names after it would slide onto the wrong mappings.
                nameList.push_back(dynamic_cast<GAttribute*>(child));
                return true;
            });
            std::size_t i = 0;
            forEachChild(&temporary, [&](GObject* child) {
                if (i >= nameList.size())
                    return false;
                return pass(dynamic_cast<GResourceMapping*>(child), nameList[i++]);
            });
        }
    }
    return hit ? 1 : -1;
}

// Checks the built-in mappings first, and builds the user-defined ones only if that fails. The
// temporary list is filled with the same codes that enumerateMediaTypes hands out.
std::int32_t GDriverInstance::isMediaTypeMapped(std::uint16_t systemCode)
{
    if (mediaTypeMappings_ && mediaTypeMappings_->findBySystemId(systemCode))
        return 1;
    GResourceMappingList temporary;
    addCustomMediaTypeMappings(temporary);
    return temporary.findBySystemId(systemCode) ? 1 : 0;
}

// ---- Virtual operations ------------------------------------------------------------

std::uint16_t GDriverInstance::queryInstalledOptions(std::uint32_t)
{
    std::unique_ptr<GProviderQuery> query(
        GProviderRegistry::instance().createQuery(this, portName_, 0x10000));
    GConfiguration* config = configuration();
    // Either missing piece gives the special value noInstalledOptionsQuery, which callers have to
    // test for before using the result.
    if (!query || !config)
        return noInstalledOptionsQuery;
    return query->run(config, 1);
}

std::int32_t GDriverInstance::applyDeviceConfiguration(GAttributeComposite* settings)
{
    // Settings passed by the caller take the place of the instance's own; the two are not
    // combined. Zero is returned only when neither exists.
    const GAttributeComposite* source = settings ? settings : printerSettings_;
    if (!source)
        return 0;
    return applyDeviceConfigurationOf(*source);
}

// Writes the choices of the device group into the configuration tree: first the memory, then
// single values, then the state of the paper handling devices.
std::int32_t GDriverInstance::applyDeviceConfigurationOf(const GObject& source)
{
    // Accepts the device group itself or an object that contains it. If neither applies, device is
    // null and the value lookups below find nothing.
    const GObject* device =
        source.key() == SettingKey::deviceGroup ? &source : source.findByKey(SettingKey::deviceGroup);
    GConfiguration* config = configuration();
    GObject* group = config ? config->findByKey(SettingKey::installedOptions) : nullptr;
    GPeripheral* optionPeripheral = findAs<GPeripheral>(modelPeripheral(), SettingKey::printerLanguage);
    GConfiguration* options = optionPeripheral ? optionPeripheral->configuration() : nullptr;

    // Copies a value only if it exists at both ends. Nothing is created, so a model without the
    // target attribute is left as it is.
    const auto copyValue = [device](std::uint32_t from, GObject* into, std::uint32_t to) {
        const GValueAttribute* source = findValue(device, from);
        auto* target = findAs<GValueAttribute>(into, to);
        if (source && target)
            target->setValue(source->value());
    };

    // Memory.
    if (const GValueAttribute* memory = findValue(device, SettingKey::deviceMemory)) {
        auto* range = findAs<GRangeAttribute>(options, SettingKey::printerMemory);
        // The printer language may lack a memory range of its own; it then gets a copy of the one
        // among the installed options, so that setting the value does not alter the original.
        if (!range && options) {
            if (const auto* fromGroup = findAs<GRangeAttribute>(group, SettingKey::printerMemory)) {
                range = new GRangeAttribute(*fromGroup);
                options->append(range);
                // Looked up again so that the value goes to the range the configuration now holds
                // under this key.
                range = findAs<GRangeAttribute>(options, SettingKey::printerMemory);
            }
        }
        if (range)
            range->setValue(memory->value());
    }

    copyValue(925, group, 201);
    copyValue(308, group, 204);
    copyValue(310, group, 231);
    // Reduced to 0 or 1 instead of being copied: only the value 1 turns the unit on, and a 2, for
    // example, is stored as 0.
    if (auto* duplexUnit = findAs<GValueAttribute>(group, 226); duplexUnit && findValue(device, 239))
        duplexUnit->setValue(findValue(device, 239)->value() == 1 ? 1 : 0);
    copyValue(317, options, 317);

    // These are read once before the walk. Some are set to null during it, which marks the choice
    // as used up.
    const auto* outputName = findAs<GStringAttribute>(device, SettingKey::outputAccessory);
    const auto* inputName = findAs<GStringAttribute>(device, SettingKey::inputAccessory);
    const GValueAttribute* envelope = findValue(device, SettingKey::envelopeFeeder);
    const GValueAttribute* fixedEntry = findValue(device, SettingKey::fixedInputEntry);
    const GValueAttribute* inputEntry = findValue(device, SettingKey::inputEntry);
    const GValueAttribute* outputEntry = findValue(device, SettingKey::deviceMode);

    forEachChild(group ? group->findByKey(SettingKey::paperHandlingDevices) : nullptr, [&](GObject* child) {
        auto* d = dynamic_cast<GPaperHandlingDevice*>(child);
        if (!d)
            return true;
        // A variant may be chosen only if the device offers more than one and the requested id is
        // among them.
        const auto selectable = [d](const GValueAttribute* entry) {
            return entry && d->variantCount() > 1 && d->contains(static_cast<std::uint16_t>(entry->value()));
        };
        // Devices that are not optional keep their installed state; at most their variant changes.
        if (!d->isOptional()) {
            if (selectable(fixedEntry))
                d->select(static_cast<std::uint16_t>(fixedEntry->value()));
        } else if (d->type() == GPaperHandlingDevice::outputDevice) {
            // Compared by name for every optional output device, so a device installed earlier is
            // switched off once the settings name another one, or none.
            const bool installed = outputName && outputName->value() == d->name();
            d->setInstalled(installed ? 1 : 0);
            if (installed && outputEntry)
                d->select(static_cast<std::uint16_t>(outputEntry->value()));
        } else {
            // Cleared first, because two independent routes can install an input device: the
            // accessory name and the envelope feeder.
            d->setInstalled(0);
            if (inputName && inputName->value() == d->name()) {
                d->setInstalled(1);
                if (selectable(inputEntry))
                    d->select(static_cast<std::uint16_t>(inputEntry->value()));
                // The first device of that name takes the choice. A later one with the same name
                // stays uninstalled.
                inputName = nullptr;
                inputEntry = nullptr;
            }
            if (envelope && envelope->value() == 1) {
                // The feeder has no name to compare; it is recognised by the id of its first tray.
                // As with the accessory name, only the first match is installed.
                if (const GTray* tray = firstTray(*d); tray && tray->id() == envelopeTrayId) {
                    d->setInstalled(1);
                    envelope = nullptr;
                }
            }
        }
        return true;
    });

    copyValue(441, group, 441);
    copyValue(915, config, 915);
    return 1;
}

void GDriverInstance::rebind(const GPrinterKey*)
{
    // The printer object itself is kept; only what was derived from it is dropped.
    cacheInvalid_ = 1;
    delete centredMediaList_;
    centredMediaList_ = nullptr;
    // The settings belong to the printer the instance served before; the next
    // use loads those of the new one.
    delete printerSettings_;
    printerSettings_ = nullptr;
}

std::uint32_t GDriverInstance::releaseMemory()
{
    return 0;
}

// Reads the capability once and then answers from the cache. The model's configuration comes
// first, then the printer's own; if neither has the value, 0 is cached too and stays until the
// printer is set or the instance rebound.
std::int32_t GDriverInstance::colorCapability()
{
    if (cacheInvalid_) {
        const GValueAttribute* v = findValue(configuration(), SettingKey::colourCapability);
        if (!v && printer_)
            v = findValue(printer_->configuration(), SettingKey::colourCapability);
        colorCapability_ = v ? v->value() : 0;
        cacheInvalid_ = 0;
    }
    return colorCapability_;
}

// Looks among the mapped media of the current list first, then among the user's own paper sizes.
// The second search ignores the orientation passed in and fetches its limits with orientation 0.
std::int32_t GDriverInstance::isPaperAvailable(std::int32_t orientation, std::uint16_t resolution,
                                               std::int32_t checkLimits, std::uint16_t systemPaperCode)
{
    struct Wanted {
        std::uint16_t code;
    } wanted{systemPaperCode};
    // Captures nothing and gets the wanted code through the user pointer. Returning 0 after a
    // match ends the enumeration early.
    const auto matches = [](GMedia*, GResourceMapping* mapping, std::int32_t, void* user,
                            std::int32_t* hitOut) -> int {
        if (mapping && mapping->systemId() == static_cast<Wanted*>(user)->code) {
            *hitOut = 1;
            return 0;
        }
        return 1;
    };
    std::int32_t count = 0;
    // Mappings are demanded because the callback compares system ids, which only a mapping holds.
    if (enumeratePaperSizes(matches, &wanted, orientation, resolution, 1, checkLimits, count) == 1)
        return 1;
    // With no settings loaded there are no user sizes to look through, and the answer is 1.
    // Settings without such a list give 0.
    if (!printerSettings_)
        return 1;
    const GObject* sizes = printerSettings_->findByKey(SettingKey::customPaperSizes);
    if (!sizes)
        return 0;
    std::int32_t minX = 0;
    std::int32_t minY = 0;
    std::int32_t maxX = sizeLimit;
    std::int32_t maxY = sizeLimit;
    if (checkLimits)
        customLimits(0, resolution, minX, minY, maxX, maxY);
    std::int32_t found = 0;
    forEachChild(sizes, [&](GObject* child) {
        const auto* size = dynamic_cast<const GCustomMediaSize*>(child);
        std::uint16_t code = 0;
        // The explicit this-> is needed: the parameter of the same name hides the method that
        // converts a driver code. A user size without a mapping can never match.
        if (!size || !this->systemPaperCode(size->id(), code) || code != systemPaperCode)
            return true;
        const GCustomMediaSize::Size dots = size->sizeInDots(resolution, resolution);
        const auto within = [](std::uint32_t v, std::int32_t lo, std::int32_t hi) {
            // Widened to 64 bits so that a large unsigned value is not taken for a negative one:
            // 3000000000 would wrap below zero in 32 bits and slip under the upper limit.
            return static_cast<std::int64_t>(v) >= lo && static_cast<std::int64_t>(v) <= hi;
        };
        if (within(dots.width, minX, maxX) && within(dots.height, minY, maxY))
            found = 1;
        return found == 0;
    });
    return found;
}

std::int32_t GDriverInstance::isRemotePrinter()
{
    return 0;
}

// The address of the parameter serves as user data. It must not be null, or the enumeration would
// merely count and report a hit for any mapped bin.
std::int32_t GDriverInstance::hasInputBin(std::uint16_t systemBinCode)
{
    const auto matches = [](GTray*, GResourceMapping* mapping, std::int32_t, void* user,
                            std::int32_t* hitOut) -> int {
        if (mapping && mapping->systemId() == *static_cast<std::uint16_t*>(user)) {
            *hitOut = 1;
            return 0;
        }
        return 1;
    };
    std::int32_t count = 0;
    return enumerateInputBins(matches, &systemBinCode, 1, count) == 1 ? 1 : 0;
}

// Both axes have to match within the same entry; an entry lacking either value is ignored. The
// walk ends at the first match.
std::int32_t GDriverInstance::isResolutionSupported(std::int16_t x, std::int16_t y)
{
    const GConfiguration* config = configuration();
    std::int32_t found = 0;
    forEachChild(config ? config->findByKey(SettingKey::resolutionList) : nullptr, [&](GObject* entry) {
        const GValueAttribute* ex = findValue(entry, SettingKey::resolutionX);
        const GValueAttribute* ey = findValue(entry, SettingKey::resolutionY);
        if (ex && ey && ex->value() == x && ey->value() == y)
            found = 1;
        return found == 0;
    });
    return found;
}

// On failure codeOut is left untouched, so callers have to check the result before reading it.
// systemPaperCode, the reverse lookup, behaves the same way.
std::int32_t GDriverInstance::driverPaperCode(std::uint16_t systemCode, std::int16_t& codeOut)
{
    const GResourceMapping* m = paperSizeMappings_ ? paperSizeMappings_->findBySystemId(systemCode) : nullptr;
    if (!m)
        return 0;
    codeOut = m->driverId();
    return 1;
}

std::int32_t GDriverInstance::systemPaperCode(std::int16_t driverCode, std::uint16_t& codeOut)
{
    const GResourceMapping* m = paperSizeMappings_ ? paperSizeMappings_->findByDriverId(driverCode) : nullptr;
    if (!m)
        return 0;
    codeOut = m->systemId();
    return 1;
}

// Picks one of two codes by country: 52 lies in a listed range and gives 1, while 49 lies in none
// and gives 23. Without a factory or a country code the result is 1.
std::int16_t GDriverInstance::defaultPaperSize()
{
    GOSFactory* factory = GOSFactory::instance();
    const std::optional<std::int32_t> code = factory ? factory->localeCountryCode() : std::nullopt;
    if (!code)
        return 1;
    const std::int32_t country = *code;
    const bool letter = (country >= 0 && country <= 2) || (country >= 50 && country <= 59) ||
                        (country >= 500 && country <= 599);
    return letter ? 1 : 23;
}

// Gives the size the lowest free user id and puts it in the list, replacing an entry of the same
// name. After a result of 1 the list holds the size; after 0 it is unchanged and the size remains
// the caller's.
std::int32_t GDriverInstance::addCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t)
{
    if (!size || !list || !list->isComposite())
        return 0; // a leaf would let the size go
    // Both ends of the id range are usable, hence the + 1.
    constexpr int idCount = GPaperSizeCode::lastCustom - GPaperSizeCode::firstUserCustom + 1;
    std::vector<bool> taken(idCount, false);
    bool alreadyHeld = false;
    forEachChild(list, [&](GObject* child) {
        // The size's own id is marked as taken too, so adding it again moves it to a different
        // free id, and fails if none is left.
        if (child == size)
            alreadyHeld = true;
        if (const auto* entry = dynamic_cast<const GCustomMediaSize*>(child)) {
            const int index = entry->id() - GPaperSizeCode::firstUserCustom;
            // Entries with ids outside the user range stay in the list but do not block an id.
            if (index >= 0 && index < idCount)
                taken[static_cast<std::size_t>(index)] = true;
        }
        return true;
    });
    // If firstUserCustom and firstUserCustom + 2 are taken, the first gap is at index 1 and the
    // size becomes firstUserCustom + 1.
    const auto free = std::find(taken.begin(), taken.end(), false);
    if (free == taken.end())
        return 0;
    size->setId(static_cast<std::int16_t>(GPaperSizeCode::firstUserCustom + (free - taken.begin())));
    size->setChanged(1);
    // The first entry of the same name goes; the size itself never does, so
    // adding a size the list already holds only renumbers it.
    GObject* sameName = nullptr;
    forEachChild(list, [&](GObject* child) {
        const auto* entry = dynamic_cast<const GCustomMediaSize*>(child);
        if (entry && entry->name() == size->name()) {
            sameName = child;
            return false;
        }
        return true;
    });
    // Removed after the walk, so the list does not change under its own iteration. The id of this
    // entry was still counted as taken above and is not reused for the new one.
    if (sameName && sameName != size)
        delete list->remove(sameName);
    if (!alreadyHeld)
        list->append(size);
    return 1;
}

// Removes and also destroys the entry: after a result of 1 the caller's pointer is dangling. If
// the list does not hold the size, nothing is freed.
std::int32_t GDriverInstance::removeCustomPaperSize(GCustomMediaSize* size, GObject* list, std::uint32_t)
{
    if (!size || !list)
        return 0;
    GObject* removed = list->remove(size);
    if (!removed)
        return 0;
    delete removed;
    return 1;
}

std::int32_t GDriverInstance::replaceCustomPaperSize(GCustomMediaSize* old, GCustomMediaSize* size, GObject* list)
{
    // Passing the same object twice has to be refused, since the removal would destroy the size
    // about to be added.
    if (!old || !size || !list || old == size)
        return 0;
    // Removed first, so the new entry may take the old one's id; a refused
    // add puts the old entry back.
    auto kept = std::make_unique<GCustomMediaSize>(*old);
    // From here on the old object is gone, and only the copy can stand in for it.
    if (!removeCustomPaperSize(old, list, 0))
        return 0;
    if (addCustomPaperSize(size, list, 0))
        return 1;
    // The restored entry is a new object with the lowest free id, which may differ from its
    // earlier one. It is released only if the list took it; otherwise it is freed here.
    if (addCustomPaperSize(kept.get(), list, 0))
        static_cast<void>(kept.release());
    return 0;
}

std::int32_t GDriverInstance::enumerateSupportedForms(void*, void*, void*, void*)
{
    return 0;
}

std::int32_t GDriverInstance::enumerateForms(void*, void*, void*)
{
    return 0;
}

// Gathers orientation and resolution from the settings, with 0 for whatever is missing, and leaves
// the decision to mediaSupportStatus.
std::int32_t GDriverInstance::mediaSupportStatusForSettings(GAttributeComposite* settings,
                                                            std::int16_t paperSizeCode)
{
    const GObject* resolution = settings ? settings->findByKey(SettingKey::resolution) : nullptr;
    const GValueAttribute* x = findValue(resolution, SettingKey::resolutionX);
    const GValueAttribute* y = findValue(resolution, SettingKey::resolutionY);
    const GValueAttribute* orientation = findValue(settings, SettingKey::orientation);
    return mediaSupportStatus(settings, paperSizeCode, orientation ? orientation->value() : 0,
                              x ? x->value() : 0, y ? y->value() : 0);
}

std::int32_t GDriverInstance::mediaSupportStatus(GAttributeComposite*, std::int16_t paperSizeCode,
                                                 std::int32_t, std::int16_t, std::int16_t)
{
    // Compared as unsigned, so negative codes land at the top of the range: -1 becomes 65535 and
    // is answered with 2, without a look at the table.
    if (static_cast<std::uint16_t>(paperSizeCode) >= static_cast<std::uint16_t>(GPaperSizeCode::firstCustom))
        return 2;
    const auto* table = findAs<MAssociationList>(configuration(), SettingKey::pageSizeTable);
    // A configuration without a page size table rules nothing out, so codes below the custom range
    // get 1.
    if (!table)
        return 1;
    const GValueAttribute wanted(paperSizeCode, 0);
    return table->findAssociation(&wanted) ? 1 : 2;
}

// Returns an empty name when the configuration or the attribute is missing.
RWWString GDriverInstance::resourceLibraryName()
{
    RWWString name;
    if (const auto* text = findAs<GStringAttribute>(configuration(), SettingKey::resourceLibrary))
        toWideString(text->value(), name);
    return name;
}

// Merges the first preset with a matching name into the given settings. The comparison is made on
// wide strings, so each stored name is converted first. The preset remains part of the
// configuration.
std::int32_t GDriverInstance::applyPreset(const RWWString& name, GAttributeComposite* settings)
{
    const GConfiguration* config = configuration();
    GAttribute* chosen = nullptr;
    forEachChild(config ? config->findByKey(SettingKey::presetList) : nullptr, [&](GObject* entry) {
        const auto* text = findAs<GStringAttribute>(entry, SettingKey::presetName);
        RWWString wide;
        if (!text)
            return true;
        toWideString(text->value(), wide);
        if (wide != name)
            return true;
        // The search ends at the first matching name, even if that entry has no settings; the
        // result is then 0.
        chosen = findAs<GAttribute>(entry, SettingKey::presetSettings);
        return false;
    });
    if (!chosen || !settings)
        return 0;
    settings->merge(chosen);
    return 1;
}

// ---- Platform ----------------------------------------------------------------------

std::uint32_t GDriverInstance::handleSeed() const noexcept
{
    // Folds higher address bits into the lower ones: 0x12345678 gives 0x1234444C. The value stays
    // the same for the life of the object but is not guaranteed to be unique.
    const auto p = reinterpret_cast<std::uintptr_t>(this);
    return static_cast<std::uint32_t>(p ^ (p >> 16));
}

// The caller owns the restored object. Null is returned when there is no factory.
GObject* GDriverInstance::restoreNamedObject(const RWWString& name)
{
    GOSFactory* factory = GOSFactory::instance();
    return factory ? factory->restoreObject(this, name) : nullptr;
}

std::int32_t GDriverInstance::storeNamedObject(const RWWString& name, const GObject* object)
{
    GOSFactory* factory = GOSFactory::instance();
    return factory ? factory->storeObject(this, name, object) : 0;
}

// ---- Fonts on mass storage ---------------------------------------------------------

GDeviceFontListComposite* GDriverInstance::refreshAddedFonts()
{
    static constexpr const char16_t* addedFontsValue = u"AddedFonts";
    std::unique_ptr<GObject> restored(restoreNamedObject(addedFontsValue));
    std::unique_ptr<GDeviceFontListComposite> lists;
    // Ownership moves to the typed pointer only if the cast succeeds; a restored object of another
    // type is freed, and the work starts with no lists.
    if (auto* composite = dynamic_cast<GDeviceFontListComposite*>(restored.get())) {
        restored.release();
        lists.reset(composite);
    }
    // Must run before the test below, which reads the flag it updates.
    updateMassStorageFontsFlag(this);
    // Nothing on the devices and nothing remembered: return early without opening any device.
    if (!hasMassStorageFonts(this) && (!lists || lists->entries() == 0))
        return lists.release();

    bool changed = false;
    for (std::int32_t d = 0; d < gmassstorage::deviceCount; ++d) {
        GMassStorageFontDevice device(d, this);
        std::uint32_t key = gmassstorage::fontListKeys[d];
        const bool opened = device.open(key) != nullptr;
        if (opened && !isMassStorageDeviceDisabled(this, d)) {
            if (!lists)
                lists = std::make_unique<GDeviceFontListComposite>();
            std::uint32_t headKey = 0;
            // An unreadable header says nothing about the fonts, so the list remembered for this
            // device is kept.
            if (!device.readHeader(headKey))
                continue;
            GObject* held = lists->findByKey(key);
            auto* heldList = dynamic_cast<GDeviceFontList*>(held);
            // Rebuilt only when the device has a newer version: with version 3 held, a device at 3
            // is skipped and one at 4 is read again.
            if (held && heldList && device.version() <= heldList->version())
                continue;
            std::unique_ptr<GDeviceFontList> fresh(device.buildFontList());
            // A failed build also leaves the earlier list in place.
            if (!fresh)
                continue;
            if (held)
                lists->replaceByKey(key, fresh.get());
            else
                lists->add(fresh.release());
            changed = true;
        } else if (lists && !isRemotePrinter()) {
            // A device that cannot be opened or is disabled loses its remembered list. For a
            // remote printer the list is kept, because isRemotePrinter guards this branch.
            std::unique_ptr<GObject> gone(lists->removeByKey(key));
            changed = changed || gone != nullptr;
        }
    }
    // The flag and the stored lists are written only if a list was added, replaced or removed, so
    // an unchanged printer causes no write.
    if (changed) {
        setHasMassStorageFonts(lists && lists->entries() > 0 ? 1 : 0, this);
        storeNamedObject(addedFontsValue, lists.get());
    }
    // The caller takes ownership, and the result may be null or hold no entries.
    return lists.release();
}

// Brings the configuration's font lists in line with the added ones: lists of devices that are
// gone are removed first, then the rest is merged in. Null or empty input therefore removes every
// mass storage list. The result is 0 only if the configuration has no font list to update.
std::int32_t GDriverInstance::mergeAddedFonts(const GDeviceFontListComposite* addedFonts)
{
    GConfiguration* config = configuration();
    auto* held = config
                     ? dynamic_cast<GDeviceFontListComposite*>(config->findByKey(SettingKey::deviceFontList))
                     : nullptr;
    if (!held)
        return 0;
    const bool anyAdded = addedFonts && addedFonts->entries() > 0;
    // Only the mass storage keys are visited, so font lists held under other keys are not removed.
    for (std::uint32_t key : gmassstorage::fontListKeys)
        if (held->findByKey(key) && (!anyAdded || !addedFonts->findByKey(key)))
            delete held->removeByKey(key);
    if (anyAdded)
        held->merge(*addedFonts);
    return 1;
}
