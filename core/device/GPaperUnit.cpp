/*
 * Implements the part that trays and bins have in common: level arithmetic, field comparison and
 * the two pieces of the stored form. A derived class saves with saveHead, then saveDisplayString.
 * It restores with restoreHead into a separate Head, and adoptHead moves those values into the
 * unit. The helpers are protected, so the derived class decides what stands between or after them
 * and must read in the order it wrote.
 */
#include "GPaperUnit.h"

#include "GStoredFields.h"
#include "PaperHandlingParts.h"

GPaperUnit::GPaperUnit(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
                       std::int32_t capacity, std::int32_t level, const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), id_(id), auxValueA_(auxValueA), auxValueB_(auxValueB),
      capacity_(capacity), level_(level)
{
}

std::int32_t GPaperUnit::setLevel(std::int32_t value, std::int32_t percent)
{
    if (percent == 0) {
        // A sheet count equal to the capacity is refused as well: with capacity 500, 499 is stored
        // and 500 is not.
        if (value >= capacity_)
            return 0;
        level_ = value;
        return 1;
    }
    // The range check keeps the result between 0 and the capacity, so the narrowing cast below
    // cannot overflow. Capacity 250 at 33 percent gives 8250 / 100 = 82.
    if (capacity_ <= 0 || value > 100 || value < 0)
        return 0;
    // The product in 64 bits: a large capacity times 100 overflows 32.
    level_ = static_cast<std::int32_t>(std::int64_t{capacity_} * value / 100);
    return 1;
}

void GPaperUnit::setDisplayString(const GDisplayString& value)
{
    displayString_ = value;
}

void GPaperUnit::clearEmbeddedSerials()
{
    displayString_.clearSerials();
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GPaperUnit::unitStoreSize() const
{
    // 4 bytes for the version, 2 for the id and 16 for the four 32-bit values; a field added to
    // saveHead must be added here.
    return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 2 + 16 +
           RWCollectable::recordStoreSize(&displayString_);
}

template <typename Out> void GPaperUnit::saveHead(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    gstored::put(out, id_);
    gstored::put(out, auxValueA_);
    gstored::put(out, auxValueB_);
    gstored::put(out, capacity_);
    gstored::put(out, level_);
}

template <typename In> bool GPaperUnit::restoreHead(In& in, Head& head)
{
    GAttribute::restoreGuts(in);
    if (restoreRefused())
        return false;
    if (!gstored::get(in, head.version))
        return false;
    // Checked before any field is read, since a newer head may be laid out differently.
    if (head.version > version()) {
        refuseRestore();
        return false;
    }
    return gstored::get(in, head.name) && gstored::get(in, head.id) && gstored::get(in, head.auxValueA) &&
           gstored::get(in, head.auxValueB) && gstored::get(in, head.capacity) &&
           gstored::get(in, head.level);
}

void GPaperUnit::adoptHead(const Head& head)
{
    name_ = head.name;
    id_ = head.id;
    auxValueA_ = head.auxValueA;
    auxValueB_ = head.auxValueB;
    capacity_ = head.capacity;
    level_ = head.level;
}

template <typename Out> void GPaperUnit::saveDisplayString(Out& out) const
{
    displayString_.recursiveSaveOn(out);
}

template <typename In> void GPaperUnit::restoreDisplayString(In& in, const Head& head)
{
    // Versions 0 and 1 end without this record, so for them nothing is read and the current
    // display string stays.
    if (head.version == version())
        paperhandling::restoreDisplayString(in, displayString_);
}

int GPaperUnit::unitEqualTo(const GObject* other) const
{
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GPaperUnit*>(other);
    return o && o->name_ == name_ && o->id_ == id_ && o->auxValueA_ == auxValueA_ &&
                   o->auxValueB_ == auxValueB_ && o->capacity_ == capacity_ && o->level_ == level_ &&
                   displayString_.equalTo(&o->displayString_)
               ? 1
               : 0;
}

// The template bodies live in this source file, so other sources can link only against the stream
// types listed here.
template void GPaperUnit::saveHead(RWvostream&) const;
template void GPaperUnit::saveHead(RWFile&) const;
template bool GPaperUnit::restoreHead(RWvistream&, Head&);
template bool GPaperUnit::restoreHead(RWFile&, Head&);
template void GPaperUnit::saveDisplayString(RWvostream&) const;
template void GPaperUnit::saveDisplayString(RWFile&) const;
template void GPaperUnit::restoreDisplayString(RWvistream&, const Head&);
template void GPaperUnit::restoreDisplayString(RWFile&, const Head&);
