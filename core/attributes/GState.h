#pragma once
// The attribute composite that commands and peripherals carry as their
// state (document, page, graphic and default state). It holds at most one
// member per family id and key: installing a member of the same family and
// key replaces the old one in place. Merging another state installs that
// state's differing members and marks them changed, so the peripheral that
// owns this state re-emits exactly those values.
//
// Members installed by merge are shared with the state they came from, not
// copied.
//
// Stored form: the GAttributeComposite part, u32 version (1; read and not
// checked, since nothing follows it).

#include "GAttributeComposite.h"
#include "GClassRegistration.h"
#include "GCountedPtr.h"

#include <cstdint>
#include <memory>
#include <vector>

class GState : public GAttributeComposite {
    GOBJECT_DECLARE(GState)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no members, changed flag 1.
    GState();
    /// The given key, no members, changed flag 1.
    explicit GState(const std::uint32_t& key);
    /// Shares every member of `other` (nothing of what its merges learnt).
    GState(const GState& other);
    GState& operator=(const GState& other);
    ~GState() override;

    /// GAttributeComposite's + 4.
    std::uint32_t binaryStoreSize() const override;
    /// Stored input may hold two members of one family and key; the first
    /// is kept and the later ones are let go, so a restored state keeps the
    /// rule every other operation relies on.
    GSTORED_FORM

    /// Adopts `attribute`. Without a member of its family id and key it is
    /// appended (as GAttributeComposite::append, which lets a non-attribute
    /// go). With one that is equal, `attribute` is deleted (unless a counted
    /// holder has it) and the member stays, changed flag included. With one
    /// that differs, `attribute` takes the member's place and keeps its own
    /// changed flag. Null, and an attribute that already is a member, change
    /// nothing.
    void append(GObject* attribute) override;
    /// With null: nothing. When `other` has this state's family id and key,
    /// each of its members m (as many as it had at the start) is installed:
    /// into a member state of the same family and key by that state's merge;
    /// in place of a differing member of m's family and key, or appended when
    /// there is none, shared and with m's changed flag set to 1; an equal
    /// member stays as it is. Otherwise `other` itself is installed as one
    /// member by the rule of append, shared and flagged 1 when installed.
    /// `other` and its members are never deleted (their holders keep them);
    /// what is installed is shared, so `other` should be held through
    /// counted references, as a command holds its state.
    /// An `other` that contains this state is refused, since the tree would
    /// hold itself. Always 0.
    std::int32_t merge(GAttribute* other) override;

protected:
    /// Refuses a child whose family id and key a child read before has.
    bool keepRestoredChild(const GAttribute& child) const override;

private:
    /// The first direct member with the family id and key of `attribute`, or -1.
    std::int64_t memberLike(const GObject* attribute) const;
    /// Installs a shared `attribute` flagged changed, by the rule of append;
    /// nothing when an equal member is present.
    void install(GAttribute* attribute);
    /// As install, with `index` the member memberLike found for it (-1: none);
    /// true when the member there was equal and stays.
    bool installAt(GAttribute* attribute, std::int64_t index);

    // A member of another state that merge found equal to ours (read back
    // from another page file, say), held with ours: merging it again while
    // ours is still in that place changes nothing, as merging ours would.
    // Members do not change once shared (merge takes an installed member as
    // unchanged by identity), so an equal pair stays equal.
    struct EqualMember {
        GCountedPtr other;
        GCountedPtr ours;
    };
    /// Whether `member` is known equal to our member at `index`.
    bool knownEqual(std::int64_t index, const GAttribute* member) const noexcept;
    void rememberEqual(std::int64_t index, GAttribute* member);
    // By the index of our member; made at the first equal pair, so states
    // that are only merged from never have it.
    std::unique_ptr<std::vector<EqualMember>> equalMembers_;
};
