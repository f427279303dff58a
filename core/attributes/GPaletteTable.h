#pragma once
// The palette of bitmaps and raster stages: an ordered list of colours that
// the table owns. Every colour enters as a copy (except when restored).
//
// Stored form: the GObject part, u32 version (1), u32 count, then each colour
// as a polymorphic record.

#include "GClassRegistration.h"
#include "GColor.h"
#include "GObject.h"
#include "RWTPtrOrderedVector.h"

#include <cstddef>
#include <cstdint>

class GPaletteTable : public GObject {
    GOBJECT_DECLARE(GPaletteTable)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Room for colours the storage starts with, and grows by.
    static constexpr std::size_t storageStep = 64;

    /// Two entries: white (255, 255, 255, alpha 255) at index 0, then black
    /// (0, 0, 0, alpha 255).
    GPaletteTable();
    /// A copy of each colour of `colours`, in order; null pointers are skipped.
    explicit GPaletteTable(const RWTPtrOrderedVector<GColor>& colours);
    /// Copies the GObject part and a copy of each colour of `other`.
    GPaletteTable(const GPaletteTable& other);
    /// Unless `other` is this table: deletes the colours, returns the storage
    /// to 64 entries, then takes the GObject part and a copy of each of the
    /// other's colours.
    GPaletteTable& operator=(const GPaletteTable& other);
    /// Deletes every colour.
    ~GPaletteTable() override;

    /// The colour at `index`, still owned by the table. Throws RWBoundsErr
    /// (nothing changed) when `index` is not below entries().
    GColor* at(std::size_t index) const;
    /// Number of colours.
    int entries() const override;
    /// Room for colours before the storage grows.
    std::size_t capacity() const noexcept { return colours_.capacity(); }
    /// 1 when every entry, as red, green and blue, has red = green = blue
    /// (also for an empty table); else 0.
    int isGray() const;

    /// 1 for the same object; 0 for another class id or key; else 1 when
    /// both hold as many colours and the colours at each index are equal.
    int equalTo(const GObject* other) const override;

    /// The GObject part + 8 + each colour's record size.
    std::uint32_t binaryStoreSize() const override;
    /// Stops, the table unchanged, when a version word is refused. Otherwise
    /// replaces the colours by those read; a record that is null or not a
    /// colour is dropped, and a count larger than the data can hold fails
    /// the stream before anything is read.
    GSTORED_FORM

private:
    void removeColours();

    RWTPtrOrderedVector<GColor> colours_{storageStep};
};
