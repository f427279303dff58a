/*
 * Reads and writes typed settings by key inside one current composite, which enterGroup() can move
 * down into a subgroup. Typed reads go through look-ups that demand an exact class, and report
 * failure when the key is missing or held by another class. Value and string writes skip equal
 * contents, record the change with the session, then put a replacement in the composite. The media
 * functions take the pool from the current composite but orientation and resolution from the
 * session's document settings, so they depend on both.
 */
#include "GSettingsAccessor.h"

#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GEnumAttribute.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GMediaPoolIterator.h"
#include "GRangeAttribute.h"
#include "GSettingKeys.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"
#include "GValueList.h"

#include <cstring>
#include <memory>

namespace {

/// `found` when its class is exactly `classId`, as a T (a class `classId`
/// is or derives from). The class table answers in place of a checked
/// cast, which cost more than the look-up it followed.
template <typename T> T* exactly(GObject* found, RWClassID classId, RWClassID kind) noexcept
{
    // The class id must be equal, so an object of a derived class is refused too. Only after that
    // test is the unchecked kindCast sound.
    return found != nullptr && found->isA() == classId ? kindCast<T>(found, kind) : nullptr;
}

/// The setting `key` of `composite` (none without one) as exactly().
template <typename T>
T* findExactly(const GObject* composite, std::uint32_t key, RWClassID classId, RWClassID kind)
{
    return composite != nullptr ? exactly<T>(composite->findByKey(key), classId, kind) : nullptr;
}

} // namespace

// The caller names the exact class but gets the base type back, so a caller that needs more, as
// for the media pool, casts the result further.
GAttribute* GSettingsAccessor::findAttribute(const std::uint32_t& key, std::uint16_t classId) const
{
    return findExactly<GAttribute>(composite_, key, classId, GClassId::GAttribute);
}

// An attribute of whatever class counts here, so this can be true where findValueAttribute() gives
// null.
bool GSettingsAccessor::hasAttribute(const std::uint32_t& key) const
{
    return composite_ != nullptr && composite_->findByKey(key) != nullptr;
}

GValueAttribute* GSettingsAccessor::findValueAttribute(const std::uint32_t& key) const
{
    return findExactly<GValueAttribute>(composite_, key, GClassId::GValueAttribute, GClassId::GValueAttribute);
}

GRangeAttribute* GSettingsAccessor::findRangeAttribute(const std::uint32_t& key) const
{
    return findExactly<GRangeAttribute>(composite_, key, GClassId::GRangeAttribute, GClassId::GRangeAttribute);
}

GStringAttribute* GSettingsAccessor::findStringAttribute(const std::uint32_t& key) const
{
    return findExactly<GStringAttribute>(composite_, key, GClassId::GStringAttribute, GClassId::GStringAttribute);
}

GEnumAttribute* GSettingsAccessor::findEnumAttribute(const std::uint32_t& key) const
{
    return findExactly<GEnumAttribute>(composite_, key, GClassId::GEnumAttribute, GClassId::GEnumAttribute);
}

GAttributeComposite* GSettingsAccessor::findGroup(const std::uint32_t& key) const
{
    if (composite_ == nullptr)
        return nullptr;
    GObject* found = composite_->findByKey(key);
    // An enumeration is accepted as well as a plain group, since both can be walked as composites;
    // other classes are refused even if they derive from one of these.
    if (found == nullptr || (found->isA() != GClassId::GAttributeComposite && found->isA() != GClassId::GEnumAttribute))
        return nullptr;
    return dynamic_cast<GAttributeComposite*>(found);
}

bool GSettingsAccessor::enterGroup(const std::uint32_t& key)
{
    GAttributeComposite* group = findGroup(key);
    if (group == nullptr)
        return false;
    // From here on keys are sought inside the group, and there is no step back out. On failure the
    // accessor stays where it was. Code that still needs the outer level enters the group with a
    // separate accessor, as settingsResolution() does.
    composite_ = group;
    return true;
}

GEnumAttribute* GSettingsAccessor::findCustomSizeList() const
{
    return findEnumAttribute(SettingKey::customPaperSizes);
}

