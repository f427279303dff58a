/*
 * Replays states and members whose record bytes have been read before, leaving the read table as a
 * parse would leave it. restoreState goes through restore, which tries the kept bundles and
 * otherwise parses. During that parse the composite may call claimMembers and then handle its
 * members singly: memberAt and takeMember for a repeat, beginMember and endMember around a real
 * read. Around such reads table->lowestReference is set aside and merged back, which shows whether
 * a record points outside itself. Later references go by number, so replayed objects must enter
 * the table in the original order.
 */
#include "GRepeatedStateMemo.h"

#include "GObject.h"
#include "GStateWriteMemo.h"
#include "RWCollectable.h"
#include "RWFile.h"
#include "RWReadTable.h"
#include "RecordBytes.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The largest value, so that it is neutral when two lowest references are merged with std::min.
constexpr std::size_t noReference = std::numeric_limits<std::size_t>::max();

} // namespace

GObject* GRepeatedStateMemo::restoreState(RWFile& f)
{
    auto* memo = carriedMemo<GRepeatedStateMemo>(f);
    return memo ? memo->restore(f) : GObject::restoreChild(f, GObject::Holding::counted);
}

GObject* GRepeatedStateMemo::sharedMember(RWFile& f, bool& named)
{
    named = false;
    const std::uint16_t tag = GStateWriteMemo::sharedTag;
    // Low byte first: a tag of 0x1234 would be looked for as 34 12.
    const std::uint8_t tagBytes[2] = {static_cast<std::uint8_t>(tag & 0xFF), static_cast<std::uint8_t>(tag >> 8)};
    // peekHeld gives the bytes in place when the file holds them; on null, nextBytesEqual compares
    // instead. Neither moves the position, so a return here leaves the record unread.
    if (const std::uint8_t* next = f.peekHeld(2)) {
        if (std::memcmp(next, tagBytes, 2) != 0)
            return nullptr;
    } else if (f.Error() || !f.nextBytesEqual(tagBytes, 2)) {
        return nullptr;
    }
    // Set before anything can fail, so a caller can tell a name that gave no member from bytes
    // that are no name.
    named = true;
    std::uint16_t read = 0;
    std::uint32_t number = 0;
    auto* memo = carriedMemo<GRepeatedStateMemo>(f);
    RWReadTable* table = f.readTable();
    GObject* member = nullptr;
    const std::vector<RWCollectable*>* inner = nullptr;
    // Only a store's own records may name its members, and never within a
    // member so named.
    if (f.Read(read) && f.Read(number) && memo && memo->loader_ && table && number != 0 &&
        !RWCollectable::classFilterInForce())
        member = memo->loader_->sharedMember(number, inner);
    // The name's bytes are already consumed here, so a missing member has to fail the file. The
    // limit is written as a subtraction to keep a large inner list from overflowing a sum.
    if (!member || !inner || inner->size() >= RWReadTable::maxNamed - table->named) {
        f.SetError();
        return nullptr;
    }
    // Counts the member as well as its inner objects: three inner objects add 4.
    table->named += inner->size() + 1;
    table->entries.push_back({member, false});
    for (RWCollectable* object : *inner)
        table->entries.push_back({object, false});
    return member;
}

void GRepeatedStateMemo::clear() noexcept
{
    // Only the bundles and their turn order go; the members, the credit and the loader stay.
    for (Bundle& bundle : bundles_) {
        bundle.object = GCountedPtr();
        bundle.bytes.clear();
        bundle.inner.clear();
    }
    turns_.reset();
}

void GRepeatedStateMemo::reset() noexcept
{
    clear();
    members_.clear();
    credit_ = startCredit;
    skippedKeeps_ = 0;
}

namespace {

// Whether the next bytes of `f` are `bytes`; nothing is read.
bool bytesAhead(RWFile& f, const std::vector<std::uint8_t>& bytes)
{
    const std::size_t n = bytes.size();
    if (const std::uint8_t* next = f.peekHeld(n))
        return std::memcmp(next, bytes.data(), n) == 0;
    return f.nextBytesEqual(bytes.data(), n);
}

} // namespace

