#pragma once
// The list of every medium the printer supports, kept in its configuration:
// an enumeration whose choices are media. Searches walk it in pool order
// through GMediaPoolIterator and the first match wins.
//
// Only media are ever choices: append lets go of anything else, and a
// restored pool drops children that are not media, so the searches can
// trust every child they see.
//
// Stored form: the GEnumAttribute part, then u32 version (1).

#include "GClassRegistration.h"
#include "GEnumAttribute.h"
#include "GPoint.h"

#include <cstdint>

class GMedia;
class GMediaPoolIterator;

class GMediaPool : public GEnumAttribute {
    GOBJECT_DECLARE(GMediaPool)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no media.
    GMediaPool();
    explicit GMediaPool(const std::uint32_t& key);
    /// Shares the media of `other`, as GEnumAttribute's copy does.
    GMediaPool(const GMediaPool& other);
    GMediaPool& operator=(const GMediaPool& other);
    ~GMediaPool() override;

    /// A new iterator, owned by the caller and positioned before the first
    /// medium, that yields the media with exactly this orientation and these
    /// resolutions whose width lies in minSize.x..maxSize.x and height in
    /// minSize.y..maxSize.y (signed, inclusive). The pool must outlive it.
    GMediaPoolIterator* select(std::int32_t orientation, std::uint16_t xResolution, std::uint16_t yResolution,
                               const GPoint& minSize, const GPoint& maxSize) const;
    /// The same with one resolution for both axes.
    GMediaPoolIterator* select(std::int32_t orientation, std::uint16_t resolution, const GPoint& minSize,
                               const GPoint& maxSize) const;
    /// The first medium in pool order with `sizeCode` among those select
    /// yields for the orientation and resolutions over sizes (0, 0) to
    /// (32767, 32767); null when none. The medium stays the pool's.
    GMedia* findBySizeCode(std::int16_t sizeCode, std::int32_t orientation, std::uint16_t xResolution,
                           std::uint16_t yResolution) const;
    /// The same with one resolution for both axes.
    GMedia* findBySizeCode(std::int16_t sizeCode, std::int32_t orientation, std::uint16_t resolution) const;

    /// Refuses (lets go of, as GEnumAttribute does) anything that is not a
    /// medium; otherwise GEnumAttribute's append.
    void append(GObject* object) override;
    /// A new pool with this key holding a deep copy of every medium; the
    /// copy of the current choice is current.
    GObject* deepCopy() const override;

    /// GEnumAttribute's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// GEnumAttribute's restore, then every child that is not a medium is
    /// dropped and the member class becomes GMedia; the version word is read
    /// and its value ignored.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and GEnumAttribute's
    /// equality.
    int equalTo(const GObject* other) const override;
    /// The node count the last restore read, before anything was dropped.
    std::uint32_t restoredTreeSize() const override;

private:
    friend class GMediaPoolIterator;
    explicit GMediaPool(const GEnumAttribute& choices);
    /// Keeps only media and makes the member class GMedia; the current
    /// choice stays, or moves to the first medium when it was dropped.
    void dropNonMedia();

    std::uint32_t restoredTreeSize_ = 1;
};
