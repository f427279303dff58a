/*
 * Implements a keyed record of three numbers that can be copied, stored, restored and compared.
 * Every operation handles the GObject part first and then the three fields. saveParts and
 * restoreParts must keep the same field order and widths, and binaryStoreSize must agree with
 * them.
 */
#include "GResourceMapping.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GResourceMapping)

GResourceMapping::GResourceMapping() = default;

GResourceMapping::GResourceMapping(std::uint32_t resourceId, std::uint16_t systemId, std::int16_t driverId,
                                   const std::uint32_t& key)
    : GObject(key), resourceId_(resourceId), systemId_(systemId), driverId_(driverId)
{
}

GResourceMapping::GResourceMapping(const GResourceMapping& other) = default;

GResourceMapping& GResourceMapping::operator=(const GResourceMapping& other)
{
    if (this != &other) {
        GObject::operator=(other);
        resourceId_ = other.resourceId_;
        systemId_ = other.systemId_;
        driverId_ = other.driverId_;
    }
    return *this;
}

GResourceMapping::~GResourceMapping() = default;

std::uint32_t GResourceMapping::binaryStoreSize() const
{
    // The 12 bytes are version 4, resource id 4, system id 2 and driver id 2.
    return GObject::binaryStoreSize() + 12;
}

template <typename Out> void GResourceMapping::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, resourceId_);
    gstored::put(out, systemId_);
    gstored::put(out, driverId_);
}

template <typename In> void GResourceMapping::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    std::uint32_t resourceId = 0;
    std::uint16_t systemId = 0;
    std::int16_t driverId = 0;
    // Reading into locals keeps the three fields consistent: if the driver id can't be read, the
    // resource id already read is dropped too. The GObject part has been restored by then.
    if (!gstored::get(in, resourceId) || !gstored::get(in, systemId) || !gstored::get(in, driverId))
        return;
    resourceId_ = resourceId;
    systemId_ = systemId;
    driverId_ = driverId;
}

GSTORED_FORM_DEFINE(GResourceMapping)

int GResourceMapping::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // Comparing class ids first means an object of a derived class with its own id is never equal.
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GResourceMapping*>(other);
    return o && o->resourceId_ == resourceId_ && o->systemId_ == systemId_ && o->driverId_ == driverId_ ? 1 : 0;
}
