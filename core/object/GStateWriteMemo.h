#pragma once
// The drawing commands of a spooled page share most members of their
// graphic states (the pen, the halftone, the colour settings), and every
// command's record stores its state whole. While a store writes its
// records, this memo keeps the bytes of each member of the graphic bundle
// written last: a member that is the same object again is written as those
// bytes instead of being stored field by field once more.
//
// Members are shared between states and are not changed once shared (a
// state merge takes an installed member as unchanged by identity); the
// memo holds each kept member by a counted reference, so it stays that
// object, and checks the key, serial and changed flag of every object in
// its record before using the bytes again. Only a member whose record
// holds no reference record (to itself or to anything before it) is kept,
// so its bytes do not depend on where in a record it stands, and it is
// used again only where none of its objects was stored yet in the record
// (where a fresh store would write references instead). Such a record keeps
// the bytes for the records after it.
//
// A store whose file lives for one run only (a spooled page) may also take
// each kept member into a block of its own, once per file (Sharer): a record
// then names that block (sharedTag and its number) in place of the member's
// bytes. A named member's objects are numbered in the record as if written
// there (so the record may refer to them), but not counted in the bodies
// that hold the name.
//
// A job's shapes mostly take turns with a few states of the same members
// (a brush for each of a few colours): the memo also keeps the bytes of the
// last few state records written whole that came a second time, with the
// members they hold, and a state of the same fields and the very same
// members, numbered from the same place in its record, is written as those
// bytes. Only a state whose record is its own fields and its members
// (StateKind) is written so.
//
// The store hands the memo to its file around each record it writes
// (RWFile::recordMemo); the command being stored and then its state find it
// there. The memo knows objects only as objects: what a state's members are
// and how they store is the composite's to say (MemberKind).

#include "GCountedPtr.h"
#include "KeptInTurns.h"
#include "RWRecordMemo.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class GObject;
class RWCollectable;
class RWFile;

class GStateWriteMemo final : public RWRecordMemo {
public:
    GStateWriteMemo() = default;

    /// What the memo asks of the composite whose members it writes.
    struct MemberKind {
        /// Stores `member` as `f << member` would (possibly faster).
        void (*store)(RWFile& f, const GObject* member);
        /// A stamp of what `object` may change in place without a new
        /// serial (0 when nothing): kept bytes are used only while it stays.
        std::int32_t (*changed)(const GObject& object) noexcept;
    };

    /// Writes kept members once for the whole file: the number a record may
    /// name `bytes` by from now on, 0 when they are not written so.
    class Sharer {
    public:
        virtual std::uint32_t shareMember(const std::uint8_t* bytes, std::size_t size) = 0;

    protected:
        ~Sharer() = default;
    };
    /// What a record holds in place of a member written once for the file:
    /// this tag (no record tag has it), then the u32 number of the member.
    static constexpr std::uint16_t sharedTag = 0x6D53;
    static constexpr std::size_t sharedNameSize = 6;

    /// Members are shared through `sharer` from now on (null: never).
    void setSharer(Sharer* sharer) noexcept { sharer_ = sharer; }

    /// What the memo asks of a state to keep its record whole.
    struct StateKind {
        /// The number of members of `state` when its record holds its
        /// class, key, serial and changed flag, its members and nothing else
        /// that may change (its classes' version words); else -1.
        std::int64_t (*members)(const GObject& state) noexcept;
        /// Member `index` (below that number) of such a state.
        const GObject* (*member)(const GObject& state, std::size_t index) noexcept;
        /// As MemberKind::changed.
        std::int32_t (*changed)(const GObject& object) noexcept;
    };
    /// Gives the states' kind, once, while the core is loaded (called
    /// during static initialisation by the class that stores states).
    static void setStateKind(const StateKind* kind) noexcept;

    /// Stores the state record of a command being saved to `f` (as
    /// `f << state`); the state's members go through the memo `f` carries,
    /// if any.
    static void saveState(RWFile& f, const GObject* state);
    /// The memo `f` carries when `composite` is the state saveState is
    /// writing (asked by the composite's own save, which then writes its
    /// members through it); null otherwise.
    static GStateWriteMemo* claimMembers(RWFile& f, const GObject& composite) noexcept;
    /// Stores member `index` of the claimed composite (as `f << member`).
    void writeMember(RWFile& f, std::size_t index, const GObject* member, const MemberKind& kind);
    /// Forgets every member kept.
    void clear() noexcept;

private:
    // What of an object in a kept record may change in place.
    struct Object {
        const RWCollectable* numbered = nullptr;
        const GObject* object = nullptr; // null: not a persistable object of ours
        std::uint32_t key = 0;
        std::uint32_t serial = 0;
        std::int32_t changed = 0;
        // In a state kept whole: numbered as named rather than written.
        bool named = false;

