#pragma once
// A paper size the user defines: an id (its paper size code, see
// GPaperSizeCode.h), a name and a width and height in one of four length
// units. It converts between the units with fixed integer factors rounded
// half up, and into device dots at any resolution.
//
// Stored form: the GAttribute part, u32 version (1), i16 id, name,
// i32 unit kind, u32 width, u32 height.

#include "GAttribute.h"
#include "GClassRegistration.h"
#include "RWCString.h"

#include <cstdint>

class GCustomMediaSize : public GAttribute {
    GOBJECT_DECLARE(GCustomMediaSize)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Unit kinds. Any other value is kept, and conversions from or to it
    /// leave the numbers unchanged.
    static constexpr std::int32_t hundredthInch = 0;
    static constexpr std::int32_t millimetre = 1;
    static constexpr std::int32_t tenThousandthInch = 2;
    static constexpr std::int32_t micrometre = 3;

    /// The key of a size in a settings' list of custom sizes (276). No
    /// setting has it: a look-up by key searches the whole settings tree
    /// and takes the first match, so a size keyed like a setting hides it.
    static constexpr std::uint32_t listEntryKey = 0;

    /// A width and height in one unit.
    struct Size {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        bool operator==(const Size&) const = default;
    };

    /// Key 0, id 0, empty name, unit 0, size 0 x 0.
    GCustomMediaSize();
    explicit GCustomMediaSize(const std::uint32_t& key);
    /// The values as given, without conversion.
    GCustomMediaSize(std::int16_t id, const RWCString& name, std::int32_t unit, std::uint32_t width,
                     std::uint32_t height, const std::uint32_t& key);
    /// From a size in dots: width dots x 100 / x resolution and height
    /// dots x 100 / y resolution (truncated) in hundredths of an inch, then
    /// converted to `unit`. A resolution of 0 leaves that value 0.
    GCustomMediaSize(std::int16_t id, const RWCString& name, std::uint16_t xResolution,
                     std::uint16_t yResolution, std::int32_t unit, std::uint32_t widthDots,
                     std::uint32_t heightDots, const std::uint32_t& key);
    /// Key, serial, changed flag and every field of `other`.
    GCustomMediaSize(const GCustomMediaSize& other);
    GCustomMediaSize& operator=(const GCustomMediaSize& other);
    ~GCustomMediaSize() override;

    std::int16_t id() const noexcept { return id_; }
    void setId(std::int16_t id) noexcept { id_ = id; }
    const RWCString& name() const noexcept { return name_; }
    void setName(const RWCString& name) { name_ = name; }
    std::int32_t unit() const noexcept { return unit_; }
    /// Width and height in the stored unit.
    Size size() const noexcept { return size_; }
    /// Sets width and height; the unit stays.
    void setSize(std::uint32_t width, std::uint32_t height) noexcept { size_ = Size{width, height}; }
    void setSize(const Size& size) noexcept { size_ = size; }
    /// Sets unit, width and height together; nothing is converted.
    void setSizeInUnit(std::int32_t unit, std::uint32_t width, std::uint32_t height) noexcept;
    void setSizeInUnit(std::int32_t unit, const Size& size) noexcept;
    /// The size converted to `unit` with convertMediaSize.
    Size sizeIn(std::int32_t unit) const noexcept;
    /// Replaces the size by sizeIn(unit) and stores the unit.
    void convertTo(std::int32_t unit) noexcept;
    /// The size in dots: converted to ten-thousandths of an inch (rounded),
    /// then times the resolution / 10000, truncated.
    Size sizeInDots(std::uint16_t xResolution, std::uint16_t yResolution) const noexcept;

    /// GAttribute's + 22 + the name's length.
    std::uint32_t binaryStoreSize() const override;
    /// A version word other than 1 stops after the GAttribute part; the
    /// fields keep their values.
    GSTORED_FORM
    /// 1 for the same object; otherwise equal class ids, keys, ids and
    /// byte-equal names, and equal sizes: as stored with the same unit,
    /// else both converted to micrometres.
    int equalTo(const GObject* other) const override;
    /// Visits nothing (no peripheral takes custom sizes); 0.
    std::int16_t accept(GPeripheral* peripheral) override;

private:
    std::int16_t id_ = 0;
    RWCString name_;
    std::int32_t unit_ = hundredthInch;
    Size size_;
};

/// Writes `size` converted from unit `from` to unit `to` into `result`:
/// each value times the unit pair's multiplier divided by its divisor,
/// rounded half up. The same unit, or a unit outside 0..3 on either side,
/// gives the size unchanged. Results beyond 32 bits saturate.
void convertMediaSize(GCustomMediaSize::Size& result, std::int32_t from, std::int32_t to,
                      const GCustomMediaSize::Size& size) noexcept;
