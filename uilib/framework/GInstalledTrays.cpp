/*
 * Walks the capabilities tree from the paper handling devices down to the trays of each installed
 * input device and collects them in tree order with a display name. Branches that are absent or of
 * another kind are skipped, so the result may be empty.
 */
#include "GInstalledTrays.h"

#include "GResourceModule.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GUiHelpers.h"

#include "GDisplayStringResolver.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GTray.h"

#include <memory>

std::vector<GInstalledTray> installedTrays(GSettingsSession& session)
{
    std::vector<GInstalledTray> trays;
    GObject* capabilities = session.capabilities();
    GObject* devices =
        capabilities != nullptr ? capabilities->findByKey(SettingKey::paperHandlingDevices) : nullptr;
    if (devices == nullptr || devices->isComposite() == nullptr)
        return trays;
    std::unique_ptr<GObjectIterator> device(devices->newIterator());
    // Calling the iterator advances it, so the first call is what brings key() to the first child.
    while (device && (*device)()) {
        const auto* d = dynamic_cast<const GPaperHandlingDevice*>(device->key());
        if (d == nullptr || d->type() != GPaperHandlingDevice::inputDevice || d->isInstalled() == 0)
            continue;
        GObject* variant = d->variant(d->selectedId());
        if (variant == nullptr || variant->isComposite() == nullptr)
            continue;
        std::unique_ptr<GObjectIterator> slot(variant->newIterator());
        while (slot && (*slot)()) {
            const auto* tray = dynamic_cast<const GTray*>(slot->key());
            if (tray == nullptr)
                continue;
            RWWString text;
            GDisplayStringResolver resolver(GResourceModule::instance(), tray->displayString());
            resolver.resolve(text);
            // Each fallback runs only while the text is still null; without a mapping list, or
            // without an entry for this tray id, the tray's own name is used.
            if (text.isNull())
                if (GResourceMappingList* mappings = session.paperSourceMappings())
                    if (const GResourceMapping* mapping = mappings->findByDriverId(tray->id()))
                        loadResourceString(static_cast<std::uint16_t>(mapping->resourceId()), text);
            // Never an empty entry: the tray's own name as the last resort.
            if (text.isNull())
                text = RWWString(tray->name().data(), RWWString::multiByte);
            // The entry borrows the tray from the capabilities and must not be used once that tray
            // is gone; the name is its own copy.
            trays.push_back({tray, text});
        }
    }
    return trays;
}
