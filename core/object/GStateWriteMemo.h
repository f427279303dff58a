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

#include "GCountedPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GAttribute;
class GObject;
class RWCollectable;
class RWFile;

class GStateWriteMemo {
public:
    GStateWriteMemo() = default;
    GStateWriteMemo(const GStateWriteMemo&) = delete;
    GStateWriteMemo& operator=(const GStateWriteMemo&) = delete;

    /// Puts a memo in force on this thread while it lives; the memo in
    /// force before comes back afterwards.
    class Scope {
    public:
        explicit Scope(GStateWriteMemo& memo) noexcept;
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GStateWriteMemo* previous_;
    };

    /// Stores the state record of a command being saved to `f` (as
    /// `f << state`); a graphic bundle's members go through the memo in
    /// force, if any.
    static void saveState(RWFile& f, const GObject* state);
    /// The memo in force when `composite` is the state saveState is
    /// writing (asked once, by the bundle's own save, which then writes its
    /// members through it); null otherwise.
    static GStateWriteMemo* claimMembers(const GObject& composite) noexcept;
    /// Stores member `index` of the claimed bundle (as `f << member`).
    void writeMember(RWFile& f, std::size_t index, const GObject* member);
    /// Forgets every member kept.
    void clear() noexcept;

private:
    // What of an object in a kept record may change in place.
    struct Object {
        const RWCollectable* numbered = nullptr;
        const GObject* object = nullptr;       // null: not a persistable object of ours
        const GAttribute* attribute = nullptr; // null: no changed flag
        std::uint32_t key = 0;
        std::uint32_t serial = 0;
        std::int32_t changed = 0;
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
    };
    enum class Fit : std::uint8_t { use, referenced, stale };
    /// Whether the kept bytes of `member` may stand for `object` here;
    /// `referenced` where only a fresh store's references stand in the way.
    Fit fit(RWFile& f, const Member& member, const GObject* object) const;
    void keep(RWFile& f, Member& member, const GObject* object, std::int64_t start, std::uint32_t mark);

    std::vector<Member> members_;
    bool claimPending_ = false;
};
