/*
 * Wraps an embedded composite of font lists, to which the list operations are passed on, and adds
 * the rules for copying, merging and storing them. Plain copies and assignments share the lists
 * through counted references, while deepCopy, merge and appendCopiesOf put in separate copies.
 * Both merge and appendCopiesOf work from a snapshot taken by listsOf, so changing lists_ cannot
 * disturb the walk.
 */
#include "GDeviceFontListComposite.h"

#include "GCountedPtr.h"
#include "GObjectIterator.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"

#include <memory>
#include <vector>

GOBJECT_DEFINE(GDeviceFontListComposite)

namespace {

// The lists of `composite` in order, held while the caller works on them.
std::vector<GCountedPtr> listsOf(const GObject& composite)
{
    // Collecting the lists before any change keeps the iteration finite even when a composite is
    // appended to itself: two lists become four, rather than each new copy being visited in turn.
    std::vector<GCountedPtr> lists;
    std::unique_ptr<GObjectIterator> it(composite.newIterator());
    while (it && (*it)())
        if (GObject* list = it->key())
            lists.emplace_back(list);
    return lists;
}

} // namespace

GDeviceFontListComposite::GDeviceFontListComposite() : GObject(SettingKey::deviceFontList) {}

// A copy keeps the configuration key: a copied configuration must still
// find its device fonts under it.
GDeviceFontListComposite::GDeviceFontListComposite(const GDeviceFontListComposite& other)
    : GObject(other.key()), lists_(other.lists_)
{
}

GDeviceFontListComposite& GDeviceFontListComposite::operator=(const GDeviceFontListComposite& other)
{
    if (this != &other)
        lists_ = other.lists_;
    return *this;
}

GDeviceFontListComposite::~GDeviceFontListComposite() = default;

// ---- Collectable protocol ---------------------------------------------------------

std::uint32_t GDeviceFontListComposite::binaryStoreSize() const
{
    std::uint32_t size = GObject::binaryStoreSize();
    // The version word.
    size += 4;
    size += RWCollectable::recordStoreSize(&lists_);
    return size;
}

template <typename Out> void GDeviceFontListComposite::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    lists_.recursiveSaveOn(out);
}

template <typename In> void GDeviceFontListComposite::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // An unaccepted version returns before the clear below, so the lists held until then remain.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    lists_.clear();
    // Passing the address of lists_ asks for the record to be read into the embedded member. Any
    // other pointer coming back means the record did not restore that member, so the input is
    // failed and the lists are left empty.
    if (RWCollectable::recursiveRestoreFrom(in, &lists_) != &lists_) {
        gstored::fail(in);
        lists_.clear();
    }
}

GSTORED_FORM_DEFINE(GDeviceFontListComposite)

std::uint32_t GDeviceFontListComposite::restoredTreeSize() const
{
    return lists_.restoredTreeSize();
}

void GDeviceFontListComposite::clearEmbeddedSerials()
{
    lists_.clearSerials();
}

int GDeviceFontListComposite::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GDeviceFontListComposite*>(other);
    return o && o->lists_.equalTo(&lists_) ? 1 : 0;
}

GObject* GDeviceFontListComposite::deepCopy() const
{
    // The copy constructor supplies the key but shares the lists. Clearing the result drops only
    // its own references, and the original's lists are then appended as deep copies.
    auto* result = new GDeviceFontListComposite(*this);
    result->lists_.clear();
    result->appendCopiesOf(*this);
    return result;
}

// ---- Lists ------------------------------------------------------------------------------

void GDeviceFontListComposite::add(GObject* list)
{
    lists_.append(list);
}

void GDeviceFontListComposite::prepend(GObject* list)
{
    lists_.prepend(list);
}

GObject* GDeviceFontListComposite::removeByKey(const std::uint32_t& key)
{
    return lists_.removeByKey(key);
}

int GDeviceFontListComposite::replaceByKey(const std::uint32_t& key, const GObject* list)
{
    return lists_.replaceByKey(key, list);
}

GObject* GDeviceFontListComposite::findByKey(const std::uint32_t& key) const
{
    return lists_.findByKey(key);
}

int GDeviceFontListComposite::entries() const
{
    return lists_.entries();
}

void GDeviceFontListComposite::clear()
{
    lists_.clear();
}

GObjectIterator* GDeviceFontListComposite::newIterator() const
{
    return lists_.newIterator();
}

GObject* GDeviceFontListComposite::isComposite() const
{
    return const_cast<GDeviceFontListComposite*>(this);
}

void GDeviceFontListComposite::merge(const GDeviceFontListComposite& other)
{
    if (&other == this)
        return;
    // New lists go to the front one by one, so they end up in reverse order. Merging keys 2, 3, 4
    // into 1, 2 replaces 2 where it stands, then gives 3, 1, 2 and finally 4, 3, 1, 2.
    for (const GCountedPtr& list : listsOf(other)) {
        const std::uint32_t key = list->key();
        if (lists_.findByKey(key))
            lists_.replaceByKey(key, list.get());
        else
            lists_.prepend(list->deepCopy());
    }
}

void GDeviceFontListComposite::appendCopiesOf(const GDeviceFontListComposite& other)
{
    for (const GCountedPtr& list : listsOf(other))
        lists_.append(list->deepCopy());
}
