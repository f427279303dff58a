/*
 * Keeps a composite of items in which equal ones are held once, by filtering in append before the
 * base class stores anything. Saving and restoring leave the items to MPersistentComposite and
 * then handle one trailing version word, in the same order both ways.
 */
#include "GConfiguration.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GConfiguration)

GConfiguration::GConfiguration() = default;

GConfiguration::GConfiguration(const std::uint32_t& key) : MPersistentComposite(key) {}

GConfiguration::GConfiguration(const GConfiguration& other) = default;

GConfiguration& GConfiguration::operator=(const GConfiguration& other)
{
    MPersistentComposite::operator=(other);
    return *this;
}

GConfiguration::~GConfiguration() = default;

std::uint32_t GConfiguration::binaryStoreSize() const
{
    // The 4 bytes are the version word that saveParts writes last; size and saved form must change
    // together.
    return MPersistentComposite::binaryStoreSize() + 4;
}

template <typename Out> void GConfiguration::saveParts(Out& out) const
{
    MPersistentComposite::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GConfiguration::restoreParts(In& in)
{
    MPersistentComposite::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t ignored = 0;
    (void)gstored::get(in, ignored);
}

GSTORED_FORM_DEFINE(GConfiguration)

void GConfiguration::append(GObject* item)
{
    if (!item)
        return;
    if (item->isA() != GClassId::GConfiguration && entries() != 0) {
        for (const GCountedPtr& child : children()) {
            if (item->equalTo(child.get())) {
                // Another holder may still share the item: a counted
                // release deletes it only when it was the last.
                GCountedPtr duplicate(item);
                // Leaving the scope destroys the handle: an item nobody else held goes from one
                // reference to none and is deleted.
                return;
            }
        }
    }
    MPersistentComposite::append(item);
}

GObject* GConfiguration::deepCopy() const
{
    auto* result = new GConfiguration(key());
    for (const GCountedPtr& child : children())
        if (GObject* copy = child->deepCopy())
            result->MPersistentComposite::append(copy);
    return result;
}
