#pragma once
// A bitmap handle: a small persistable object sharing one GBitmapImp with
// every copy of it. Copying a handle shares the implementation; the last
// handle to let go deletes it. Bitmaps reach the core from the rendering
// side and from stored journals, so everything read from them is checked.
//
// An empty handle (no implementation) answers isNull with 1; its queries
// answer 0 or null and its conversions deliver nothing.
//
// Stored form: the GObject part, u32 version (1), then the implementation
// as a polymorphic record (null allowed). Handles stored together that
// share one implementation restore sharing it.

#include "GBitmapDescription.h"
#include "GBitmapImp.h"
#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>

class GPaletteTable;

class GBitmap : public GObject {
    GOBJECT_DECLARE(GBitmap)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// An empty handle.
    GBitmap() noexcept;
    /// A new implementation made from `d` (see GBitmapImp); the handle holds
    /// its only reference.
    explicit GBitmap(const GBitmapDescription& d);
    /// Shares the other handle's implementation.
    GBitmap(const GBitmap& other) noexcept;
    /// Nothing for itself; otherwise lets go of the current implementation
    /// and shares the other's.
    GBitmap& operator=(const GBitmap& other) noexcept;
    ~GBitmap() override;

    /// Lets go of the implementation (deleting it with its last reference);
    /// the handle becomes empty.
    void release() noexcept;
    /// Adds one reference to the implementation; the caller balances it with
    /// a release of some handle to it.
    void addRef() noexcept;
    /// The implementation, shared; null for an empty handle.
    GBitmapImp* imp() const noexcept { return imp_; }

    std::int32_t isNull() const noexcept { return imp_ == nullptr; }
    std::int32_t isValid() const noexcept { return 1; }
    GRect bounds() const noexcept;
    std::uint32_t bitsSize() const noexcept;
    std::uint8_t* bits() const noexcept;
    /// Delivered bits per pixel: 4 for 1 bit with 3 planes, 24 for 16 and
    /// 32, otherwise bits per pixel * planes.
    std::uint8_t bitsPerPixel() const noexcept;
    /// Bytes extractRow(…, a, b, …) delivers at most.
    std::uint32_t rowBytesFor(std::int16_t a, std::int16_t b) const noexcept;
    GPaletteTable* palette() const noexcept;
    /// Deletes the implementation's palette and adopts `palette`; an empty
    /// handle deletes `palette`.
    void setPalette(GPaletteTable* palette) noexcept;
    std::int32_t compression() const noexcept;
    std::int32_t isCompressed() const noexcept;
    std::uint32_t expandedSize() const noexcept;
    /// See GBitmapImp::extractRow; an empty handle delivers 0 bytes.
    std::uint32_t extractRow(std::uint8_t* buffer, std::int16_t a, std::int16_t b, std::int16_t row,
                             std::int32_t mode) const noexcept;
    std::uint32_t redMask() const noexcept;
    std::uint32_t greenMask() const noexcept;
    std::uint32_t blueMask() const noexcept;
    std::int32_t hasMasks() const noexcept;
    std::uint8_t rowAlignment() const noexcept;
    std::int16_t rowsPerBand() const noexcept;
    std::uint16_t bandStep() const noexcept;
    std::uint32_t bandExtra() const noexcept;
    std::int32_t isBanded() const noexcept;
    std::int32_t isBottomUp() const noexcept;
    /// See GBitmapImp::ensureOwnBits.
    std::uint8_t* ensureOwnBits();

    /// A bitmap of the same image with fewer bits per pixel:
    ///  - below 8 delivered bits per pixel: a handle sharing this one's
    ///    implementation;
    ///  - 24 delivered bits: an 8-bit bitmap of at most 256 colours in the
    ///    order first met, colours past the 256th taking index 0;
    ///  - then, when the palette has at most 2 entries, a 1-bit bitmap
    ///    (index 0 gives bit 0, any other index bit 1).
    /// Other bitmaps (8-bit indexed without a small palette) share this
    /// one's implementation. An empty handle, or memory that cannot be had,
    /// gives an empty handle.
    GBitmap reduceColors() const;

    /// 1 for the same object; 0 for another class id; 1 when both share one
    /// implementation (or both are empty), or both have one and they are
    /// equal; else 0.
    int equalTo(const GObject* other) const override;
    /// The GObject part + 4 + the implementation's record size (6 when empty).
    std::uint32_t binaryStoreSize() const override;
    /// Stops when a version word is refused. Otherwise lets go of the
    /// implementation and takes the stored one (shared with other handles
    /// of the same restore that name it).
    GSTORED_FORM

protected:
    /// Clears the implementation's serial too: its record is stored inside
    /// this one.
    void clearEmbeddedSerials() override;
    /// Adopts `imp` (one reference taken), for subclasses that build their
    /// own implementation.
    void adopt(GBitmapImp* imp) noexcept;

private:
    GBitmapImp* imp_ = nullptr;
};
