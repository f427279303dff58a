#pragma once
// A solid colour paint. It owns its colour, which may be absent (the
// back-ends then send no colour).
//
// Stored form: the GPaint part, u32 version (1), the colour as one
// polymorphic record (the null record without colour).

#include "GClassRegistration.h"
#include "GColor.h"
#include "GPaint.h"

#include <cstddef>
#include <cstdint>

class RWStoreTable;

class GColorPaint : public GPaint {
    GOBJECT_DECLARE(GColorPaint)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No colour, key 0.
    GColorPaint() noexcept = default;
    /// Adopts `color` (null allowed); key 0.
    explicit GColorPaint(GColor* color) noexcept;
    /// Key, serial and a copy of the colour.
    GColorPaint(const GColorPaint& other);
    /// Deletes this paint's colour, then as the copy constructor.
    GColorPaint& operator=(const GColorPaint& other);
    ~GColorPaint() override;

    virtual GColor* color() const { return color_; }
    /// Deletes the current colour (unless it is `color`) and adopts `color`.
    virtual GColor* setColor(GColor* color);

    /// setPenColor / setBrushColor.
    void acceptAsPen(GPrinterLanguage* language) override;
    void acceptAsBrush(GPrinterLanguage* language) override;

    /// GPaint's + 4 + the colour's record size (6 without colour).
    std::uint32_t binaryStoreSize() const override;
    /// Deletes the colour and reads the stored one; a record that is no
    /// colour leaves the paint without colour.
    GSTORED_FORM
    /// Same class and key; when both have a colour, equal colours. A paint
    /// without colour equals any colour paint with its key.
    int equalTo(const GObject* other) const override;

    /// Inside a record's store on a file, a paint of exactly this class
    /// holding a colour of exactly GRGBColor, neither stored yet in the
    /// record, is written in one go: the very bytes and numbers of its
    /// record written object by object. False, nothing written, otherwise.
    static bool storeWhole(RWFile& f, const GObject* paint);
    /// Bytes of what storeWhole writes.
    static constexpr std::size_t wholeBytes = 68;
    /// Whether storeWhole would write `paint` in one go in the record
    /// whose objects `table` numbers.
    static bool fitsWhole(const RWStoreTable& table, const GObject* paint);
    /// Puts at `out` the bytes storeWhole writes for a paint that fitsWhole
    /// and numbers its two objects in `table`, as storeWhole does.
    static void putWhole(RWStoreTable& table, const GObject& paint, std::uint8_t* out);
    /// Inside a record's restore from a file held in memory: the paint whose
    /// record storeWhole writes, when the next bytes are exactly such a
    /// record, read in one go and numbered as reading it object by object
    /// would (the caller holds it). Null, nothing read, for anything else,
    /// which is then read the usual way.
    static GColorPaint* restoreWhole(RWFile& f);
    /// True when `bytes` (wholeBytes of them) are such a record with
    /// the versions, lengths and counts restoreWhole takes.
    static bool isWholeRecord(const std::uint8_t* bytes) noexcept;

protected:
    /// Clears the serials of what the stored form holds inside this record.
    void clearEmbeddedSerials() override;

private:
    GColor* color_ = nullptr;
};
