/*
 * Pairs two flags of its own with an image object that copies of the paint share through a counted
 * pointer. Changes made through bitmap or setSharedTag therefore show in every copy, while
 * assignment and restore only swap which object this paint points to.
 */
#include "GRasterPaint.h"

#include "GPrinterLanguage.h"
#include "GStoredFields.h"
#include "GraphicAttributeFamily.h"

#include <cstddef>

GOBJECT_DEFINE(GRasterPaint)

GRasterPaint::GRasterPaint(const GBitmap& bitmap, std::int32_t firstFlag, std::int32_t secondFlag)
    : imp_(new GRasterPaintImp(bitmap)), firstFlag_(firstFlag), combinedFlags_(firstFlag | secondFlag)
{
}

GRasterPaint& GRasterPaint::operator=(const GRasterPaint& other) noexcept
{
    if (this != &other) {
        GPaint::operator=(other);
        imp_ = other.imp_;
        firstFlag_ = other.firstFlag_;
        combinedFlags_ = other.combinedFlags_;
    }
    return *this;
}

GRasterPaint::~GRasterPaint() = default;

GRasterPaintImp* GRasterPaint::implementation() const noexcept
{
    // The unchecked cast holds because imp_ is only set from a GRasterPaintImp; restoreParts
    // checks the type first.
    return static_cast<GRasterPaintImp*>(imp_.get());
}

std::int16_t GRasterPaint::sharedTag() const
{
    const GRasterPaintImp* imp = implementation();
    return imp ? imp->tag() : std::int16_t{0};
}

GBitmap& GRasterPaint::bitmap()
{
    // Merely asking changes a paint without an implementation: copies made earlier stay without
    // one, and it no longer equals them.
    if (!imp_)
        imp_ = new GRasterPaintImp;
    return implementation()->bitmapRef();
}

void GRasterPaint::setSharedTag(std::int16_t tag)
{
    if (GRasterPaintImp* imp = implementation())
        imp->setTag(tag);
}

void GRasterPaint::acceptAsPen(GPrinterLanguage* language)
{
    if (language)
        language->setPenPattern(this);
}

void GRasterPaint::acceptAsBrush(GPrinterLanguage* language)
{
    if (language)
        language->setBrushPattern(this);
}

std::uint32_t GRasterPaint::binaryStoreSize() const
{
    // The 12 are the version word and two flags of 4 bytes each.
    return GPaint::binaryStoreSize() + 12 + RWCollectable::recordStoreSize(imp_.get());
}

template <typename Out> void GRasterPaint::saveParts(Out& out) const
{
    GPaint::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(imp_.get());
    // Both are stored because the OR cannot be taken apart: flags 1 and 2 are kept as 1 and 3.
    gstored::put(out, firstFlag_);
    gstored::put(out, combinedFlags_);
}

template <typename In> void GRasterPaint::restoreParts(In& in)
{
    GPaint::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Dropped before the read, so a record that fails leaves no implementation rather than the old
    // one.
    imp_ = nullptr;
    // Counted holding: a second paint naming an implementation read earlier
    // in this restore shares that object, so each holder has its own share.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* read = GObject::restoreChild(in, GObject::Holding::counted);
    // A null record leaves the paint without an implementation; an object of another class is
    // dropped again, and the flags are read either way.
    if (dynamic_cast<GRasterPaintImp*>(read))
        imp_ = read;
    else if (read)
        GObject::dropRestored(in, mark, read);
    gfamily::get(in, firstFlag_, combinedFlags_);
}

GSTORED_FORM_DEFINE(GRasterPaint)

int GRasterPaint::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GRasterPaint>(this, other);
    // The flags are part of what the paint prints: a tile made transparent
    // after its opaque use must reach the printer as a brush of its own.
    return o && firstFlag_ == o->firstFlag_ && combinedFlags_ == o->combinedFlags_ &&
                   equalPaints(imp_.get(), o->imp_.get())
               ? 1
               : 0;
}

void GRasterPaint::clearEmbeddedSerials()
{
    // Reaches the shared object, so the serials are cleared for every paint that holds it.
    if (imp_)
        imp_->clearSerials();
}
