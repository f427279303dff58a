#pragma once
// Maps one code of the printing system (a paper, input bin or media type
// code as DEVMODEs and device-capability queries use it) to the driver's
// own id for the same thing, with the string-resource id of its display
// name.
//
// Stored form: the GObject part, u32 version (1), u32 resource id,
// u16 system id, s16 driver id.

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GResourceMapping : public GObject {
    GOBJECT_DECLARE(GResourceMapping)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The resource id of a mapping without a display string.
    static constexpr std::uint32_t noResource = 0x0FFFFFFF;

    /// Key 0, a fresh serial, resource id noResource, both codes 0.
    GResourceMapping();
    /// The given fields and key, a fresh serial.
    GResourceMapping(std::uint32_t resourceId, std::uint16_t systemId, std::int16_t driverId,
                     const std::uint32_t& key = 0);
    /// Copies key, serial and the three fields.
    GResourceMapping(const GResourceMapping& other);
    /// The same; assignment to itself does nothing.
    GResourceMapping& operator=(const GResourceMapping& other);
    ~GResourceMapping() override;

    /// String-resource id of the display name ("resource id").
    std::uint32_t resourceId() const noexcept { return resourceId_; }
    /// The printing system's code ("system id").
    std::uint16_t systemId() const noexcept { return systemId_; }
    /// The driver's paper size code, tray id or media type id ("driver id").
    std::int16_t driverId() const noexcept { return driverId_; }

    /// The GObject part + 12.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word: the fields keep their values, as
    /// they do when the source fails part way.
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 for the same class id, equal keys
    /// and all three fields equal.
    int equalTo(const GObject* other) const override;

private:
    std::uint32_t resourceId_ = noResource;
    std::uint16_t systemId_ = 0;
    std::int16_t driverId_ = 0;
};
