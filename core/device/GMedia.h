#pragma once
// One paper as the printer sees it at one resolution and one orientation:
// its name, size, printable area, paper size code (GPaperSizeCode.h) and
// media type name. Every size is in dots at the medium's own x and y
// resolution. A medium is a value: size, margins, orientation and
// resolutions never change after construction except by assignment, so
// code that needs another orientation builds a new medium.
//
// Stored form: the GAttribute part, u32 version (1), name, i16 width,
// i16 height, i16 printable width, i16 printable height, i16 printable
// origin x, i16 origin y, i32 orientation, u16 x resolution, u16 y
// resolution, u16 aux value, aux name, media type name, i16 size code.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "GPoint.h"
#include "GRect.h"
#include "GSettingKeys.h"
#include "RWCString.h"

#include <cstdint>

class GMedia : public GAttribute {
    GOBJECT_DECLARE(GMedia)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// A paper's size and margins turned `quarters` quarter turns
    /// counter-clockwise, as the printer turns a page to landscape: width and
    /// height change places and the margins go round with the paper.
    static constexpr void turnQuarters(std::int32_t quarters, std::int32_t& width, std::int32_t& height,
                                       std::int32_t& left, std::int32_t& top, std::int32_t& right,
                                       std::int32_t& bottom) noexcept
    {
        for (std::int32_t q = quarters & 3; q > 0; --q) {
            const std::int32_t w = width, l = left;
            width = height;
            height = w;
            left = bottom;
            bottom = right;
            right = top;
            top = l;
        }
    }

    /// Key 190, empty strings, zero sizes, orientation 0, 600 x 600 dpi,
    /// aux value 0, size code 0.
    GMedia();
    /// Every field given. A null aux name or media type name leaves that
    /// string empty. The size code comes before the resolutions.
    GMedia(const char* name, const GPoint& size, const GPoint& printableSize, const GPoint& printableOrigin,
           std::int32_t orientation, std::int16_t sizeCode, std::uint16_t xResolution,
           std::uint16_t yResolution, const std::uint32_t& key, std::uint16_t auxValue = 0,
           const char* auxName = nullptr, const char* mediaTypeName = nullptr);
    /// Key, serial, changed flag and every field of `other`.
    GMedia(const GMedia& other);
    GMedia& operator=(const GMedia& other);
    ~GMedia() override;

    const RWCString& name() const noexcept { return name_; }
    /// (width, height) in dots.
    const GPoint& size() const noexcept { return size_; }
    /// (width, height) of the printable area in dots.
    const GPoint& printableSize() const noexcept { return printableSize_; }
    /// (left, top) margins: where the printable area starts, in dots.
    const GPoint& printableOrigin() const noexcept { return printableOrigin_; }
    /// Fills `out` with (origin x, origin y, origin x + printable width,
    /// origin y + printable height), 16-bit wrapping, and returns it.
    GRect& printableRect(GRect& out) const noexcept;
    /// (origin x + printable width, origin y + printable height), wrapping.
    GPoint printableFarCorner() const noexcept;
    /// The (right, bottom) margins: size - printable size - origin, wrapping.
    GPoint farMargins() const noexcept;
    /// Orientation in degrees: 0, 90, 180 or 270.
    std::int32_t orientation() const noexcept { return orientation_; }
    std::uint16_t xResolution() const noexcept { return xResolution_; }
    std::uint16_t yResolution() const noexcept { return yResolution_; }
    /// A value carried with the medium; nothing interprets it.
    std::uint16_t auxValue() const noexcept { return auxValue_; }
    void setAuxValue(std::uint16_t value) noexcept { auxValue_ = value; }
    /// A string carried like the aux value. Null sets the empty string.
    const RWCString& auxName() const noexcept { return auxName_; }
    void setAuxName(const char* name);
    /// The media type name the printer-language back-ends send. Null sets
    /// the empty string.
    const RWCString& mediaTypeName() const noexcept { return mediaTypeName_; }
    void setMediaTypeName(const char* name);
    /// The paper size code (see GPaperSizeCode.h).
    std::int16_t sizeCode() const noexcept { return sizeCode_; }
    void setSizeCode(std::int16_t code) noexcept { sizeCode_ = code; }

    /// GAttribute's + 40 + the lengths of the three strings.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GAttribute part; the
    /// fields keep their values. Damaged input leaves every field as it was.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids and keys, byte-equal
    /// names, equal sizes, printable sizes and origins, orientations, both
    /// resolutions, aux values, aux names, media type names and size codes.
    int equalTo(const GObject* other) const override;
    /// The peripheral's visitMedia with this medium; 0 for a null peripheral.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    RWCString name_;
    GPoint size_;
    GPoint printableSize_;
    GPoint printableOrigin_;
    std::int32_t orientation_ = 0;
    std::uint16_t xResolution_ = 600;
    std::uint16_t yResolution_ = 600;
    std::uint16_t auxValue_ = 0;
    RWCString auxName_;
    RWCString mediaTypeName_;
    std::int16_t sizeCode_ = 0;
};

/// Maps any angle in degrees to 0..359: -90 gives 270, -361 gives 359,
/// 450 gives 90.
std::int32_t normalizeDegrees(std::int32_t angle) noexcept;