GAttribute* GSettingsAccessor::findDefaultOptionSet() const
{
    // Accepts whatever class of attribute is stored under the key, unlike the exact look-ups
    // above.
    return composite_ != nullptr
               ? dynamic_cast<GAttribute*>(composite_->findByKey(SettingKey::optionSetTemplate))
               : nullptr;
}

// The caller owns the copy returned; null means there was nothing to copy.
GAttribute* GSettingsAccessor::copyAttribute(const std::uint32_t& key) const
{
    if (composite_ == nullptr)
        return nullptr;
    const auto* found = dynamic_cast<const GAttribute*>(composite_->findByKey(key));
    if (found == nullptr)
        return nullptr;
    std::unique_ptr<GObject> copy(found->deepCopy());
    if (auto* attribute = dynamic_cast<GAttribute*>(copy.get())) {
        // Ownership is given up only once the cast has succeeded; otherwise the unique_ptr deletes
        // the copy.
        copy.release();
        return attribute;
    }
    return nullptr;
}

// Unlike setValue() and storeString(), this does not record a change with the session. The answer
// is that of replaceByKey(), or 0 without a composite.
int GSettingsAccessor::replaceAttribute(const std::uint32_t& key, const GAttribute* attribute)
{
    return composite_ != nullptr ? composite_->replaceByKey(key, attribute) : 0;
}

// ---- Reads ------------------------------------------------------------------------------

bool GSettingsAccessor::getValue(const std::uint32_t& key, std::int16_t& value) const
{
    const GValueAttribute* attribute = findValueAttribute(key);
    // The output is overwritten with 0 on failure too, so a default the caller put there is lost.
    // Callers with a default read into a separate variable first.
    value = attribute != nullptr ? attribute->value() : 0;
    return attribute != nullptr;
}

bool GSettingsAccessor::getString(const std::uint32_t& key, RWCString& narrow) const
{
    const GStringAttribute* attribute = findStringAttribute(key);
    narrow = attribute != nullptr ? attribute->value() : RWCString();
    return attribute != nullptr;
}

bool GSettingsAccessor::getWideString(const std::uint32_t& key, RWWString& wide) const
{
    RWCString narrow;
    const bool found = getString(key, narrow);
    // Emptied before the conversion, so a missing setting leaves an empty string and not the
    // caller's old text.
    wide = RWWString();
    if (found)
        toWideString(narrow, wide);
    return found;
}

namespace {

// Shared by the four range reads, which differ only in the field they pick. A missing range gives
// 0 and false, as getValue() does.
template <typename Field>
bool rangeField(const GRangeAttribute* range, std::int16_t& value, Field field)
{
    value = range != nullptr ? field(*range) : 0;
    return range != nullptr;
}

} // namespace

bool GSettingsAccessor::getRangeMax(const std::uint32_t& key, std::int16_t& value) const
{
    return rangeField(findRangeAttribute(key), value, [](const GRangeAttribute& r) { return r.maximum(); });
}

bool GSettingsAccessor::getRangeMin(const std::uint32_t& key, std::int16_t& value) const
{
    return rangeField(findRangeAttribute(key), value, [](const GRangeAttribute& r) { return r.minimum(); });
}

bool GSettingsAccessor::getRangeStep(const std::uint32_t& key, std::int16_t& value) const
{
    return rangeField(findRangeAttribute(key), value, [](const GRangeAttribute& r) { return r.step(); });
}

bool GSettingsAccessor::getRangeValue(const std::uint32_t& key, std::int16_t& value) const
{
    return rangeField(findRangeAttribute(key), value, [](const GRangeAttribute& r) { return r.value(); });
}

