#include "GBin.h"

#include "GStoredFields.h"
#include "PaperHandlingParts.h"

GOBJECT_DEFINE(GBin)

GBin::GBin() = default;

GBin::GBin(const char* name, std::int16_t id, const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), id_(id)
{
}

GBin::GBin(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
           std::int32_t capacity, std::int32_t level, std::int32_t faceCode, std::int32_t auxValueC,
           const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), id_(id), auxValueA_(auxValueA), auxValueB_(auxValueB),
      capacity_(capacity), level_(level), faceCode_(faceCode), auxValueC_(auxValueC)
{
}

GBin::GBin(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
           std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, std::int32_t faceCode,
           std::int32_t auxValueC, const char* displayText, const char* resourceLibrary,
           const std::uint32_t& key)
    : GBin(name, id, auxValueA, auxValueB, capacity, level, faceCode, auxValueC, key)
{
    displayString_ = GDisplayString(stringId, displayText, resourceLibrary);
}

GBin::GBin(const GBin& other) = default;

GBin& GBin::operator=(const GBin& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        name_ = other.name_;
        id_ = other.id_;
        auxValueA_ = other.auxValueA_;
        auxValueB_ = other.auxValueB_;
        capacity_ = other.capacity_;
        level_ = other.level_;
        faceCode_ = other.faceCode_;
        auxValueC_ = other.auxValueC_;
        displayString_ = other.displayString_;
    }
    return *this;
}

GBin::~GBin() = default;

std::int32_t GBin::setLevel(std::int32_t value, std::int32_t percent)
{
    return paperhandling::levelFor(capacity_, value, percent, level_) ? 1 : 0;
}

void GBin::setDisplayString(const GDisplayString& value)
{
    displayString_ = value;
}

void GBin::clearEmbeddedSerials()
{
    displayString_.clearSerials();
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GBin::binaryStoreSize() const
{
    return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 2 + 24 +
           RWCollectable::recordStoreSize(&displayString_);
}

template <typename Out> void GBin::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    gstored::put(out, id_);
    gstored::put(out, auxValueA_);
    gstored::put(out, auxValueB_);
    gstored::put(out, capacity_);
    gstored::put(out, level_);
    gstored::put(out, faceCode_);
    gstored::put(out, auxValueC_);
    displayString_.recursiveSaveOn(out);
}

void GBin::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GBin::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GBin::restoreParts(In& in)
{
    GAttribute::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t stored = 0;
    if (!gstored::get(in, stored))
        return;
    if (stored > version()) {
        refuseRestore();
        return;
    }
    RWCString name;
    std::int16_t id = 0;
    std::int32_t a = 0, b = 0, capacity = 0, level = 0, face = 0, c = 0;
    if (!gstored::get(in, name) || !gstored::get(in, id) || !gstored::get(in, a) || !gstored::get(in, b) ||
        !gstored::get(in, capacity) || !gstored::get(in, level) || !gstored::get(in, face) ||
        !gstored::get(in, c))
        return;
    name_ = name;
    id_ = id;
    auxValueA_ = a;
    auxValueB_ = b;
    capacity_ = capacity;
    level_ = level;
    faceCode_ = face;
    auxValueC_ = c;
    if (stored == version())
        paperhandling::restoreDisplayString(in, displayString_);
}

void GBin::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GBin::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GBin::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GBin*>(other);
    return o && o->name_ == name_ && o->id_ == id_ && o->auxValueA_ == auxValueA_ &&
                   o->auxValueB_ == auxValueB_ && o->auxValueC_ == auxValueC_ && o->capacity_ == capacity_ &&
                   o->level_ == level_ && o->faceCode_ == faceCode_ &&
                   displayString_.equalTo(&o->displayString_)
               ? 1
               : 0;
}

std::int16_t GBin::accept(GPeripheral*)
{
    return 1;
}
