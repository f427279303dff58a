#include "GDriverUIInstance.h"

#include "GAttributeComposite.h"
#include "GConfiguration.h"
#include "GDevMode.h"
#include "GOSFactory.h"
#include "GObjectIterator.h"
#include "GPrinterDataStore.h"
#include "GRangeAttribute.h"
#include "GSemaphoreLock.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "MPersistentAssociation.h"

#include "winshim/spooler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

GDriverUIInstance::GDriverUIInstance() = default;

GDriverUIInstance::~GDriverUIInstance() = default;

std::int32_t GDriverUIInstance::makeDevMode(const DEVMODEW*)
{
    return 0;
}

std::int32_t GDriverUIInstance::commitSettings(GAttributeComposite* settings, std::int32_t storeGroups)
{
    if (!settings)
        return 0;
    if (GObject* sizes = settings->findByKey(SettingKey::customPaperSizes); sizes && sizes->isComposite())
        sizes->clear();
    static_cast<void>(applyDeviceConfiguration(settings));

    // Taken out in this order and put back in it, on every path: the tree
    // the caller holds is the same tree afterwards.
    GObject* uiState = settings->removeByKey(SettingKey::uiStateGroup);
    const std::array<std::uint32_t, 3> groupKeys{SettingKey::group368, SettingKey::watermarkGroup,
                                                 SettingKey::deviceGroup};
    std::array<GObject*, 3> groups{};
    for (std::size_t i = 0; i < groups.size(); ++i) {
        groups[i] = settings->removeByKey(groupKeys[i]);
        if (!groups[i])
            groups[i] = new GState(groupKeys[i]);
    }

    bool ok = true;
    try {
        // The groups are printer data other processes read: all three in
        // one hold of the printer's lock, so none sees a mix.
        const auto lock = GPrinterDataLock::ofPlatform(printerName());
        if (storeGroups == 1)
            for (GObject* group : groups)
                if ((lock && !lock->held()) || !storeObject(group))
                    ok = false;
        settings->clearSerials();
        if (!devMode_ || !devMode_->storeSettings(settings))
            ok = false;
    } catch (...) {
        ok = false;
    }

    if (uiState)
        settings->append(uiState);
    for (GObject* group : groups)
        settings->append(group);
    return ok ? 1 : 0;
}

const char* GDriverUIInstance::lostGroupMeaning(std::uint32_t number)
{
    switch (number) {
    case SettingKey::deviceGroup:
        return "the installed options and tray assignments are the printer's defaults";
    case SettingKey::watermarkGroup:
        return "the watermark definitions are the defaults";
    case SettingKey::group368:
        return "the printer's settings of group 368 are the defaults";
    default:
        return "it is left out";
    }
}

void GDriverUIInstance::reportLostGroup(std::uint32_t number)
{
    const std::u16string name = GPrinterDataStore::numberName(number).str();
    ReportDamagedPrinterDataW(printerHandle(), name.c_str(), lostGroupMeaning(number));
}

GDriverUIInstance::ReadRoom::ReadRoom(GDriverUIInstance& instance) : instance_(instance)
{
    const std::lock_guard hold(instance_.roomMutex_);
    bytes.swap(instance_.readRoom_);
}

GDriverUIInstance::ReadRoom::~ReadRoom()
{
    // A room grown by a large value is let go rather than kept.
    if (bytes.capacity() > keptRoom)
        return;
    const std::lock_guard hold(instance_.roomMutex_);
    instance_.readRoom_.swap(bytes);
}

GAttributeComposite* GDriverUIInstance::restoreGroup(std::uint32_t, std::span<const std::uint8_t> bytes)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return nullptr;
    // A connection's printer data comes from the print server: only the
    // classes a DEVMODE's settings may hold are made from it.
    return restoreSettingsGroup(*factory, bytes.data(), bytes.size(), 0);
}

GAttributeComposite* GDriverUIInstance::restoreObject(std::uint32_t number)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return nullptr;
    const RWWString name = GPrinterDataStore::numberName(number);
    ReadRoom room(*this);
    std::vector<std::uint8_t>& bytes = room.bytes;
    std::int32_t read = 0;
    {
        const auto lock = GPrinterDataLock::ofPlatform(printerName());
        read = factory->wholePrinterBinary(this, name, bytes);
    }
    // A value that is there but does not read is damage, said rather than
    // put back with defaults in silence.
    if (read < 0)
        reportLostGroup(number);
    if (read != 1)
        return nullptr;
    // Every request restores the same groups again: a kept tree's copy
    // stands in for a restore of the same bytes.
    std::unique_ptr<GObject> object(
        keptTrees_.restore(bytes, [this, number, &bytes]() -> GObject* { return restoreGroup(number, bytes); }));
    if (!object || !object->isKindOf(GClassId::GAttributeComposite)) {
        reportLostGroup(number);
        return nullptr;
    }
    return static_cast<GAttributeComposite*>(object.release());
}

