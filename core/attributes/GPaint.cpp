/*
 * Stores and restores paints for holders that keep them by counted reference. A paint's own part
 * of a record is only a version word behind the GObject part, while storeHeld and restoreHeld deal
 * with the whole reference record. Their RWFile forms try GColorPaint's whole-record path first
 * and fall back to the polymorphic record; the stream forms use only the latter.
 */
#include "GPaint.h"

#include "GClassIds.h"
#include "GColorPaint.h"
#include "GStoredFields.h"

GPaint::~GPaint() = default;

std::uint32_t GPaint::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 4;
}

template <typename Out> void GPaint::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GPaint::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    (void)acceptVersion(in, version(), OnFailedRead::refuse);
}

GSTORED_FORM_DEFINE(GPaint)

int GPaint::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GPaint, id);
}

template <typename In> void GPaint::restoreHeldFrom(In& in, GCountedPtr& held)
{
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* object = GObject::restoreChild(in, GObject::Holding::counted);
    if (!gstored::good(in)) {
        GObject::dropRestored(in, mark, object);
        return;
    }
    // The cast serves only as a test. An object of another class is dropped and becomes null, so
    // the holder ends up empty, unlike after failed input.
    if (object && !kindCast<GPaint>(object, GClassId::GPaint)) {
        GObject::dropRestored(in, mark, object);
        object = nullptr;
    }
    if (object != held.get())
        held = object;
}

void GPaint::restoreHeld(RWvistream& s, GCountedPtr& held)
{
    restoreHeldFrom(s, held);
}

void GPaint::restoreHeld(RWFile& f, GCountedPtr& held)
{
    // Most paints of a spooled page are solid colours: read in one go.
    if (GColorPaint* whole = GColorPaint::restoreWhole(f)) {
        held = whole;
        return;
    }
    restoreHeldFrom(f, held);
}

void GPaint::storeHeld(RWvostream& s, const GPaint* paint)
{
    s << static_cast<const RWCollectable*>(paint);
}

void GPaint::storeHeld(RWFile& f, const GPaint* paint)
{
    if (!GColorPaint::storeWhole(f, paint))
        f << static_cast<const RWCollectable*>(paint);
}

int equalPaints(const GObject* a, const GObject* b)
{
    // With at least one side null, the pointers match only when both are.
    if (!a || !b)
        return a == b ? 1 : 0;
    return a->equalTo(b) ? 1 : 0;
}
