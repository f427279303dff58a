#pragma once
// A raster pattern paint. Its image lives in a GRasterPaintImp that copies
// of the paint share (each copy holds one counted share); the last paint to
// let go deletes it.
//
// The two flags given at construction are kept as the first flag and as
// their OR; the back-ends choose the pattern mode by whether the OR is 0
// and read the first flag when they size a downloaded pattern.
//
// Stored form: the GPaint part, u32 version (1), the implementation as one
// polymorphic record (written once per store however many paints share it),
// i32 first flag, i32 combined flags.

#include "GBitmap.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPaint.h"
#include "GRasterPaintImp.h"

#include <cstdint>

class GRasterPaint : public GPaint {
    GOBJECT_DECLARE(GRasterPaint)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No implementation, both flags 0, key 0.
    GRasterPaint() noexcept = default;
    /// A new implementation sharing `bitmap`'s image; first flag
    /// `firstFlag`, combined flags `firstFlag | secondFlag`; key 0.
    GRasterPaint(const GBitmap& bitmap, std::int32_t firstFlag, std::int32_t secondFlag);
    /// Key, serial and flags; shares the implementation.
    GRasterPaint(const GRasterPaint& other) noexcept = default;
    /// The same, after letting go of this paint's own share.
    GRasterPaint& operator=(const GRasterPaint& other) noexcept;
    ~GRasterPaint() override;

    /// The implementation's tag, 0 without one.
    virtual std::int16_t sharedTag() const;
    /// The implementation's bitmap, shared by every paint that shares it.
    /// Without an implementation one with an empty bitmap is made first.
    virtual GBitmap& bitmap();
    virtual std::int32_t firstFlag() const { return firstFlag_; }
    virtual std::int32_t combinedFlags() const { return combinedFlags_; }
    /// Stores the tag in the implementation; nothing without one.
    virtual void setSharedTag(std::int16_t tag);

    /// The shared implementation, or null.
    GRasterPaintImp* implementation() const noexcept;

    /// setPenPattern / setBrushPattern.
    void acceptAsPen(GPrinterLanguage* language) override;
    void acceptAsBrush(GPrinterLanguage* language) override;

    /// GPaint's + 12 + the implementation's record size (6 without).
    std::uint32_t binaryStoreSize() const override;
    /// Lets go of the current share, then takes a share of the stored
    /// implementation (the same object for every paint of one restore that
    /// names it) and reads the flags.
    GSTORED_FORM
    /// Same class and flags; both without implementation, or equal
    /// implementations. The key is not compared.
    int equalTo(const GObject* other) const override;

protected:
    /// Clears the serials of what the stored form holds inside this record.
    void clearEmbeddedSerials() override;

private:
    GCountedPtr imp_;
    std::int32_t firstFlag_ = 0;
    std::int32_t combinedFlags_ = 0;
};
