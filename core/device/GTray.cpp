/*
 * Implements a paper input that owns at most one medium, on top of the fields GPaperUnit handles.
 * Copying, comparing and storing each let the base do its part first and then treat the medium,
 * which may be absent. The stored order is head, presence word, medium, display string, and
 * saveParts, restoreParts and binaryStoreSize have to agree on it.
 */
#include "GTray.h"

#include "GMedia.h"
#include "GPeripheral.h"
#include "GStoredFields.h"

GOBJECT_DEFINE(GTray)

GTray::GTray() = default;

GTray::GTray(const char* name, std::int16_t id, const std::uint32_t& key)
    : GPaperUnit(name, id, 0, 0, -1, -1, key)
{
}

GTray::GTray(const char* name, std::int16_t id, std::int32_t auxValueA, std::int32_t auxValueB,
             std::int32_t capacity, std::int32_t level, GMedia* medium, const std::uint32_t& key)
    : GPaperUnit(name, id, auxValueA, auxValueB, capacity, level, key), medium_(medium)
{
}

GTray::GTray(std::uint16_t stringId, const char* name, std::int16_t id, std::int32_t auxValueA,
             std::int32_t auxValueB, std::int32_t capacity, std::int32_t level, GMedia* medium,
             const char* displayText, const char* resourceLibrary, const std::uint32_t& key)
    : GTray(name, id, auxValueA, auxValueB, capacity, level, medium, key)
{
    setDisplayString(GDisplayString(stringId, displayText, resourceLibrary));
}

GTray::GTray(const GTray& other)
    : GPaperUnit(other), medium_(other.medium_ ? new GMedia(*other.medium_) : nullptr)
{
}

GTray& GTray::operator=(const GTray& other)
{
    if (this != &other) {
        GPaperUnit::operator=(other);
        // The copy is made before reset deletes the old medium, and the two trays never share one
        // object.
        medium_.reset(other.medium_ ? new GMedia(*other.medium_) : nullptr);
    }
    return *this;
}

GTray::~GTray() = default;

void GTray::setMedium(GMedia* medium)
{
    // Resetting a unique_ptr to the pointer it already holds would delete the medium and keep a
    // dangling pointer, so setting the same medium again does nothing.
    if (medium != medium_.get())
        medium_.reset(medium);
}

GMedia* GTray::takeMedium() noexcept
{
    return medium_.release();
}

void GTray::clearEmbeddedSerials()
{
    GPaperUnit::clearEmbeddedSerials();
    if (medium_)
        medium_->clearSerials();
}

// ---- Stored form ------------------------------------------------------------

std::uint32_t GTray::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 4 is the presence word, which is written even when no medium follows.
    return unitStoreSize() + 4 + (medium_ ? RWCollectable::recordStoreSize(medium_.get()) : 0);
}

template <typename Out> void GTray::saveParts(Out& out) const
{
    saveHead(out);
    gstored::put(out, std::int32_t{medium_ ? 1 : 0});
    if (medium_)
        medium_->recursiveSaveOn(out);
    saveDisplayString(out);
}

template <typename In> void GTray::restoreParts(In& in)
{
    Head head;
    std::int32_t present = 0;
    // Nothing has been assigned to the tray yet, so a failure here leaves its fields as they were.
    if (!restoreHead(in, head) || !gstored::get(in, present))
        return;
    // The tray owns what it reads; a record of another class is dropped.
    GMedia* medium = present == 1 ? GClassRegistration::restoreAs<GMedia>(in) : nullptr;
    // Any presence word other than 1 reads no medium record, and the tray then ends up with none.
    adoptHead(head);
    medium_.reset(medium);
    restoreDisplayString(in, head);
}

GSTORED_FORM_DEFINE(GTray)

int GTray::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!unitEqualTo(other))
        return 0;
    const auto* o = dynamic_cast<const GTray*>(other);
    if (!o)
        return 0;
    // With a medium missing on either side, the trays are equal only when both lack one; past this
    // point both pointers can be used.
    if (!medium_ || !o->medium_)
        return !medium_ && !o->medium_ ? 1 : 0;
    return medium_->equalTo(o->medium_.get());
}

std::int16_t GTray::accept(GPeripheral* peripheral)
{
    return peripheral ? peripheral->visitTray(this) : 0;
}
