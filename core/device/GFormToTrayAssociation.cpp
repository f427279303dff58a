/*
 * Holds three ids for one input tray as embedded value attributes, so saving, restoring, comparing
 * and clearing serials all pass through each of them. The order form, tray, media type is the
 * record order of the stored form.
 */
#include "GFormToTrayAssociation.h"

#include "GStoredFields.h"
#include "RWCollectable.h"

GOBJECT_DEFINE(GFormToTrayAssociation)

GFormToTrayAssociation::GFormToTrayAssociation() = default;

// The arguments are all 16-bit integers, so a swapped tray and form compiles silently; the order
// here differs from that of the fields.
GFormToTrayAssociation::GFormToTrayAssociation(std::int16_t tray, std::int16_t form, std::int16_t mediaType)
    : form_(form, 0), tray_(tray, 0), mediaType_(mediaType, 0)
{
}

GFormToTrayAssociation::GFormToTrayAssociation(const GFormToTrayAssociation& other) = default;

GFormToTrayAssociation& GFormToTrayAssociation::operator=(const GFormToTrayAssociation& other)
{
    if (this != &other) {
        // The operator is written out, so the base part has to be assigned by hand.
        GAttribute::operator=(other);
        form_ = other.form_;
        tray_ = other.tray_;
        mediaType_ = other.mediaType_;
    }
    return *this;
}

GFormToTrayAssociation::~GFormToTrayAssociation() = default;

void GFormToTrayAssociation::clearEmbeddedSerials()
{
    form_.clearSerials();
    tray_.clearSerials();
    mediaType_.clearSerials();
}

std::uint32_t GFormToTrayAssociation::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // Each member goes out as a whole record, header included.
    return GAttribute::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(&form_) +
           RWCollectable::recordStoreSize(&tray_) + RWCollectable::recordStoreSize(&mediaType_);
}

template <typename Out> void GFormToTrayAssociation::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    // The three records are of the same class, so only their order tells them apart; restoreParts
    // reads them in the same sequence.
    form_.recursiveSaveOn(out);
    tray_.recursiveSaveOn(out);
    mediaType_.recursiveSaveOn(out);
}

template <typename In> void GFormToTrayAssociation::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Into the members themselves, so a later reference reaches a live object.
    RWCollectable::recursiveRestoreFrom(in, &form_);
    RWCollectable::recursiveRestoreFrom(in, &tray_);
    RWCollectable::recursiveRestoreFrom(in, &mediaType_);
}

GSTORED_FORM_DEFINE(GFormToTrayAssociation)

int GFormToTrayAssociation::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    // The class ids are matched before the cast, and a null argument counts as unequal.
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GFormToTrayAssociation*>(other);
    return o && form_.equalTo(&o->form_) && tray_.equalTo(&o->tray_) && mediaType_.equalTo(&o->mediaType_) ? 1
                                                                                                             : 0;
}

std::int16_t GFormToTrayAssociation::accept(GPeripheral*)
{
    return 1;
}