bool GSettingsAccessor::getValueList(const std::uint32_t& key, GValueList& list) const
{
    // The media pool is not a group of plain values, so its list is built from the papers that fit
    // the current settings.
    if (key == SettingKey::mediaPool)
        return paperSizeList(list);
    const GAttributeComposite* group = findGroup(key);
    if (group == nullptr)
        return false;
    // Cleared only once the group is found: a missing group leaves the caller's list as it was. A
    // child of another class stops the read with the earlier values already appended, so the list
    // is complete only when the result is true.
    list.clear();
    const int count = group->entries();
    for (int i = 0; i < count; ++i) {
        const GAttribute* child = group->at(static_cast<std::uint32_t>(i));
        if (child == nullptr || child->isA() != GClassId::GValueAttribute)
            return false;
        list.append(static_cast<const GValueAttribute*>(child)->value());
    }
    return true;
}

std::int32_t GSettingsAccessor::settingsOrientation() const
{
    // Read from the session and not from composite_, which may be a subgroup without an
    // orientation. Stays 0 when the setting is absent.
    std::int16_t orientation = 0;
    session_->settingsAccessor().getValue(SettingKey::orientation, orientation);
    return orientation;
}

void GSettingsAccessor::settingsResolution(std::uint16_t& x, std::uint16_t& y) const
{
    x = 600;
    y = 600;
    GSettingsAccessor group = session_->settingsAccessor();
    if (!group.enterGroup(SettingKey::resolution))
        return;
    std::int16_t gx = 0;
    std::int16_t gy = 0;
    // Both values must be present or the 600 by 600 set above stands: with x at 1200 and no y, the
    // result is 600 by 600, not 1200 by 600.
    if (group.getValue(SettingKey::resolutionX, gx) && group.getValue(SettingKey::resolutionY, gy)) {
        x = static_cast<std::uint16_t>(gx);
        y = static_cast<std::uint16_t>(gy);
    }
}

bool GSettingsAccessor::paperSizeList(GValueList& list) const
{
    const auto* pool =
        dynamic_cast<const GMediaPool*>(findAttribute(SettingKey::mediaPool, GClassId::GMediaPool));
    list.clear();
    if (pool == nullptr)
        return false;
    const std::int32_t orientation = settingsOrientation();
    std::uint16_t x = 600;
    std::uint16_t y = 600;
    settingsResolution(x, y);

    // The widest limits, 0 to 32767 each way, hold unless the pool has entries for the custom size
    // minimum and maximum. They are looked up at the same orientation and resolution as the
    // selection itself.
    GPoint minimum(0, 0);
    GPoint maximum(0x7FFF, 0x7FFF);
    std::int16_t outputPaper = 0;
    session_->settingsAccessor().getValue(SettingKey::outputPaperSwitch, outputPaper);
    // With the output-paper switch on, the custom size limits are not applied and the selection
    // keeps the full range.
    if (outputPaper == 0) {
        if (const GMedia* m = pool->findBySizeCode(customSizeMinimumCode, orientation, x, y))
            minimum = m->size();
        if (const GMedia* m = pool->findBySizeCode(customSizeMaximumCode, orientation, x, y))
            maximum = m->size();
    }
    // The iterator belongs to this function and is deleted on every way out.
    std::unique_ptr<GMediaPoolIterator> it(pool->select(orientation, x, y, minimum, maximum));
    if (!it)
        return false;
    while (it->advance() != 0) {
        const GMedia* medium = it->medium();
        if (medium == nullptr)
            return false;
        list.append(medium->sizeCode());
    }
    return true;
}

// ---- Writes -------------------------------------------------------------------------------

bool GSettingsAccessor::setValue(const std::uint32_t& key, std::int16_t value)
{
    if (readOnly_ || composite_ == nullptr)
        return false;
    // Only the UI-state group creates a missing value on write. The new value already equals the
    // one asked for, so the call ends at the comparison below and records no change. In other
    // groups a missing key makes the write fail.
    if (composite_->key() == SettingKey::uiStateGroup && !hasAttribute(key))
        ensureValue(key, value);
    GValueAttribute* existing = findValueAttribute(key);
    if (existing == nullptr)
        return false;
    // An equal value counts as success but records nothing, so writing 5109 twice records at most
    // one change.
    if (existing->value() == value)
        return true;
    // Recorded before the replacement, while the existing attribute still holds the old value.
    session_->recordChange(existing, nullptr);
    // The changed copy keeps the attribute's other contents. It is a local, so this relies on
    // replaceByKey() not keeping its address.
    GValueAttribute copy(*existing);
    copy.setValue(value);
    composite_->replaceByKey(key, &copy);
    return true;
}

