/*
 * Keeps page records in memory by position, in slots that are filled by keepRead or replace,
 * handed out by take and flushed by writeInto. The count held_ follows every change of a slot
 * between empty and filled.
 */
#include "GPageOverlay.h"

#include "MPersistentCompositeOnDisk.h"
#include "MPersistentCompositeOnDiskImp.h"

#include <utility>

void GPageOverlay::put(std::uint32_t position, const GCountedPtr& object, Kind kind)
{
    if (position >= slots_.size()) {
        if (!object)
            return;
        // Positions may arrive with gaps: position 5 in an empty overlay makes six slots, of which
        // 0 to 4 stay Kind::none.
        slots_.resize(static_cast<std::size_t>(position) + 1);
    }
    Slot& slot = slots_[position];
    // A filled slot is uncounted before it is refilled, so replacing 1 of 3 held objects goes 3,
    // 2, 3.
    if (slot.kind != Kind::none)
        --held_;
    slot.object = object;
    slot.kind = object ? kind : Kind::none;
    if (slot.kind != Kind::none)
        ++held_;
}

void GPageOverlay::keepRead(std::uint32_t position, const GCountedPtr& object)
{
    // A replacement made earlier must win over the record as read.
    if (kindAt(position) == Kind::none)
        put(position, object, Kind::read);
}

void GPageOverlay::replace(std::uint32_t position, const GCountedPtr& object)
{
    put(position, object, Kind::replaced);
}

GPageOverlay::Kind GPageOverlay::kindAt(std::uint32_t position) const noexcept
{
    return position < slots_.size() ? slots_[position].kind : Kind::none;
}

GObject* GPageOverlay::at(std::uint32_t position) const noexcept
{
    return position < slots_.size() ? slots_[position].object.get() : nullptr;
}

GCountedPtr GPageOverlay::take(std::uint32_t position)
{
    GCountedPtr taken;
    if (position >= slots_.size() || slots_[position].kind == Kind::none)
        return taken;
    taken = std::move(slots_[position].object);
    slots_[position].kind = Kind::none;
    --held_;
    return taken;
}

void GPageOverlay::writeInto(MPersistentCompositeOnDisk& handle)
{
    std::vector<Slot> slots = std::exchange(slots_, {});
    held_ = 0;
    GCountedPtr store;
    for (std::uint32_t position = 0; position < slots.size(); ++position) {
        // Records merely read back are already in the file unchanged.
        if (slots[position].kind != Kind::replaced)
            continue;
        if (!store)
            store = handle.imp();
        // Replacing keeps every record's position, so the later ones still
        // stand where they were read.
        if (auto* imp = dynamic_cast<MPersistentCompositeOnDiskImp*>(store.get()))
            (void)imp->replaceAt(position, slots[position].object.get());
    }
}
