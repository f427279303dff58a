/*
 * Copies, merges, stores and restores the state that attributes share: the GObject part, then a
 * version word and the changed_ flag. saveParts() and restoreParts() must keep the same field
 * order, and binaryStoreSize() must count the same eight bytes. Besides this field by field route,
 * restoreWhole() picks a reader by the class id in a record's header, from a small table filled
 * through addWholeReader().
 */
#include "GAttribute.h"

#include "AttributeStreamIO.h"
#include "GClassRegistration.h"
#include "GStoredFields.h"
#include "RWFile.h"
#include "RWvistream.h"
#include "RWvostream.h"
#include "WholeRecord.h"

#include <array>
#include <cstddef>
#include <type_traits>

GAttribute::GAttribute() noexcept = default;

GAttribute::GAttribute(const std::uint32_t& key) noexcept : GObject(key) {}

GAttribute::GAttribute(const GAttribute& other) noexcept : GObject(other), changed_(other.changed_) {}

GAttribute& GAttribute::operator=(const GAttribute& other) noexcept
{
    if (this != &other) {
        GObject::operator=(other);
        changed_ = other.changed_;
    }
    return *this;
}

GAttribute::~GAttribute() = default;

std::uint32_t GAttribute::binaryStoreSize() const
{
    return GObject::binaryStoreSize() + 8;
}

template <typename Out> void GAttribute::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    // Both branches store version before changed_, the order restoreParts() reads them in.
    if constexpr (std::is_same_v<Out, RWFile>) {
        // One write for both: a spooled page stores some 50,000 attributes.
        const std::uint32_t fields[] = {version(), static_cast<std::uint32_t>(changed_)};
        out.Write(fields, 2);
    } else {
        gstored::put(out, version());
        gstored::put(out, changed_);
    }
}

template <typename In> void GAttribute::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    // On a refused version changed_ keeps its value, although the GObject part has been restored
    // by then.
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::int32_t flag = 0;
    if (attrio::read(in, flag))
        changed_ = flag;
}

GSTORED_FORM_DEFINE(GAttribute)

int GAttribute::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GAttribute, id);
}

std::int32_t GAttribute::merge(GAttribute* other)
{
    // Null or an equal object changes nothing and returns 0. Otherwise the result is the other
    // object's changed_, which can also be 0 after a copy.
    if (!other || !notEqualTo(other))
        return 0;
    GObject::operator=(*other);
    changed_ = other->changed_;
    return changed_;
}

RWvistream& operator>>(RWvistream& s, GAttribute*& p)
{
    p = GClassRegistration::restoreAs<GAttribute>(s);
    return s;
}

RWFile& operator>>(RWFile& f, GAttribute*& p)
{
    p = GClassRegistration::restoreAs<GAttribute>(f);
    return f;
}

// ---- Records in one go -------------------------------------------------------

bool GAttribute::storeWhole(RWFile&) const
{
    // Writes nothing; false tells the caller that no record was stored this way.
    return false;
}

namespace {

struct WholeReaderRow {
    RWClassID id;
    GAttribute::WholeReader reader;
};

// Filled during static initialisation only, so reading it needs no lock; a
// constant-initialised table is there before any class registers.
constinit std::array<WholeReaderRow, 4> wholeReaders{};
constinit std::size_t wholeReaderCount = 0;

} // namespace

bool GAttribute::addWholeReader(RWClassID id, WholeReader reader) noexcept
{
    // A null reader, a fifth class or an id already present is refused, and the first registration
    // stays in force.
    if (!reader || wholeReaderCount == wholeReaders.size())
        return false;
    for (std::size_t i = 0; i < wholeReaderCount; ++i)
        if (wholeReaders[i].id == id)
            return false;
    wholeReaders[wholeReaderCount++] = {id, reader};
    return true;
}

GAttribute* GAttribute::restoreWhole(RWFile& f)
{
    // Null comes back when the header cannot be peeked, its tag differs or its id has no reader.
    // The id is the two bytes after the tag, low byte first.
    const std::uint8_t* head = f.peekHeld(whole::headerBytes);
    if (!head || whole::loadLe16(head) != whole::objectTag)
        return nullptr;
    const RWClassID id = whole::loadLe16(head + 2);
    for (std::size_t i = 0; i < wholeReaderCount; ++i)
        if (wholeReaders[i].id == id)
            return wholeReaders[i].reader(f);
    return nullptr;
}
