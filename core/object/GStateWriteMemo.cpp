#include "GStateWriteMemo.h"

#include "GObject.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"

#include <algorithm>

namespace {

const GStateWriteMemo::StateKind* stateKind = nullptr;

} // namespace

void GStateWriteMemo::setStateKind(const StateKind* kind) noexcept
{
    stateKind = kind;
}

void GStateWriteMemo::saveState(RWFile& f, const GObject* state)
{
    auto* memo = dynamic_cast<GStateWriteMemo*>(f.recordMemo());
    RWStoreTable* table = f.storeTable();
    // Only inside a record's store.
    if (!memo || !state || !table) {
        f << static_cast<const RWCollectable*>(state);
        return;
    }
    bool whole = false;
    std::span<const GCountedPtr> members;
    if (stateKind && !f.Error())
        members = stateKind->members(*state, whole);
    if (whole && memo->writeKeptState(f, *state, members))
        return;
    const std::int64_t start = f.CurOffset();
    const std::uint32_t mark = table->numbered();
    const std::uint32_t namedBefore = mark - table->written();
    const std::uint32_t references = table->references();
    memo->pending_ = state;
    memo->namedNow_.clear();
    memo->collecting_ = whole;
    f << static_cast<const RWCollectable*>(state);
    memo->pending_ = nullptr;
    memo->collecting_ = false;
    // A record with references depends on the numbers around it.
    bool kept = false;
    if (whole && !f.Error() && table->references() == references && table->numbered() > mark &&
        table->at(mark) == state) {
        if (memo->credit_ > 0) {
            --memo->credit_;
            kept = memo->keepState(f, *state, members, start, mark, namedBefore);
        } else if (++memo->skippedKeeps_ >= keepProbe) {
            memo->skippedKeeps_ = 0;
            kept = memo->keepState(f, *state, members, start, mark, namedBefore);
        }
    }
    if (!kept)
        memo->lastState_ = noState;
}

bool GStateWriteMemo::stateFits(const RWFile& f, const State& kept, const GObject& state,
                                std::span<const GCountedPtr> members) const
{
    if (kept.bytes.empty() || kept.serial != state.serial() || kept.members.size() != members.size() ||
        kept.classId != state.isA() || kept.key != state.key())
        return false;
    for (std::size_t i = 0; i < members.size(); ++i)
        if (kept.members[i] != members[i])
            return false;
    const RWStoreTable& table = *f.storeTable();
    if (table.numbered() != kept.mark || table.numbered() - table.written() != kept.namedBefore ||
        stateKind->changed(state) != kept.changed || table.find(&state) >= 0)
        return false;
    // What may change in place, and what a fresh store would write as a
    // reference, rules the bytes out.
    for (const Object& o : kept.objects) {
        if (o.object && (o.object->key() != o.key || o.object->serial() != o.serial ||
                         stateKind->changed(*o.object) != o.changed))
            return false;
        if (table.find(o.numbered) >= 0)
            return false;
    }
    return true;
}

bool GStateWriteMemo::writeKeptState(RWFile& f, const GObject& state, std::span<const GCountedPtr> members)
{
    std::size_t found = noState;
    // States come round in the same order: the one that followed the last
    // one before is asked first.
    if (lastState_ != noState) {
        const std::size_t guess = states_[lastState_].next;
        if (guess != noState && stateFits(f, states_[guess], state, members))
            found = guess;
    }
    for (std::size_t i = 0; found == noState && i < keptStates; ++i)
        if (stateFits(f, states_[i], state, members))
            found = i;
    if (found == noState)
        return false;
    const State& kept = states_[found];
    RWStoreTable& table = *f.storeTable();
    if (f.Write(kept.bytes.data(), kept.bytes.size())) {
        table.add(&state);
        for (std::size_t i = 0; i < kept.objects.size(); ++i) {
            if (kept.named[i])
                table.addNamed(kept.objects[i].numbered);
            else
                table.add(kept.objects[i].numbered);
        }
    }
    credit_ = std::min(credit_ + 2, creditLimit);
    followState(found);
    return true;
}

void GStateWriteMemo::followState(std::size_t kept) noexcept
{
    if (lastState_ != noState)
        states_[lastState_].next = kept;
    lastState_ = kept;
    if (kept != noState)
        states_[kept].used = ++clock_;
}

bool GStateWriteMemo::keepState(RWFile& f, const GObject& state, std::span<const GCountedPtr> members,
                                std::int64_t start, std::uint32_t mark, std::uint32_t namedBefore)
{
    const std::int64_t end = f.CurOffset();
    if (end <= start)
        return false;
    // An empty place, else the one used longest ago.
    std::size_t place = 0;
    for (std::size_t i = 0; i < keptStates; ++i) {
        if (states_[i].bytes.empty()) {
            place = i;
            break;
        }
        if (states_[i].used < states_[place].used)
            place = i;
    }
    State& kept = states_[place];
    kept.members.clear();
    kept.objects.clear();
    kept.named.clear();
    kept.next = noState;
    std::size_t held = 0;
    const std::uint8_t* image = f.heldBytes(held);
    if (image && start >= 0 && static_cast<std::uint64_t>(end) <= held) {
        kept.bytes.assign(image + start, image + end);
    } else {
        kept.bytes.resize(static_cast<std::size_t>(end - start));
        if (!f.SeekTo(start) || !f.Read(kept.bytes.data(), kept.bytes.size()) || f.CurOffset() != end) {
            f.SeekTo(end);
            kept.bytes.clear();
            return false;
        }
    }
    kept.classId = state.isA();
    kept.key = state.key();
    kept.serial = state.serial();
    kept.changed = stateKind->changed(state);
    kept.mark = mark;
    kept.namedBefore = namedBefore;
    // Held, so each pointer stays that member's while the bytes are kept.
    kept.members.assign(members.begin(), members.end());
    const RWStoreTable& table = *f.storeTable();
    kept.objects.reserve(table.numbered() - mark - 1);
    for (std::uint32_t i = mark + 1; i < table.numbered(); ++i) {
        Object o;
        o.numbered = table.at(i);
        o.object = dynamic_cast<const GObject*>(o.numbered);
        if (o.object) {
            o.key = o.object->key();
            o.serial = o.object->serial();
            o.changed = stateKind->changed(*o.object);
        }
        kept.objects.push_back(o);
        kept.named.push_back(std::find(namedNow_.begin(), namedNow_.end(), i) != namedNow_.end());
    }
    followState(place);
    return true;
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
    for (State& kept : states_) {
        kept.bytes.clear();
        kept.members.clear();
        kept.objects.clear();
        kept.named.clear();
    }
    lastState_ = noState;
    namedNow_.clear();
    collecting_ = false;
    credit_ = keptStates;
    skippedKeeps_ = 0;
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
                for (const Object& o : kept.objects) {
                    const std::uint32_t number = table->addNamed(o.numbered);
                    if (collecting_)
                        namedNow_.push_back(number);
                }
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
