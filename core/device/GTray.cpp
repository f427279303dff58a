#include "GTray.h"

#include "GMedia.h"
#include "GPeripheral.h"
#include "GStoredFields.h"
#include "PaperHandlingParts.h"

GOBJECT_DEFINE(GTray)

GTray::GTray() = default;

GTray::GTray(const char* name, std::int16_t id, const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), id_(id)
{
}

GTray::GTray(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
             std::int32_t capacity, std::int32_t level, GMedia* medium, const std::uint32_t& key)
    : GAttribute(key), name_(name ? name : ""), id_(id), auxValueA_(auxValueA), auxValueB_(auxValueB),
      capacity_(capacity), level_(level), medium_(medium)
{
}

GTray::GTray(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
             std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, GMedia* medium,
             const char* displayText, const char* resourceLibrary, const std::uint32_t& key)
    : GTray(name, id, auxValueA, auxValueB, capacity, level, medium, key)
{
    displayString_ = GDisplayString(stringId, displayText, resourceLibrary);
}

GTray::GTray(const GTray& other)
    : GAttribute(other), name_(other.name_), id_(other.id_), auxValueA_(other.auxValueA_),
      auxValueB_(other.auxValueB_), capacity_(other.capacity_), level_(other.level_),
      medium_(other.medium_ ? new GMedia(*other.medium_) : nullptr), displayString_(other.displayString_)
{
}

GTray& GTray::operator=(const GTray& other)
{
    if (this != &other) {
        GAttribute::operator=(other);
        name_ = other.name_;
        id_ = other.id_;
        auxValueA_ = other.auxValueA_;
        auxValueB_ = other.auxValueB_;
        capacity_ = other.capacity_;
        level_ = other.level_;
        medium_.reset(other.medium_ ? new GMedia(*other.medium_) : nullptr);
        displayString_ = other.displayString_;
    }
    return *this;
}

GTray::~GTray() = default;

std::int32_t GTray::setLevel(std::int32_t value, std::int32_t percent)
{
    return paperhandling::levelFor(capacity_, value, percent, level_) ? 1 : 0;
}

void GTray::setMedium(GMedia* medium)
{
    if (medium != medium_.get())
        medium_.reset(medium);
}

GMedia* GTray::takeMedium() noexcept
{
    return medium_.release();
}

void GTray::setDisplayString(const GDisplayString& value)
{
    displayString_ = value;
}

void GTray::clearEmbeddedSerials()
{
    displayString_.clearSerials();
    if (medium_)
        medium_->clearSerials();
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GTray::binaryStoreSize() const
{
    return GAttribute::binaryStoreSize() + 4 + name_.binaryStoreSize() + 2 + 16 + 4 +
           (medium_ ? RWCollectable::recordStoreSize(medium_.get()) : 0) +
           RWCollectable::recordStoreSize(&displayString_);
}

template <typename Out> void GTray::saveParts(Out& out) const
{
    GAttribute::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, name_);
    gstored::put(out, id_);
    gstored::put(out, auxValueA_);
    gstored::put(out, auxValueB_);
    gstored::put(out, capacity_);
    gstored::put(out, level_);
    gstored::put(out, std::int32_t{medium_ ? 1 : 0});
    if (medium_)
        medium_->recursiveSaveOn(out);
    displayString_.recursiveSaveOn(out);
}

void GTray::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GTray::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GTray::restoreParts(In& in)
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
    std::int32_t a = 0, b = 0, capacity = 0, level = 0, present = 0;
    if (!gstored::get(in, name) || !gstored::get(in, id) || !gstored::get(in, a) || !gstored::get(in, b) ||
        !gstored::get(in, capacity) || !gstored::get(in, level) || !gstored::get(in, present))
        return;
    // The tray owns what it reads; a record of another class is dropped.
    GMedia* medium = present == 1 ? GClassRegistration::restoreAs<GMedia>(in) : nullptr;
    name_ = name;
    id_ = id;
    auxValueA_ = a;
    auxValueB_ = b;
    capacity_ = capacity;
    level_ = level;
    medium_.reset(medium);
    if (stored == version())
        paperhandling::restoreDisplayString(in, displayString_);
}

void GTray::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GTray::restoreGuts(RWFile& f)
{
    restoreParts(f);
}

int GTray::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GAttribute::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GTray*>(other);
    if (!o || o->name_ != name_ || o->id_ != id_ || o->auxValueA_ != auxValueA_ || o->auxValueB_ != auxValueB_ ||
        o->capacity_ != capacity_ || o->level_ != level_ || !displayString_.equalTo(&o->displayString_))
        return 0;
    if (!medium_ || !o->medium_)
        return !medium_ && !o->medium_ ? 1 : 0;
    return medium_->equalTo(o->medium_.get());
}

std::int16_t GTray::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitTray(this) : 0;
}
