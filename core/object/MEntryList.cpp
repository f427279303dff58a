#include "MEntryList.h"

#include "GStoredFields.h"

MEntryList::~MEntryList() = default;

std::uint32_t MEntryList::binaryStoreSize() const
{
    return MPersistentComposite::binaryStoreSize() + 4;
}

void MEntryList::saveGuts(RWvostream& s) const
{
    MPersistentComposite::saveGuts(s);
    gstored::put(s, version());
}

void MEntryList::saveGuts(RWFile& f) const
{
    MPersistentComposite::saveGuts(f);
    gstored::put(f, version());
}

template <typename In> void MEntryList::restoreParts(In& in)
{
    MPersistentComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

void MEntryList::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void MEntryList::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

void MEntryList::append(GObject*) {}

GObject* MEntryList::deepCopy() const
{
    auto* result = static_cast<MEntryList*>(newSpecies());
    result->setKey(key());
    for (const GCountedPtr& child : children())
        if (GObject* copy = child->deepCopy())
            result->MPersistentComposite::append(copy);
    return result;
}
