#include "GStateWriteMemo.h"

#include "GObject.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RWStoreTable.h"
#include "RecordBytes.h"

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
    auto* memo = carriedMemo<GStateWriteMemo>(f);
    RWStoreTable* table = f.storeTable();
    // Only inside a record's store, and not within a state being kept.
    if (!memo || !state || !table || memo->collecting_) {
        f << static_cast<const RWCollectable*>(state);
        return;
    }
    const std::int64_t count = stateKind && !f.Error() ? stateKind->members(*state) : -1;
    const bool whole = count >= 0;
    const std::size_t members = whole ? static_cast<std::size_t>(count) : 0;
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
        const std::uint64_t digest = digestOf(*state, members, mark, namedBefore);
        if (memo->seenBefore(digest) && memo->mayKeep())
            kept = memo->keepState(f, *state, members, start, mark, namedBefore, digest);
    }
    if (!kept)
        memo->turns_.lose();
}

std::uint64_t GStateWriteMemo::digestOf(const GObject& state, std::size_t members,
                                        std::uint32_t mark, std::uint32_t namedBefore) noexcept
{
    constexpr std::uint64_t prime = 0x100000001B3ull;
    std::uint64_t h = 0xCBF29CE484222325ull;
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * prime; };
    mix(state.isA());
    mix(state.key());
    mix(state.serial());
    mix((std::uint64_t{mark} << 32) | namedBefore);
    for (std::size_t i = 0; i < members; ++i)
        mix(reinterpret_cast<std::uintptr_t>(stateKind->member(state, i)));
    return h;
}

bool GStateWriteMemo::mayKeep() noexcept
{
    if (credit_ > 0) {
        --credit_;
        return true;
    }
    if (++skippedKeeps_ < keepProbe)
        return false;
    skippedKeeps_ = 0;
    return true;
}

bool GStateWriteMemo::seenBefore(std::uint64_t digest) noexcept
{
    for (const std::uint64_t d : seen_)
        if (d == digest)
            return true;
    seen_[nextSeen_] = digest;
    nextSeen_ = (nextSeen_ + 1) % seenDigests;
    return false;
}

bool GStateWriteMemo::stateFits(const RWFile& f, const State& kept, const GObject& state,
                                std::size_t members) const
{
    if (kept.bytes.empty() || kept.serial != state.serial() || kept.members.size() != members ||
        kept.classId != state.isA() || kept.key != state.key())
        return false;
    // A copy of a state stored earlier in the same record (a path's figure
    // drawn with its path's members) differs in where it stands: asked first.
    const RWStoreTable& table = *f.storeTable();
    if (table.numbered() != kept.mark || table.numbered() - table.written() != kept.namedBefore)
        return false;
    for (std::size_t i = 0; i < members; ++i)
        if (kept.members[i].get() != stateKind->member(state, i))
            return false;
    if (stateKind->changed(state) != kept.changed || table.find(&state) >= 0)
        return false;
    // What may change in place, and what a fresh store would write as a
    // reference, rules the bytes out.
    for (const Object& o : kept.objects)
        if (!o.unchanged(stateKind->changed) || table.find(o.numbered) >= 0)
            return false;
    return true;
}

bool GStateWriteMemo::writeKeptState(RWFile& f, const GObject& state, std::size_t members)
{
    std::size_t found = turns_.guess();
    if (found != noState && !stateFits(f, states_[found], state, members))
        found = noState;
    for (std::size_t i = 0; found == noState && i < keptStates; ++i)
        if (stateFits(f, states_[i], state, members))
            found = i;
    if (found == noState)
        return false;
    State& kept = states_[found];
    ++kept.uses;
    credit_ = std::min(credit_ + 2, 4 * keptStates);
    RWStoreTable& table = *f.storeTable();
    if (f.Write(kept.bytes.data(), kept.bytes.size())) {
        table.add(&state);
        for (const Object& o : kept.objects) {
            if (o.named)
                table.addNamed(o.numbered);
            else
                table.add(o.numbered);
        }
    }
    turns_.use(found);
    return true;
}

