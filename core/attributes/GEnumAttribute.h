#pragma once
// A keyed choice among alternatives. Its children are the choices, all of
// one class (fixed by the first choice), each held once, and one of them
// is the current choice. It reaches a peripheral as a whole, through
// visitEnumAttribute; the media pool is an enumeration of media.
//
// The current choice is always one of the direct children or none: every
// operation that takes a choice out or puts another in its place moves it
// (see each operation). The enumeration takes no reference of its own
// through it.
//
// Stored form: the GAttributeComposite part, u32 version (1), the current
// choice as a polymorphic record (a reference to the child already stored,
// or nil), u16 member class id.

#include "GAttributeComposite.h"
#include "GClassRegistration.h"

#include <cstdint>

class GEnumAttribute : public GAttributeComposite {
    GOBJECT_DECLARE(GEnumAttribute)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0, no choices, no current choice, member class id 0.
    GEnumAttribute();
    /// The given key, no choices, no current choice, member class id 0.
    explicit GEnumAttribute(const std::uint32_t& key);
    /// Shares the choices of `other` and has the same current choice object,
    /// member class id and changed flag.
    GEnumAttribute(const GEnumAttribute& other);
    /// The same as the copy constructor (nothing for itself).
    GEnumAttribute& operator=(const GEnumAttribute& other);
    ~GEnumAttribute() override;

    /// The current choice (owned by the enumeration), or null.
    GAttribute* current() const noexcept { return current_; }
    /// The class id every choice has; 0 until the first choice fixes it.
    RWClassID memberClassId() const noexcept { return memberClassId_; }
    /// Makes current the direct child that is `object` or, for a leaf
    /// child, is equal to it, and returns that child (never the argument
    /// itself unless it is the child). Null when no child matches; the
    /// current choice then stays.
    GAttribute* setCurrent(const GObject* object);
    /// The child after (before) the current choice becomes current. Nothing
    /// changes at the last (first) child or without a current choice; there
    /// is no wrap-around.
    void selectNext();
    void selectPrevious();

    /// GAttributeComposite's + 6 + the current choice's record size (6 for nil).
    std::uint32_t binaryStoreSize() const override;
    /// After the composite part, a version word other than 1 leaves the
    /// current choice and member class id as they were (a current choice
    /// that is no longer a child is dropped). A stored current choice that
    /// is not one of the restored children is not taken: the current choice
    /// is then none.
    GSTORED_FORM
    /// 1 for the same object. Otherwise the composites must be equal; then,
    /// without current choices on either side the member class ids decide;
    /// with one on only one side they differ; with both, the current choices
    /// must be equal and the member class ids too.
    int equalTo(const GObject* other) const override;

    /// Adopts `object` as a new choice, or deletes it (unless a counted
    /// holder has it) when it is refused: when it is no attribute, of
    /// another class than the choices, or equal to a choice already held.
    /// The first choice fixes the member class id, and a choice appended
    /// without a current choice becomes current. Null, and an object the
    /// enumeration already holds, change nothing.
    void append(GObject* object) override;
    /// As GAttributeComposite's; when the current choice is what leaves, the
    /// first remaining child becomes current (none when no child is left).
    GObject* remove(const GObject* object) override;
    /// Found with findByKey (findByClassId), then taken out with remove.
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    /// Drops every choice and the current choice; the member class id stays.
    void clear() override;
    /// A new enumeration of this enumeration's own class (a clone through
    /// copy) with this key and member class id, a fresh serial and changed
    /// flag 1, holding a deep copy of every choice; the copy at the current
    /// choice's position is current.
    GObject* deepCopy() const override;
    /// 764 for this class and any class derived from it.
    RWClassID familyId() const override;
    /// No effect: an enumeration is never merged member by member. Always 0.
    std::int32_t merge(GAttribute* other) override;
    /// The peripheral's visitEnumAttribute with this enumeration (the choices
    /// are not visited one by one); then this enumeration's changed flag is
    /// cleared. A null peripheral gives 0 and changes nothing.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// A replaced current choice hands its place to the replacement.
    void childReplaced(const GAttribute* old, GAttribute* replacement) override;

private:
    /// Puts the current choice on the first child when it no longer is one.
    void keepCurrentAChild();

    GAttribute* current_ = nullptr;
    RWClassID memberClassId_ = 0;
};