std::size_t GRepeatedStateMemo::findBundle(RWFile& f, std::size_t mark, std::size_t named) const
{
    // A bundle naming its members stands for more objects than its bytes
    // could hold: the record's count of named objects bounds how often.
    const auto fits = [&](const Bundle& b) {
        return b.object && b.mark == mark && b.inner.size() < RWReadTable::maxNamed - named && bytesAhead(f, b.bytes);
    };
    // The guess merely saves comparisons; when it does not fit, all slots are scanned.
    if (const std::size_t guess = turns_.guess(); guess != noBundle && fits(bundles_[guess]))
        return guess;
    for (std::size_t i = 0; i < keptBundles; ++i)
        if (fits(bundles_[i]))
            return i;
    return noBundle;
}

GObject* GRepeatedStateMemo::restore(RWFile& f)
{
    RWReadTable* table = f.readTable();
    // Only inside a record's restore, and never past a class filter.
    if (!table || f.Error() || RWCollectable::classFilterInForce()) {
        clear();
        return GObject::restoreChild(f, GObject::Holding::counted);
    }
    const std::int64_t start = f.CurOffset();
    const std::size_t mark = table->entries.size();
    if (const std::size_t found = findBundle(f, mark, table->named); found != noBundle) {
        const Bundle& kept = bundles_[found];
        // The file is moved only once the copy exists, so a null copy falls through to an ordinary
        // parse from `start`.
        if (auto* copy = static_cast<GObject*>(kept.object->copy())) {
            table->named += kept.inner.size() + 1;
            f.SeekTo(start + static_cast<std::int64_t>(kept.bytes.size()));
            // The numbers the record's objects would have taken.
            table->entries.push_back({copy, false});
            for (RWCollectable* inner : kept.inner)
                table->entries.push_back({inner, false});
            // With a limit of 64, a hit at credit 63 gives 64, not 65.
            credit_ = std::min(credit_ + 2, creditLimit);
            turns_.use(found);
            return copy;
        }
    }
    const std::size_t lowestBefore = table->lowestReference;
    // Starting from noReference, the parse records only its own references. With mark 5, a lowest
    // reference of 6 still counts as self-contained, while 5 or less does not.
    table->lowestReference = noReference;
    claimPending_ = true;
    claimed_ = false;
    claimMark_ = mark;
    GObject* read = GObject::restoreChild(f, GObject::Holding::counted);
    // Withdrawn here too, because a state that never claimed the memo would leave the claim open
    // for a later composite.
    claimPending_ = false;
    const bool selfContained = table->lowestReference == noReference || table->lowestReference > mark;
    // Merged back so that an enclosing read still learns of references made in here.
    table->lowestReference = std::min(lowestBefore, table->lowestReference);
    bool kept = false;
    // The entry at `mark` must be the object returned; a record that merely refers back to an
    // earlier object fails this test.
    if (read && selfContained && !f.Error() && claimed_ && table->entries.size() > mark &&
        table->entries[mark].object == read) {
        // After reset() the first four eligible bundles use up the credit. If none repeats, the
        // next 14 are passed over and the 15th is tried.
        if (credit_ > 0) {
            --credit_;
            kept = keep(f, *read, start, mark);
        } else if (++skippedKeeps_ >= keepProbe) {
            skippedKeeps_ = 0;
            kept = keep(f, *read, start, mark);
        }
    }
    if (!kept)
        turns_.lose();
    return read;
}

bool GRepeatedStateMemo::keep(RWFile& f, GObject& read, std::int64_t start, std::size_t mark)
{
    const std::int64_t end = f.CurOffset();
    // A bundle without bytes would compare equal at any position.
    if (end <= start)
        return false;
    const std::size_t place = turns_.placeFor([this](std::size_t i) { return !bundles_[i].object; });
    Bundle& bundle = bundles_[place];
    // Emptied before its bytes are overwritten: if copying them fails, findBundle skips the slot
    // instead of pairing the old object with new bytes.
    bundle.object = GCountedPtr();
    bundle.inner.clear();
    if (!copyRecordBytes(f, start, bundle.bytes))
        return false;
    bundle.object = GCountedPtr(static_cast<GObject*>(read.copy()));
    if (!bundle.object) {
        bundle.bytes.clear();
        return false;
    }
    bundle.mark = mark;
    const RWReadTable& table = *f.readTable();
    // Starts after the bundle's own entry. These pointers hold no reference; they rely on the kept
    // copy sharing the members of `read`.
    for (std::size_t i = mark + 1; i < table.entries.size(); ++i)
        bundle.inner.push_back(table.entries[i].object);
    turns_.use(place);
    return true;
}