        /// What of `numbered` may change in place, as `changed` stamps it.
        static Object of(const RWCollectable* numbered, std::int32_t (*changed)(const GObject&) noexcept);
        /// Whether the object is still as this says.
        bool unchanged(std::int32_t (*changed)(const GObject&) noexcept) const noexcept;
    };
    struct Member {
        // The object stored last in this place, not held: its bytes are
        // kept only when it comes again, since most members are new each
        // time (a brush of each shape's own) and keeping costs.
        const GObject* last = nullptr;
        std::uint32_t lastSerial = 0;
        GCountedPtr held;
        std::vector<std::uint8_t> bytes;
        std::vector<Object> objects; // the member first, then its inner objects in store order
        std::uint32_t shared = 0;    // the number of the kept bytes' own block, 0 when none
    };
    enum class Fit : std::uint8_t { use, referenced, stale };
    /// Whether the kept bytes of `member` may stand for `object` here;
    /// `referenced` where only a fresh store's references stand in the way.
    Fit fit(RWFile& f, const Member& member, const GObject* object, const MemberKind& kind) const;
    void keep(RWFile& f, Member& member, const GObject* object, std::int64_t start, std::uint32_t mark,
              const MemberKind& kind);

    // A state record kept whole.
    struct State {
        std::uint16_t classId = 0;
        std::uint32_t key = 0;
        std::uint32_t serial = 0;
        std::int32_t changed = 0;
        // Where the record numbered the state, and how many objects it had
        // named before (a bound on naming more).
        std::uint32_t mark = 0;
        std::uint32_t namedBefore = 0;
        std::vector<GCountedPtr> members;
        std::vector<std::uint8_t> bytes;
        std::vector<Object> objects; // numbered after the state, in store order
        std::uint64_t digest = 0;    // digestOf when kept
        std::uint32_t uses = 0;      // records written from the bytes
    };
    static constexpr std::size_t keptStates = 16;
    static constexpr std::size_t noState = KeptInTurns<keptStates>::none;

    /// Writes `state` from a kept record when one fits it here.
    bool writeKeptState(RWFile& f, const GObject& state, std::size_t members);
    bool stateFits(const RWFile& f, const State& kept, const GObject& state, std::size_t members) const;
    bool keepState(RWFile& f, const GObject& state, std::size_t members, std::int64_t start,
                   std::uint32_t mark, std::uint32_t namedBefore, std::uint64_t digest);

    std::vector<Member> members_;
    // The state saveState is writing, until its composite claims the memo.
    const GObject* pending_ = nullptr;
    Sharer* sharer_ = nullptr;

    std::array<State, keptStates> states_;
    KeptInTurns<keptStates> turns_;
    // Numbers of the objects writeMember named while a state is being
    // stored whole.
    std::vector<std::uint32_t> namedNow_;
    bool collecting_ = false;
    // Keeping a state costs a copy of its record and a look at each of its
    // objects. A state is kept when it comes a second time, told by a
    // digest of what the kept bytes would be checked against (keeping at
    // the first sight cost more than it gained on pages where few states
    // come again), and not again when its bytes went stale unused
    // (something in it changes from record to record). Keeps are paid for
    // by uses (each earns two; a memo starts with a few); where none came
    // (states that come twice only, close together), only now and then.
    bool mayKeep() noexcept;
    static constexpr std::uint32_t keepProbe = 16;
    static constexpr std::size_t startCredit = 4;
    std::size_t credit_ = startCredit;
    std::uint32_t skippedKeeps_ = 0;
    static constexpr std::size_t seenDigests = 32;
    static std::uint64_t digestOf(const GObject& state, std::size_t members, std::uint32_t mark,
                                  std::uint32_t namedBefore) noexcept;
    bool seenBefore(std::uint64_t digest) noexcept;
    std::array<std::uint64_t, seenDigests> seen_{};
    std::size_t nextSeen_ = 0;
};
