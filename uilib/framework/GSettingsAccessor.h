#pragma once
// Every read and write of a setting in this library goes through an
// accessor: a small value object over one composite of a settings session
// (an attribute composite, or the capabilities' configuration). Lookups search the composite's descendants depth
// first and take the first attribute with the key; one of another class
// than asked counts as absent. Each effective write is recorded with the
// session first, which is what change detection, rule evaluation, revert
// and undo rest on; writes of an equal value record nothing.

#include "RWCString.h"
#include "RWWString.h"

#include <cstdint>

class GAttribute;
class GAttributeComposite;
class GEnumAttribute;
class GMedia;
class GObject;
class GRangeAttribute;
class GSettingsSession;
class GStringAttribute;
class GValueAttribute;
class GValueList;

class GSettingsAccessor {
public:
    enum class Access : std::uint8_t { readWrite, readOnly };

    static constexpr std::int16_t customSizeMaximumCode = 17384;
    static constexpr std::int16_t customSizeMinimumCode = 17385;
    /// Saved custom paper sizes have ids in this range.
    static constexpr std::int16_t firstCustomSizeId = 0x4000;
    static constexpr std::int16_t lastCustomSizeId = 17383;

    /// Read-write unless `access` says otherwise; `composite` may be null.
    GSettingsAccessor(GSettingsSession& session, GObject* composite,
                      Access access = Access::readWrite) noexcept
        : composite_(composite), session_(&session), readOnly_(access == Access::readOnly)
    {
    }

    GObject* composite() const noexcept { return composite_; }
    GSettingsSession& session() const noexcept { return *session_; }

    // ---- Lookups -------------------------------------------------------------------

    /// The first attribute with the key when its class is `classId`.
    GAttribute* findAttribute(const std::uint32_t& key, std::uint16_t classId) const;
    bool hasAttribute(const std::uint32_t& key) const;
    GValueAttribute* findValueAttribute(const std::uint32_t& key) const;
    GRangeAttribute* findRangeAttribute(const std::uint32_t& key) const;
    GStringAttribute* findStringAttribute(const std::uint32_t& key) const;
    GEnumAttribute* findEnumAttribute(const std::uint32_t& key) const;
    /// The attribute with the key when it is a composite (757) or an
    /// enumeration (764).
    GAttributeComposite* findGroup(const std::uint32_t& key) const;
    /// Moves this accessor into the group with the key; false (unchanged)
    /// when there is none.
    bool enterGroup(const std::uint32_t& key);
    GEnumAttribute* findCustomSizeList() const;
    GAttribute* findDefaultOptionSet() const;
    /// A deep copy owned by the caller, or null.
    GAttribute* copyAttribute(const std::uint32_t& key) const;
    /// The composite's replaceByKey: no check, nothing recorded.
    int replaceAttribute(const std::uint32_t& key, const GAttribute* attribute);

    // ---- Reads (true when the attribute exists) ------------------------------------

    bool getValue(const std::uint32_t& key, std::int16_t& value) const;
    bool getString(const std::uint32_t& key, RWCString& narrow) const;
    bool getWideString(const std::uint32_t& key, RWWString& wide) const;
    bool getRangeMax(const std::uint32_t& key, std::int16_t& value) const;
    bool getRangeMin(const std::uint32_t& key, std::int16_t& value) const;
    bool getRangeStep(const std::uint32_t& key, std::int16_t& value) const;
    bool getRangeValue(const std::uint32_t& key, std::int16_t& value) const;
    /// Key 189: the paper sizes available with the current orientation and
    /// resolution. Otherwise the values of the group's children up to the
    /// first child that is no value attribute (false then, the values so
    /// far kept); false with `list` untouched when there is no group.
    bool getValueList(const std::uint32_t& key, GValueList& list) const;

    // ---- Writes (false on a read-only accessor) -------------------------------------

    bool setValue(const std::uint32_t& key, std::int16_t value);
    bool setString(const std::uint32_t& key, const RWCString& narrow);
    bool setWideString(const std::uint32_t& key, const RWWString& wide);
    /// Adds a value attribute when no attribute has the key; not recorded.
    bool ensureValue(const std::uint32_t& key, std::int16_t defaultValue);
    /// Adds a new group of value attributes (key 0) holding `list`, even when
    /// one with the key exists; not recorded.
    bool addValueList(const std::uint32_t& key, const GValueList& list);
    /// Hands `attribute` to the session's record without a key path.
    bool recordChange(GAttribute* attribute);

    /// Whether the key was recorded in the current change.
    bool isChanged(const std::uint32_t& key) const;

    // ---- Media -----------------------------------------------------------------------

    GMedia* findMediaAtResolutions(std::int16_t paperId, std::int32_t orientation, std::uint16_t xResolution,
                                   std::uint16_t yResolution) const;
    GMedia* findMediaAt(std::int16_t paperId, std::int32_t orientation, std::uint16_t resolution) const;
    /// With the orientation and the resolutions of the settings (600 each
    /// when the resolution group is incomplete).
    GMedia* findMedia(std::int16_t paperId) const;

    static bool isCustomSizeId(std::int16_t id) noexcept { return id >= firstCustomSizeId && id <= lastCustomSizeId; }

private:
    bool paperSizeList(GValueList& list) const;
    void settingsResolution(std::uint16_t& x, std::uint16_t& y) const;
    std::int32_t settingsOrientation() const;
    bool storeString(const std::uint32_t& key, const RWCString& narrow);

    GObject* composite_;
    GSettingsSession* session_;
    bool readOnly_;
};
