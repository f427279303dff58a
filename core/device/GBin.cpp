/*
 * Adds a face code and one more value to the paper unit and carries both through construction,
 * assignment, storage and comparison, leaving the other fields to the base class. Saving writes
 * the unit's head, the two values and then the display string, and restoring must read them in
 * that same order.
 */
#include "GBin.h"

#include "GStoredFields.h"

GOBJECT_DEFINE(GBin)

GBin::GBin() = default;

GBin::GBin(const char* name, std::int16_t id, const std::uint32_t& key)
    : GPaperUnit(name, id, 0, 0, -1, -1, key)
{
}

GBin::GBin(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
           std::int32_t capacity, std::int32_t level, std::int32_t faceCode, std::int32_t auxValueC,
           const std::uint32_t& key)
    : GPaperUnit(name, id, auxValueA, auxValueB, capacity, level, key), faceCode_(faceCode),
      auxValueC_(auxValueC)
{
}

GBin::GBin(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
           std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, std::int32_t faceCode,
           std::int32_t auxValueC, const char* displayText, const char* resourceLibrary,
           const std::uint32_t& key)
    : GBin(name, id, auxValueA, auxValueB, capacity, level, faceCode, auxValueC, key)
{
    setDisplayString(GDisplayString(stringId, displayText, resourceLibrary));
}

GBin::GBin(const GBin& other) = default;

GBin& GBin::operator=(const GBin& other)
{
    if (this != &other) {
        GPaperUnit::operator=(other);
        faceCode_ = other.faceCode_;
        auxValueC_ = other.auxValueC_;
    }
    return *this;
}

GBin::~GBin() = default;

// ---- Stored form ------------------------------------------------------------

std::uint32_t GBin::binaryStoreSize() const
{
    // The 8 bytes are the face code and aux value C, 4 each, on top of what the unit counts for
    // itself.
    return unitStoreSize() + 8;
}

template <typename Out> void GBin::saveParts(Out& out) const
{
    saveHead(out);
    gstored::put(out, faceCode_);
    gstored::put(out, auxValueC_);
    saveDisplayString(out);
}

template <typename In> void GBin::restoreParts(In& in)
{
    Head head;
    std::int32_t face = 0, c = 0;
    // Everything is read into locals first, so a refused head or a short read returns before the
    // head is adopted or either value is changed.
    if (!restoreHead(in, head) || !gstored::get(in, face) || !gstored::get(in, c))
        return;
    adoptHead(head);
    faceCode_ = face;
    auxValueC_ = c;
    // The head goes along because its version decides whether a display string follows in the
    // stream.
    restoreDisplayString(in, head);
}

GSTORED_FORM_DEFINE(GBin)

int GBin::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!unitEqualTo(other))
        return 0;
    const auto* o = dynamic_cast<const GBin*>(other);
    return o && o->auxValueC_ == auxValueC_ && o->faceCode_ == faceCode_ ? 1 : 0;
}

std::int16_t GBin::accept(GPeripheral*)
{
    return 1;
}
