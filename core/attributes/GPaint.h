#pragma once
// The source of a pen's or brush's ink: a solid colour (GColorPaint) or a
// raster pattern (GRasterPaint). Paints are no attributes: pens and brushes
// share them through counted references, and a back-end that sends a pen or
// brush hands itself to the paint, which calls the matching colour or
// pattern operation of the printer language.
//
// Stored form: the GObject part, u32 version (1).

#include "GCountedPtr.h"
#include "GObject.h"

#include <cstddef>
#include <cstdint>

class GPrinterLanguage;

class GPaint : public GObject {
public:
    static constexpr RWClassID classIsA() noexcept { return GClassId::GPaint; }
    static constexpr std::uint32_t version() noexcept { return 1; }

    ~GPaint() override;

    /// The printer language's pen colour or pen pattern operation with this
    /// paint. Null `language` calls nothing.
    virtual void acceptAsPen(GPrinterLanguage* language) = 0;
    /// The same with the brush operations.
    virtual void acceptAsBrush(GPrinterLanguage* language) = 0;

    /// GObject's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused GObject part or version word.
    GSTORED_FORM
    /// 1 for 151 and 751.
    int isKindOf(RWClassID id) const override;

    /// For holders of a counted paint (pens, brushes): reads one reference
    /// record and makes `held` hold what it names. A null record empties
    /// `held`; a paint that is already held changes nothing; a record that is
    /// not a paint is let go and leaves `held` empty. Failed input leaves
    /// `held` as it was.
    static void restoreHeld(RWvistream& s, GCountedPtr& held);
    static void restoreHeld(RWFile& f, GCountedPtr& held);
    /// Stores `paint` as one polymorphic record (as `out << paint`), the
    /// counterpart of restoreHeld.
    static void storeHeld(RWvostream& s, const GPaint* paint);
    static void storeHeld(RWFile& f, const GPaint* paint);

protected:
    GPaint() noexcept = default;
    explicit GPaint(const std::uint32_t& key) noexcept : GObject(key) {}
    GPaint(const GPaint& other) noexcept = default;
    GPaint& operator=(const GPaint& other) noexcept = default;

private:
    template <typename In> static void restoreHeldFrom(In& in, GCountedPtr& held);
};

/// 1 when both are null, or both present and equal by equalTo.
int equalPaints(const GObject* a, const GObject* b);