bool GSettingsAccessor::storeString(const std::uint32_t& key, const RWCString& narrow)
{
    if (readOnly_)
        return false;
    // Also covers an accessor without a composite, for which the look-up gives null.
    GStringAttribute* existing = findStringAttribute(key);
    if (existing == nullptr)
        return false;
    const RWCString& stored = existing->value();
    // Lengths are compared first, so memcmp stays within both texts and "ab" differs from "abc".
    // The comparison is by byte, so a change of case alone is a change.
    if (stored.length() == narrow.length() && std::memcmp(stored.data(), narrow.data(), narrow.length()) == 0)
        return true;
    session_->recordChange(existing, nullptr);
    const GStringAttribute replacement(narrow, key);
    composite_->replaceByKey(key, &replacement);
    return true;
}

bool GSettingsAccessor::setString(const std::uint32_t& key, const RWCString& narrow)
{
    return storeString(key, narrow);
}

bool GSettingsAccessor::setWideString(const std::uint32_t& key, const RWWString& wide)
{
    // Checked before the conversion to spare that work; storeString() tests it again for its other
    // caller.
    if (readOnly_)
        return false;
    RWCString narrow;
    toNarrowString(wide, narrow);
    return storeString(key, narrow);
}

bool GSettingsAccessor::ensureValue(const std::uint32_t& key, std::int16_t defaultValue)
{
    if (readOnly_ || composite_ == nullptr)
        return false;
    // An attribute already under the key is left alone, whatever its class or value, and the
    // answer is still true. The default matters only on creation.
    if (!hasAttribute(key))
        composite_->append(new GValueAttribute(defaultValue, key));
    return true;
}

bool GSettingsAccessor::addValueList(const std::uint32_t& key, const GValueList& list)
{
    if (readOnly_ || composite_ == nullptr)
        return false;
    auto* group = new GAttributeComposite(key);
    // The children all get key 0 because getValueList() reads them back by position. An empty list
    // still makes a group, which reads back as an empty list with true.
    for (const std::int16_t value : list)
        group->append(new GValueAttribute(value, 0));
    composite_->append(group);
    return true;
}

bool GSettingsAccessor::recordChange(GAttribute* attribute)
{
    session_->recordChange(attribute, nullptr);
    return true;
}

bool GSettingsAccessor::isChanged(const std::uint32_t& key) const
{
    return session_->wasChanged(key, nullptr);
}

// ---- Media -------------------------------------------------------------------------------

GMedia* GSettingsAccessor::findMediaAtResolutions(std::int16_t paperId, std::int32_t orientation,
                                                  std::uint16_t xResolution, std::uint16_t yResolution) const
{
    // Custom sizes are made by the session for the given resolution, without the pool and without
    // regard to the orientation. Other ids must be in the pool of the current composite, else the
    // result is null.
    if (isCustomSizeId(paperId))
        return session_->createCustomMedia(paperId, xResolution, yResolution);
    const auto* pool =
        dynamic_cast<const GMediaPool*>(findAttribute(SettingKey::mediaPool, GClassId::GMediaPool));
    return pool != nullptr ? pool->findBySizeCode(paperId, orientation, xResolution, yResolution) : nullptr;
}

GMedia* GSettingsAccessor::findMediaAt(std::int16_t paperId, std::int32_t orientation, std::uint16_t resolution) const
{
    return findMediaAtResolutions(paperId, orientation, resolution, resolution);
}

// Uses the document's present orientation and resolution, so the same id can give another medium
// after either changes. Without a complete resolution group it searches at 600 by 600.
GMedia* GSettingsAccessor::findMedia(std::int16_t paperId) const
{
    std::uint16_t x = 600;
    std::uint16_t y = 600;
    settingsResolution(x, y);
    return findMediaAtResolutions(paperId, settingsOrientation(), x, y);
}
