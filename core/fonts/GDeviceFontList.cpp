/*
 * Keeps the fonts of one source as separately owned descriptions, together with a stamp and two
 * optional string tables. Copying duplicates everything the list owns, so two lists never share a
 * description or a table. Restoring empties the list first and then reads as many parts as the
 * stored version has. The pointer in descriptions_ is never null: add creates the object and
 * restoreParts skips nil records, and the loops here dereference it without a check.
 */
#include "GDeviceFontList.h"

#include "GPersistableULong.h"
#include "GStoredFields.h"
#include "GStringAttribute.h"
#include "MAssociationList.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GDeviceFontList)

namespace {

// Gives the caller its own table, or null when there is none, so that copying a list without
// string tables needs no special case.
std::unique_ptr<MAssociationList> copyOf(const std::unique_ptr<MAssociationList>& list)
{
    if (!list)
        return nullptr;
    return std::unique_ptr<MAssociationList>(static_cast<MAssociationList*>(list->deepCopy()));
}

// Looks the number up by wrapping it in a temporary key object. A missing entry and a value that
// is not a GStringAttribute both give null. The result points at text held by the table, so it
// must not be kept once that table is replaced or cleared.
const RWCString* textUnder(const MAssociationList* list, std::uint32_t key)
{
    if (!list)
        return nullptr;
    const GPersistableULong keyObject(key);
    const auto* text = dynamic_cast<const GStringAttribute*>(list->findValue(&keyObject));
    return text ? &text->value() : nullptr;
}

template <typename In> MAssociationList* restoreStrings(In& in)
{
    // The mark has to be taken before the child is read, because dropRestored needs it to discard
    // a child of the wrong class. Such a child and a nil record both end as a null table.
    const std::size_t mark = RWCollectable::restoreMark(in);
    GObject* child = GObject::restoreChild(in, GObject::Holding::owned);
    auto* list = dynamic_cast<MAssociationList*>(child);
    if (!list && child)
        GObject::dropRestored(in, mark, child);
    return list;
}

} // namespace

GDeviceFontList::GDeviceFontList(const std::uint32_t& key) : GObject(key) {}

GDeviceFontList::GDeviceFontList(const GDeviceFontList& other)
    : GObject(other), stamp_(other.stamp_), idStrings_(copyOf(other.idStrings_)),
      keyStrings_(copyOf(other.keyStrings_))
{
    for (const auto& d : other.descriptions_)
        descriptions_.push_back(std::make_unique<GDeviceFontDescription>(*d));
}

GDeviceFontList& GDeviceFontList::operator=(const GDeviceFontList& other)
{
    if (this != &other) {
        // The full copy is made before this list is touched, so an exception while copying leaves
        // the old contents in place; the moves afterwards only hand over pointers.
        GDeviceFontList copied(other);
        GObject::operator=(other);
        descriptions_ = std::move(copied.descriptions_);
        stamp_ = other.stamp_;
        idStrings_ = std::move(copied.idStrings_);
        keyStrings_ = std::move(copied.keyStrings_);
    }
    return *this;
}

// Defined here, where MAssociationList is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
GDeviceFontList::~GDeviceFontList() = default;

void GDeviceFontList::add(const GDeviceFontDescription& description)
{
    descriptions_.push_back(std::make_unique<GDeviceFontDescription>(description));
}

std::int32_t GDeviceFontList::descriptionAt(std::uint32_t i, GDeviceFontDescription& out) const
{
    if (i >= descriptions_.size())
        return 0;
    out = *descriptions_[i];
    return 1;
}

std::int32_t GDeviceFontList::findDescription(TestFn test, void* userValue,
                                              const GDeviceFontDescription*& out) const
{
    if (!test)
        return 0;
    for (const auto& d : descriptions_)
        if (test(*d, userValue)) {
            // The pointer stays good when more fonts are added, since each description is its own
            // heap object and only the vector of pointers grows. Clearing, assigning or restoring
            // the list ends it.
            out = d.get();
            return 1;
        }
    return 0;
}

void GDeviceFontList::clear()
{
    descriptions_.clear();
    stamp_ = 0;
    idStrings_.reset();
    keyStrings_.reset();
}

