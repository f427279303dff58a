/*
 * Reads and writes the chosen watermark in a session's document settings and looks up definitions
 * by name. Reads go through the session's accessor and fall back to an empty name or mode 0. store
 * first makes sure that the attributes exist, creating their group if needed, and only then writes
 * the values through the accessor. definitionNamed searches the session's separate watermark list,
 * so a stored name need not have a definition there.
 */
#include "GWatermarkSelection.h"

#include "GSettingKeys.h"
#include "GSettingsAccessor.h"
#include "GSettingsSession.h"

#include "GAttributeComposite.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include <cstring>

namespace GWatermarkSelection {
namespace {

// Compares lengths and raw bytes, so case counts and a name with embedded zeros is compared whole.
bool sameString(const RWCString& a, const RWCString& b)
{
    return a.length() == b.length() && std::memcmp(a.data(), b.data(), a.length()) == 0;
}

RWCString nameOf(const GAttributeComposite& definition)
{
    const auto* name = dynamic_cast<const GStringAttribute*>(definition.findByKey(SettingKey::watermarkName));
    return name != nullptr ? name->value() : RWCString();
}

// Group 379 of the job group; made when absent so that a selection can be
// stored (382 and 383 only: 381 belongs to the printer side).
GAttributeComposite* selectionGroup(GSettingsSession& session)
{
    GAttributeComposite* settings = session.documentSettings();
    if (settings == nullptr)
        return nullptr;
    if (auto* group = dynamic_cast<GAttributeComposite*>(settings->findByKey(SettingKey::watermarkSelection)))
        return group;
    // Without a job group the new group goes directly under the document settings.
    auto* parent = dynamic_cast<GAttributeComposite*>(settings->findByKey(SettingKey::jobGroup));
    if (parent == nullptr)
        parent = settings;
    auto* group = new GAttributeComposite(SettingKey::watermarkSelection);
    parent->append(group);
    return group;
}

} // namespace

RWCString selectedName(GSettingsSession& session)
{
    RWCString name;
    session.settingsAccessor().getString(SettingKey::watermarkSelectedName, name);
    return name;
}

std::int16_t mode(GSettingsSession& session)
{
    std::int16_t value = 0;
    session.settingsAccessor().getValue(SettingKey::watermarkMode, value);
    return value;
}

GAttributeComposite* definitionNamed(GSettingsSession& session, const RWCString& name)
{
    auto* list = dynamic_cast<GAttributeComposite*>(session.watermarkList());
    if (list == nullptr)
        return nullptr;
    const int count = list->entries();
    for (int i = 0; i < count; ++i) {
        auto* entry = dynamic_cast<GAttributeComposite*>(list->at(static_cast<std::uint32_t>(i)));
        // Entries of other kinds are skipped and the first match wins. A definition without a name
        // attribute counts as having an empty name.
        if (entry != nullptr && entry->key() == SettingKey::watermarkDefinition &&
            sameString(nameOf(*entry), name))
            return entry;
    }
    return nullptr;
}

void store(GSettingsSession& session, bool setMode, std::int16_t mode, const RWCString& name)
{
    GSettingsAccessor settings = session.settingsAccessor();
    const bool needMode = setMode && settings.findValueAttribute(SettingKey::watermarkMode) == nullptr;
    const bool needName = settings.findStringAttribute(SettingKey::watermarkSelectedName) == nullptr;
    if (needMode || needName) {
        GAttributeComposite* group = selectionGroup(session);
        // Without document settings neither value is stored.
        if (group == nullptr)
            return;
        if (needMode) {
            // Clears whatever else holds the key, so the group does not end up with two entries
            // for it.
            delete group->removeByKey(SettingKey::watermarkMode);
            group->append(new GValueAttribute(mode, SettingKey::watermarkMode));
        }
        if (needName) {
            delete group->removeByKey(SettingKey::watermarkSelectedName);
            group->append(new GStringAttribute("", SettingKey::watermarkSelectedName));
        }
    }
    if (setMode)
        settings.setValue(SettingKey::watermarkMode, mode);
    // Both writes go through the accessor even for attributes just made, so new and existing ones
    // are changed the same way.
    settings.setString(SettingKey::watermarkSelectedName, name);
}

} // namespace GWatermarkSelection