bool GStateWriteMemo::keepState(RWFile& f, const GObject& state, std::size_t members,
                                std::int64_t start, std::uint32_t mark, std::uint32_t namedBefore,
                                std::uint64_t digest)
{
    const std::int64_t end = f.CurOffset();
    if (end <= start)
        return false;
    // The state kept before, stale now: kept again only where it served.
    std::size_t place = noState;
    for (std::size_t i = 0; i < keptStates && place == noState; ++i)
        if (!states_[i].bytes.empty() && states_[i].digest == digest)
            place = i;
    if (place != noState && states_[place].uses == 0)
        return false;
    if (place == noState)
        place = turns_.placeFor([this](std::size_t i) { return states_[i].bytes.empty(); });
    State& kept = states_[place];
    kept.digest = digest;
    kept.uses = 0;
    kept.members.clear();
    kept.objects.clear();
    if (!copyRecordBytes(f, start, kept.bytes))
        return false;
    kept.classId = state.isA();
    kept.key = state.key();
    kept.serial = state.serial();
    kept.changed = stateKind->changed(state);
    kept.mark = mark;
    kept.namedBefore = namedBefore;
    // Held, so each pointer stays that member's while the bytes are kept.
    kept.members.reserve(members);
    for (std::size_t i = 0; i < members; ++i)
        kept.members.emplace_back(const_cast<GObject*>(stateKind->member(state, i)));
    const RWStoreTable& table = *f.storeTable();
    kept.objects.reserve(table.numbered() - mark - 1);
    for (std::uint32_t i = mark + 1; i < table.numbered(); ++i) {
        kept.objects.push_back(Object::of(table.at(i), stateKind->changed));
        kept.objects.back().named = std::find(namedNow_.begin(), namedNow_.end(), i) != namedNow_.end();
    }
    turns_.use(place);
    return true;
}

GStateWriteMemo* GStateWriteMemo::claimMembers(RWFile& f, const GObject& composite) noexcept
{
    auto* memo = carriedMemo<GStateWriteMemo>(f);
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
    }
    turns_.reset();
    namedNow_.clear();
    collecting_ = false;
    // The digests seen stay: they only tell when keeping may pay.
}

GStateWriteMemo::Object GStateWriteMemo::Object::of(const RWCollectable* numbered,
                                                    std::int32_t (*changed)(const GObject&) noexcept)
{
    Object o;
    o.numbered = numbered;
    o.object = dynamic_cast<const GObject*>(numbered);
    if (o.object) {
        o.key = o.object->key();
        o.serial = o.object->serial();
        o.changed = changed(*o.object);
    }
    return o;
}

bool GStateWriteMemo::Object::unchanged(std::int32_t (*stamp)(const GObject&) noexcept) const noexcept
{
    return !object || (object->key() == key && object->serial() == serial && stamp(*object) == changed);
}

GStateWriteMemo::Fit GStateWriteMemo::fit(RWFile& f, const Member& member, const GObject* object,
                                          const MemberKind& kind) const
{
    if (member.held.get() != object || member.bytes.empty() || f.Error())
        return Fit::stale;
    const RWStoreTable& table = *f.storeTable();
    bool referenced = false;
    for (const Object& o : member.objects) {
        if (!o.unchanged(kind.changed))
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
    if (index < members_.size() && members_[index].held.get() == member && table->find(member) >= 0) {
        // Stored earlier in this record (a path's figure shares its path's
        // members): a reference is written, the kept bytes stay for the
        // records after it, and fit() would say so after looking at each
        // object (kept bytes gone stale meanwhile are found so when next
        // asked).
        kind.store(f, member);
        members_[index].last = member;
        members_[index].lastSerial = member->serial();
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
    if (!copyRecordBytes(f, start, slot.bytes))
        return;
    const RWStoreTable& table = *f.storeTable();
    slot.objects.reserve(table.numbered() - mark);
    for (std::uint32_t i = mark; i < table.numbered(); ++i)
        slot.objects.push_back(Object::of(table.at(i), kind.changed));
    // Held, so the pointer stays this object's while the bytes are kept.
    slot.held = GCountedPtr(const_cast<GObject*>(object));
    if (sharer_)
        slot.shared = sharer_->shareMember(slot.bytes.data(), slot.bytes.size());
}