std::shared_ptr<const GAttributeComposite> GDriverUIInstance::storedGroup(std::uint32_t number)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return nullptr;
    const RWWString name = GPrinterDataStore::numberName(number);
    // The bytes compared and the bytes restored are one version.
    const auto lock = GPrinterDataLock::ofPlatform(printerName());
    ReadRoom room(*this);
    std::vector<std::uint8_t>& bytes = room.bytes;
    const std::int32_t read = factory->wholePrinterBinary(this, name, bytes);
    if (read < 0) {
        reportLostGroup(number);
        return nullptr;
    }
    const std::lock_guard hold(keptMutex_);
    // Two versions a group: requests for a printer with and without its
    // own DEVMODE alternate between its stored group and fresh defaults.
    KeptGroup* older = nullptr;
    std::size_t versions = 0;
    for (KeptGroup& k : kept_) {
        if (k.number != number)
            continue;
        if (k.bytes == bytes) {
            k.used = ++keptUses_;
            return k.group;
        }
        ++versions;
        if (!older || k.used < older->used)
            older = &k;
    }
    // Restored from the bytes read here: what restoreObject would answer
    // (nothing when none are stored), without reading them again or
    // keeping a tree of bytes a commit drew fresh serials for.
    std::shared_ptr<const GAttributeComposite> group(read == 1 ? restoreGroup(number, bytes) : nullptr);
    if (read == 1 && !group)
        reportLostGroup(number);
    KeptGroup& slot = versions < 2 ? kept_.emplace_back() : *older;
    slot.number = number;
    slot.bytes.assign(bytes.begin(), bytes.end());
    slot.group = group;
    slot.used = ++keptUses_;
    return group;
}

std::int32_t GDriverUIInstance::storeObject(const GObject* object)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory || !object)
        return 0;
    return factory->storeObject(this, GPrinterDataStore::numberName(object->key()), object);
}

void GDriverUIInstance::loadInstalledOptions(GAttributeComposite* settings)
{
    GOSFactory* factory = GOSFactory::instance();
    const GObject* config = configuration();
    const GObject* associations = config ? config->findByKey(SettingKey::optionAssociations) : nullptr;
    GObject* device = settings ? settings->findByKey(SettingKey::deviceGroup) : nullptr;
    if (!factory || !associations || !associations->isComposite() || !device)
        return;
    std::unique_ptr<GObjectIterator> it(associations->newIterator());
    if (!it)
        return;
    constexpr std::uint32_t noValue = 0xFFFFFFFF;
    while ((*it)()) {
        const auto* association = dynamic_cast<const MPersistentAssociation*>(it->key());
        const auto* keyHolder = association ? dynamic_cast<const GValueAttribute*>(association->key()) : nullptr;
        const auto* nameHolder = association ? dynamic_cast<const GStringAttribute*>(association->value()) : nullptr;
        if (!keyHolder || !nameHolder)
            continue;
        // The key is a 16-bit value standing for an attribute key.
        const std::uint32_t key = static_cast<std::uint16_t>(keyHolder->value());
        GObject* target = device->findByKey(key);
        if (!target)
            continue;
        RWWString name;
        toWideString(nameHolder->value(), name);
        switch (target->isA()) {
        case GClassId::GValueAttribute: {
            const std::uint32_t value = factory->printerDword(this, name, noValue);
            // A value past 16 bits is refused whole rather than cut.
            const auto wide = static_cast<std::int32_t>(value);
            if (value != noValue && wide >= INT16_MIN && wide <= INT16_MAX)
                static_cast<GValueAttribute*>(target)->setValue(static_cast<std::int16_t>(wide));
            break;
        }
        case GClassId::GStringAttribute: {
            static const RWWString none(u"<none>");
            const RWWString text = factory->printerString(this, name, none);
            if (text != none) {
                RWCString narrow;
                toNarrowString(text, narrow);
                static_cast<GStringAttribute*>(target)->setValue(narrow);
            }
            break;
        }
        case GClassId::GRangeAttribute: {
            const std::uint32_t value = factory->printerDword(this, name, noValue);
            auto* range = static_cast<GRangeAttribute*>(target);
            // Compared whole: a stored value past 16 bits must not wrap into range.
            const auto wide = static_cast<std::int32_t>(value);
            if (value != noValue && wide >= range->minimum() && wide <= range->maximum() &&
                range->isInRange(static_cast<std::int16_t>(wide)))
                range->setValue(static_cast<std::int16_t>(value));
            break;
        }
        default:
            break;
        }
    }
}