GRepeatedStateMemo* GRepeatedStateMemo::claimMembers(RWFile& f, const GObject& composite) noexcept
{
    auto* memo = carriedMemo<GRepeatedStateMemo>(f);
    const RWReadTable* table = f.readTable();
    // Comparing addresses at claimMark_ admits only the state being restored, not another
    // composite read meanwhile.
    if (!memo || !memo->claimPending_ || !table || table->entries.size() <= memo->claimMark_ ||
        table->entries[memo->claimMark_].object != &composite)
        return nullptr;
    memo->claimPending_ = false; // members of members read the plain way
    memo->claimed_ = true;
    return memo;
}

GObject* GRepeatedStateMemo::memberAt(RWFile& f, std::size_t index)
{
    if (index >= members_.size())
        return nullptr;
    const Member& member = members_[index];
    const RWReadTable* table = f.readTable();
    if (!member.object || !table || f.Error() || table->entries.size() != member.mark)
        return nullptr;
    // Asked for every member of every state read: a held file answers in
    // place.
    const std::size_t n = member.bytes.size();
    if (const std::uint8_t* next = f.peekHeld(n))
        return std::memcmp(next, member.bytes.data(), n) == 0 ? member.object.get() : nullptr;
    return f.nextBytesEqual(member.bytes.data(), n) ? member.object.get() : nullptr;
}

// Call it directly after memberAt gave a member for the same index, with no read between: index,
// table and position are not checked again.
void GRepeatedStateMemo::takeMember(RWFile& f, std::size_t index)
{
    const Member& member = members_[index];
    f.SeekTo(f.CurOffset() + static_cast<std::int64_t>(member.bytes.size()));
    RWReadTable& table = *f.readTable();
    table.entries.push_back({member.object.get(), false});
    for (RWCollectable* inner : member.inner)
        table.entries.push_back({inner, false});
}

// Pair each call with endMember, which merges the saved lowest reference back; without it the
// enclosing read would lose references made earlier.
GRepeatedStateMemo::MemberRead GRepeatedStateMemo::beginMember(RWFile& f)
{
    MemberRead from;
    from.start = f.CurOffset();
    if (RWReadTable* table = f.readTable()) {
        from.mark = table->entries.size();
        from.lowestBefore = table->lowestReference;
        table->lowestReference = noReference;
    }
    return from;
}

void GRepeatedStateMemo::endMember(RWFile& f, std::size_t index, const MemberRead& from, GObject* read)
{
    RWReadTable* table = f.readTable();
    if (!table)
        return;
    const bool selfContained = table->lowestReference == noReference || table->lowestReference > from.mark;
    // Done before the early return below, so references of a member that is not kept still reach
    // the enclosing read.
    table->lowestReference = std::min(from.lowestBefore, table->lowestReference);
    // Growing for index 3 from an empty list makes four slots; the unused ones have no object, and
    // memberAt answers null for them.
    if (index >= members_.size())
        members_.resize(index + 1);
    Member& member = members_[index];
    const std::int64_t end = f.CurOffset();
    // Only a member that is the first object its record numbers, refers to
    // nothing read before it, and lives on in a counted holder is kept. One
    // that is not leaves the member kept before for the records after it
    // (a path's state refers to members its record read before).
    if (!read || !selfContained || f.Error() || end <= from.start || table->entries.size() <= from.mark ||
        table->entries[from.mark].object != read)
        return;
    // Dropped first, so a failed byte copy leaves a slot that memberAt rejects.
    member.object = GCountedPtr();
    member.inner.clear();
    if (!copyRecordBytes(f, from.start, member.bytes))
        return;
    // Unlike a bundle, the member is held itself and not copied, so later records share this very
    // object.
    member.object = GCountedPtr(read);
    member.mark = from.mark;
    for (std::size_t i = from.mark + 1; i < table->entries.size(); ++i)
        member.inner.push_back(table->entries[i].object);
}
