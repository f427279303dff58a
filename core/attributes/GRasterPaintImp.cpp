/*
 * Wraps one bitmap handle and a tag so that several paints can point to the same image. Copying,
 * storing and comparing delegate the picture to the bitmap and add the tag beside it.
 */
#include "GRasterPaintImp.h"

#include "GStoredFields.h"
#include "GraphicAttributeFamily.h"

GOBJECT_DEFINE(GRasterPaintImp)

GRasterPaintImp::GRasterPaintImp(const GBitmap& bitmap) noexcept : bitmap_(bitmap) {}

GRasterPaintImp::GRasterPaintImp(const GRasterPaintImp& other) noexcept
    : GObject(other), bitmap_(other.bitmap_), tag_(other.tag_)
{
}

GRasterPaintImp& GRasterPaintImp::operator=(const GRasterPaintImp& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        bitmap_ = other.bitmap_;
        tag_ = other.tag_;
    }
    return *this;
}

GRasterPaintImp::~GRasterPaintImp() = default;

GBitmap& GRasterPaintImp::bitmap(GBitmap& out) const
{
    out = bitmap_;
    return out;
}

std::uint32_t GRasterPaintImp::binaryStoreSize() const
{
    // The 6 are a 4-byte version word and the 2-byte tag; the bitmap sizes its own record.
    return GObject::binaryStoreSize() + 6 + bitmap_.recursiveStoreSize();
}

template <typename Out> void GRasterPaintImp::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    bitmap_.recursiveSaveOn(out);
    gstored::put(out, tag_);
}

template <typename In> void GRasterPaintImp::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Read into this object's own handle: a record of another class, or a
    // back-reference, fails the input, and a null record leaves no image.
    if (!RWCollectable::recursiveRestoreFrom(in, &bitmap_))
        bitmap_.release();
    // The tag follows the bitmap record in the stream, so it is read even when that record was
    // null.
    gstored::get(in, tag_);
}

GSTORED_FORM_DEFINE(GRasterPaintImp)

int GRasterPaintImp::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = gfamily::sameClass<GRasterPaintImp>(this, other);
    // The tag is compared first, which spares the bitmap comparison when it differs.
    return o && o->tag_ == tag_ && bitmap_.equalTo(&o->bitmap_) ? 1 : 0;
}

void GRasterPaintImp::clearEmbeddedSerials()
{
    bitmap_.clearSerials();
}
