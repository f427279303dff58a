#pragma once
// How areas are filled: the paint that gives the ink, shared through a
// counted reference and possibly absent.
//
// Stored form: the GGraphicAttribute part, u32 version (1), the paint as
// one polymorphic record.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GGraphicAttribute.h"
#include "GPaint.h"

#include <cstdint>

class GBrush : public GGraphicAttribute {
    GOBJECT_DECLARE(GBrush)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No paint, key 0.
    GBrush() noexcept = default;
    /// Takes a counted reference on `paint` (null allowed).
    GBrush(GPaint* paint, const std::uint32_t& key) noexcept;
    /// The attribute part; shares the paint.
    GBrush(const GBrush& other) noexcept = default;
    GBrush& operator=(const GBrush& other) noexcept;
    ~GBrush() override;

    /// Nothing when `paint` is the current paint; otherwise the current one
    /// loses this brush's reference (deleted at its last) and `paint` gains one.
    virtual void setPaint(GPaint* paint);
    /// The paint, owned by its counted holders, or null.
    virtual GPaint* paint() const { return static_cast<GPaint*>(paint_.get()); }

    /// Same class and key; both without paint or equal paints.
    int equalTo(const GObject* other) const override;
    /// visitBrush.
    std::int16_t accept(GPeripheral* peripheral) override;

    /// A brush of exactly this class whose paint GColorPaint::storeWhole
    /// writes in one go, none of them stored yet in the record, is written in
    /// one go too.
    bool storeWhole(RWFile& f) const override;
    /// GBrush's whole reader (see GAttribute::restoreWhole): a brush whose
    /// record holds a paint in the form GColorPaint::storeWhole writes.
    static GAttribute* restoreWhole(RWFile& f);

protected:
    /// Clears the serials of what the stored form holds inside this record.
    void clearEmbeddedSerials() override;

private:
    GCountedPtr paint_;
};
