/*
 * Extends the composite's stored form with a trailing version word and supplies a deep copy that
 * bypasses the no-op append.
 */
#include "MEntryList.h"

#include "GStoredFields.h"

MEntryList::~MEntryList() = default;

std::uint32_t MEntryList::binaryStoreSize() const
{
    return MPersistentComposite::binaryStoreSize() + 4;
}

template <typename Out> void MEntryList::saveParts(Out& out) const
{
    MPersistentComposite::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void MEntryList::restoreParts(In& in)
{
    MPersistentComposite::restoreGuts(in);
    // A refused composite part ends the restore before the trailing word is read.
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(MEntryList)

void MEntryList::append(GObject*) {}

GObject* MEntryList::deepCopy() const
{
    auto* result = static_cast<MEntryList*>(newSpecies());
    result->setKey(key());
    // A child whose deepCopy yields null is left out of the new list.
    for (const GCountedPtr& child : children())
        if (GObject* copy = child->deepCopy())
            result->MPersistentComposite::append(copy);
    return result;
}