void GDeviceFontList::setIdStrings(MAssociationList* list)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the table and leave the
    // member dangling, so passing the current table does nothing. setKeyStrings has the same
    // guard.
    if (list != idStrings_.get())
        idStrings_.reset(list);
}

void GDeviceFontList::setKeyStrings(MAssociationList* list)
{
    if (list != keyStrings_.get())
        keyStrings_.reset(list);
}

const RWCString* GDeviceFontList::stringForId(std::uint16_t id) const
{
    return textUnder(idStrings_.get(), id);
}

const RWCString* GDeviceFontList::stringForKey(std::uint32_t key) const
{
    return textUnder(keyStrings_.get(), key);
}

std::uint32_t GDeviceFontList::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 12 bytes are three u32 words: version, count and stamp.
    std::uint32_t size = GObject::binaryStoreSize() + 12;
    for (const auto& d : descriptions_)
        size += RWCollectable::recordStoreSize(d.get());
    size += RWCollectable::recordStoreSize(idStrings_.get());
    size += RWCollectable::recordStoreSize(keyStrings_.get());
    return size;
}

template <typename Out> void GDeviceFontList::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, storedVersion());
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(descriptions_.size()));
    for (const auto& d : descriptions_)
        d->recursiveSaveOn(out);
    gstored::put(out, stamp_);
    // Both tables are written even when null, as nil records, because a version 3 reader expects
    // two records after the stamp.
    out << static_cast<const RWCollectable*>(idStrings_.get());
    out << static_cast<const RWCollectable*>(keyStrings_.get());
}

template <typename In> void GDeviceFontList::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t v = 0;
    if (!gstored::get(in, v))
        return;
    if (v == 0) {
        refuseRestore();
        return;
    }
    // Clearing before the count also resets the stamp and both tables, so an older record that
    // lacks them leaves 0 and null rather than the previous values.
    clear();
    std::uint32_t n = 0;
    if (!gstored::get(in, n))
        return;
    // Every record takes at least a nil record's bytes.
    if (!gstored::fits(in, n, RWCollectable::nilStoreSize)) {
        gstored::fail(in);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::size_t mark = RWCollectable::restoreMark(in);
        GObject* child = GObject::restoreChild(in, Holding::owned);
        auto* d = dynamic_cast<GDeviceFontDescription*>(child);
        // Nil records and children of another class are passed over, so the list can end up with
        // fewer than n descriptions.
        if (d)
            descriptions_.emplace_back(d);
        else if (child)
            GObject::dropRestored(in, mark, child);
        // A failure inside the loop discards the descriptions read so far, so a partly read set of
        // fonts is not kept.
        if (!gstored::good(in)) {
            descriptions_.clear();
            return;
        }
    }
    if (v < 2 || !gstored::get(in, stamp_))
        return;
    if (v < 3)
        return;
    idStrings_.reset(restoreStrings(in));
    if (!gstored::good(in))
        return;
    keyStrings_.reset(restoreStrings(in));
}

GSTORED_FORM_DEFINE(GDeviceFontList)

void GDeviceFontList::clearEmbeddedSerials()
{
    for (const auto& d : descriptions_)
        d->clearSerials();
    for (MAssociationList* strings : {idStrings_.get(), keyStrings_.get()})
        if (strings)
            strings->clearSerials();
}

int GDeviceFontList::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GDeviceFontList*>(other);
    if (!o || o->descriptions_.size() != descriptions_.size())
        return 0;
    // Two absent tables count as equal; one absent and one present do not.
    const auto sameList = [](const MAssociationList* a, const MAssociationList* b) {
        return a == b || (a && b && a->equalTo(b));
    };
    if (!sameList(idStrings_.get(), o->idStrings_.get()) ||
        !sameList(keyStrings_.get(), o->keyStrings_.get()))
        return 0;
    // Descriptions are compared by position, so the same fonts in another order make unequal
    // lists.
    for (std::size_t i = 0; i < descriptions_.size(); ++i)
        if (!descriptions_[i]->equalTo(o->descriptions_[i].get()))
            return 0;
    return 1;
}
