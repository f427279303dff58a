#pragma once
// How lines are stroked: a width and the paint that gives the ink. The
// paint is shared through a counted reference and may be absent. A
// back-end's visitPen sends the width, then hands itself to the paint.
//
// Stored form: the GGraphicAttribute part, u32 version (1), i16 width, the
// paint as one polymorphic record (a paint shared by two pens of one store
// is written once and restores as one object).

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GGraphicAttribute.h"
#include "GPaint.h"

#include <cstdint>

class GPen : public GGraphicAttribute {
    GOBJECT_DECLARE(GPen)
    GGRAPHIC_STORED_FORM
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Width 1, no paint, key 0.
    GPen() noexcept = default;
    /// Takes a counted reference on `paint` (null allowed).
    GPen(std::int16_t width, GPaint* paint, const std::uint32_t& key) noexcept;
    /// The attribute part and width; shares the paint.
    GPen(const GPen& other) noexcept = default;
    GPen& operator=(const GPen& other) noexcept;
    ~GPen() override;

    virtual void setWidth(std::int16_t width) { width_ = width; }
    /// Nothing when `paint` is the current paint; otherwise the current one
    /// loses this pen's reference (deleted at its last) and `paint` gains one.
    virtual void setPaint(GPaint* paint);
    virtual std::int16_t width() const { return width_; }
    /// The paint, owned by its counted holders, or null.
    virtual GPaint* paint() const { return static_cast<GPaint*>(paint_.get()); }

    /// Same class, key and width; both without paint or equal paints.
    int equalTo(const GObject* other) const override;
    /// visitPen.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// GPen equality without the class test, for the subclasses.
    int penPartEqual(const GPen& other) const;
    /// Clears the serials of what the stored form holds inside this record.
    void clearEmbeddedSerials() override;

private:
    std::int16_t width_ = 1;
    GCountedPtr paint_;
};
