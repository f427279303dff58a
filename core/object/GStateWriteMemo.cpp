#include "GStateWriteMemo.h"

#include "GObject.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"

void GStateWriteMemo::saveState(RWFile& f, const GObject* state)
{
    auto* memo = dynamic_cast<GStateWriteMemo*>(f.recordMemo());
    // Only inside a record's store.
    if (!memo || !state || !f.storeTable()) {
        f << static_cast<const RWCollectable*>(state);
        return;
    }
    memo->pending_ = state;
    f << static_cast<const RWCollectable*>(state);
    memo->pending_ = nullptr;
}

GStateWriteMemo* GStateWriteMemo::claimMembers(RWFile& f, const GObject& composite) noexcept
{
    RWRecordMemo* carried = f.recordMemo();
    if (!carried)
        return nullptr;
    auto* memo = dynamic_cast<GStateWriteMemo*>(carried);
    if (!memo || memo->pending_ != &composite)
        return nullptr;
    memo->pending_ = nullptr; // members of members are stored the plain way
    return memo;
}

void GStateWriteMemo::clear() noexcept
{
    members_.clear();
    pending_ = nullptr;
}

GStateWriteMemo::Fit GStateWriteMemo::fit(RWFile& f, const Member& member, const GObject* object,
                                          const MemberKind& kind) const
{
    if (member.held.get() != object || member.bytes.empty() || f.Error())
        return Fit::stale;
    const RWStoreTable& table = *f.storeTable();
    bool referenced = false;
    for (const Object& o : member.objects) {
        if (o.object && (o.object->key() != o.key || o.object->serial() != o.serial ||
                         kind.changed(*o.object) != o.changed))
            return Fit::stale;
        if (table.find(o.numbered) >= 0)
            referenced = true; // a fresh store would write a reference here
    }
    return referenced ? Fit::referenced : Fit::use;
}

void GStateWriteMemo::writeMember(RWFile& f, std::size_t index, const GObject* member, const MemberKind& kind)
{
    RWStoreTable* table = f.storeTable();
    if (!member || !table || f.Error()) {
        f << static_cast<const RWCollectable*>(member);
        return;
    }
    const Fit fitted = index < members_.size() ? fit(f, members_[index], member, kind) : Fit::stale;
    if (fitted == Fit::use) {
        const Member& kept = members_[index];
        if (kept.shared != 0 &&
            kept.objects.size() + (table->numbered() - table->written()) < RWReadTable::maxNamed) {
            // Named: numbered as if written, so the record may refer to them.
            if (f.Write(sharedTag) && f.Write(kept.shared))
                for (const Object& o : kept.objects)
                    table->addNamed(o.numbered);
            return;
        }
        if (f.Write(kept.bytes.data(), kept.bytes.size()))
            for (const Object& o : kept.objects)
                table->add(o.numbered);
        return;
    }
    const std::int64_t start = f.CurOffset();
    const std::uint32_t mark = table->numbered();
    const std::uint32_t references = table->references();
    kind.store(f, member);
    if (index >= members_.size())
        members_.resize(index + 1);
    Member& slot = members_[index];
    const bool again = slot.last == member && slot.lastSerial == member->serial();
    slot.last = member;
    slot.lastSerial = member->serial();
    // A member written with references (a record that stored it before, as
    // a path's state does) keeps its bytes for the records after it.
    if (fitted == Fit::referenced)
        return;
    if (slot.held) {
        slot.held = GCountedPtr();
        slot.bytes.clear();
        slot.objects.clear();
        slot.shared = 0;
    }
    // A record with references depends on the numbers around it.
    if (!again || f.Error() || table->references() != references || table->numbered() <= mark ||
        table->at(mark) != member)
        return;
    keep(f, slot, member, start, mark, kind);
}

void GStateWriteMemo::keep(RWFile& f, Member& slot, const GObject* object, std::int64_t start, std::uint32_t mark,
                           const MemberKind& kind)
{
    const std::int64_t end = f.CurOffset();
    if (end <= start)
        return;
    slot.bytes.resize(static_cast<std::size_t>(end - start));
    if (!f.SeekTo(start) || !f.Read(slot.bytes.data(), slot.bytes.size()) || f.CurOffset() != end) {
        f.SeekTo(end);
        slot.bytes.clear();
        return;
    }
    const RWStoreTable& table = *f.storeTable();
    slot.objects.reserve(table.numbered() - mark);
    for (std::uint32_t i = mark; i < table.numbered(); ++i) {
        Object o;
        o.numbered = table.at(i);
        o.object = dynamic_cast<const GObject*>(o.numbered);
        if (o.object) {
            o.key = o.object->key();
            o.serial = o.object->serial();
            o.changed = kind.changed(*o.object);
        }
        slot.objects.push_back(o);
    }
    // Held, so the pointer stays this object's while the bytes are kept.
    slot.held = GCountedPtr(const_cast<GObject*>(object));
    if (sharer_)
        slot.shared = sharer_->shareMember(slot.bytes.data(), slot.bytes.size());
}
