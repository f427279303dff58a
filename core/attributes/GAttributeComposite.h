#pragma once
// The attribute that holds other attributes: an ordered, keyed tree. The
// document settings that travel in the DEVMODE, the configuration lists and
// the states of commands and peripherals are such trees.
//
// Children are shared through counted references: a copy of a composite
// shares its children, and a child lives until its last holder lets go.
// Only attributes are ever children; the order is the order of appending.
//
// Searches run depth first over the descendants in pre-order (a child
// before its own children, one child's subtree before the next child) and
// never test the composite itself, so a match deep inside an early child
// wins over a later direct child. Composites are found but never collected.
//
// Ownership: append adopts its argument (holds it or deletes it); remove
// operations hand the caller the child, or a copy when another holder still
// shares it; find operations return raw pointers owned by the tree; select
// operations and newIterator return new objects owned by the caller;
// replace operations store a deep copy of the replacement.
//
// Capacity: 10 after construction, 64 after clear and at the start of a
// restore; a full list grows by 64.
//
// Stored form: the GAttribute part, u32 version (1), u32 child count, then
// each child as a polymorphic record.

#include "GAttribute.h"
#include "GClassRegistration.h"

#include <cstdint>
#include <vector>

class GAttributeCompositeIterator;

class GAttributeComposite : public GAttribute {
    GOBJECT_DECLARE(GAttributeComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::uint32_t initialCapacity = 10;
    /// Capacity after clear and at the start of a restore.
    static constexpr std::uint32_t clearedCapacity = 64;
    /// Children added each time a full list grows.
    static constexpr std::uint32_t growth = 64;
    /// A restore takes room for at most this many of the children its count
    /// announces at once (the count comes from outside).
    static constexpr std::uint32_t restoreReserveLimit = 256;

    /// Called by apply with a child's counted handle and the caller's value.
    /// The function may put another attribute in the handle.
    using ApplyFunction = void (*)(GCountedPtr* child, std::uintptr_t userValue);
    /// Called by detect; non-zero stops the walk at that child.
    using DetectFunction = int (*)(GCountedPtr* child, std::uintptr_t userValue);

    /// Key 0, no children, changed flag 1.
    GAttributeComposite();
    /// The given key, no children, changed flag 1.
    explicit GAttributeComposite(const std::uint32_t& key);
    /// Key, serial, changed flag and capacity of `other`; every child shared
    /// (each gains one reference, none is copied).
    GAttributeComposite(const GAttributeComposite& other);
    /// The same as the copy constructor, in place of this composite's own
    /// children (nothing for itself).
    GAttributeComposite& operator=(const GAttributeComposite& other);
    /// Every child loses this composite's reference.
    ~GAttributeComposite() override;

    /// The number of children the list holds before it grows.
    std::uint32_t capacity() const noexcept { return capacity_; }
    /// The direct child at `index`, owned by the tree. Raises RWBoundsErr when
    /// `index` is not below entries().
    /// Inline: asked for every member of every command's state.
    GAttribute* at(std::uint32_t index) const
    {
        if (index >= children_.size())
            throwIndexError(index);
        // Only attributes ever get into the list.
        return static_cast<GAttribute*>(children_[index].get());
    }

    // ---- Stored form ----------------------------------------------------------

    /// GAttribute's + 8 + each child's record size.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Stops after a refused base part or a version word other than 1: the
    /// composite keeps the children it had. Otherwise drops its children,
    /// reads the count (bounded by what the input can hold) and adds each
    /// stored child in order. A null record and an object that is no
    /// attribute are dropped, never put in the tree. A tree that would expand
    /// beyond maxRestoredTreeSize (GObject; shared children counted once per
    /// holder) fails the input and leaves no children.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    /// 1 for the same object; otherwise 1 only for equal class ids and keys,
    /// the same child count and children pairwise equal in order. The
    /// changed flags are not compared.
    int equalTo(const GObject* other) const override;

    // ---- Changes -------------------------------------------------------------

    /// Adopts `object`: an attribute is added after the last child (the same
    /// object may be held twice); anything else is let go at once (deleted
    /// unless a counted holder has it). Null and this composite itself are
    /// ignored.
    void append(GObject* object) override;
    /// No effect: children are only added at the end. `object` stays with
    /// the caller.
    void prepend(GObject* object) override;
    /// Takes out the first descendant, depth first, that is `object` (by
    /// address), has the key, or has the class id (isA). The caller owns
    /// what is returned: the child itself when no other holder remains, else
    /// a copy (the child stays alive with its other holders). Null when
    /// nothing matched, and for a null `object`.
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    /// Puts a deep copy of `replacement` in place of the first descendant,
    /// depth first, that has the key, the class id (isA), is `old` (by
    /// address) or is of the kind; 1 when done, else 0. The caller keeps
    /// `replacement`. A replacement that is null or no attribute replaces
    /// nothing and gives 0.
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override;
    int replace(const GObject* old, const GObject* replacement) override;
    int replaceByKind(const RWClassID& id, const GObject* replacement) override;
    /// Drops every child; capacity becomes 64.
    void clear() override;

    // ---- Queries ---------------------------------------------------------------

    /// The first descendant, depth first, whose key is `key`, whose isA is
    /// `id`, or whose kind test accepts `id`; owned by the tree, null when none.
    GObject* findByKey(const std::uint32_t& key) const override;
    GObject* findByClassId(const RWClassID& id) const override;
    GObject* findByKind(const RWClassID& id) const override;
    /// The first descendant that is `object` (by address); a leaf also
    /// matches when it is equal to `object` (a composite never does).
    GObject* find(const GObject* object) const override;

    /// Hands `target` to each direct child's operation of the same name, in
    /// order, for as many children as there were at the start (the target
    /// may be part of this tree), and returns `target`. A matching leaf at
    /// any depth appends itself with the target's own append (the target
    /// shares it, nothing is copied); composites pass the call on and are
    /// never collected. The target must be a composite: a GAttributeComposite,
    /// an MPersistentComposite or any other. A null `target` does nothing.
    GObject* collectByKey(const std::uint32_t& key, GObject* target) const override;
    GObject* collectByClassId(const RWClassID& id, GObject* target) const override;
    GObject* collectByKind(const RWClassID& id, GObject* target) const override;
    /// A new GAttributeComposite, owned by the caller, holding every matching
    /// leaf (shared, not copied); null when nothing matches.
    GAttributeComposite* selectByKey(const std::uint32_t& key) const override;
    GAttributeComposite* selectByClassId(const RWClassID& id) const override;
    GAttributeComposite* selectByKind(const RWClassID& id) const override;

    /// This composite.
    GObject* isComposite() const override;
    /// The number of direct children.
    int entries() const override;
    /// 1 plus the treeSize of every child (a shared child counts once per
    /// holder).
    int treeSize() const override;
    /// A new GAttributeCompositeIterator before the first child, owned by the
    /// caller; it must not outlive this composite.
    GObjectIterator* newIterator() const override;
    /// The node count the last restore gave this tree (see GObject).
    std::uint32_t restoredTreeSize() const override;

    // ---- Attribute operations --------------------------------------------------

    /// With null: nothing. When `other` has this composite's family id and
    /// key, a copy of each of its children (as many as it had when the merge
    /// started, so merging a composite with itself doubles it once) is
    /// appended; the existing children stay. Otherwise a copy of `other` is
    /// appended as one child. `other` stays its holder's. Always 0.
    std::int32_t merge(GAttribute* other) override;
    /// Hands each direct child whose changed flag is set to `peripheral` (the
    /// child's accept), in order; the last non-zero answer is the result.
    /// Then clears this composite's own changed flag; the children's flags
    /// stay. A null peripheral gives 0 and changes nothing.
    std::int16_t accept(GPeripheral* peripheral) override;
    /// Sets (clears) the changed flag of this composite and of every direct
    /// child; grandchildren are not touched.
    void markAllChanged();
    void clearAllChanged();
    /// Calls `fn` once per direct child, in order, with the child's handle
    /// and `userValue`; as many calls as there were children at the start
    /// (fewer if children go meanwhile). A handle that `fn` leaves empty or
    /// pointing at no attribute gets its child back.
    void apply(ApplyFunction fn, std::uintptr_t userValue);
    /// The first direct child for which `fn` returns non-zero (owned by the
    /// tree), else null. `fn` must leave the handle as it found it.
    GAttribute* detect(DetectFunction fn, std::uintptr_t userValue);

protected:
    /// Tells a subclass that the direct child `old` has been replaced by
    /// `replacement` (which now sits at its position). `old` may be deleted
    /// right afterwards. Default: nothing.
    virtual void childReplaced(const GAttribute* old, GAttribute* replacement);
    /// Asked by restore for each child read, before it joins the children
    /// read so far; a refused child is let go as a damaged record is (a
    /// later reference to it restores as null). Default: every child.
    virtual bool keepRestoredChild(const GAttribute& child) const;
    /// Adds an attribute at the end without the tests of append.
    void pushChild(GAttribute* child);
    /// Puts `replacement` (shared, not copied) in place of the direct child
    /// at `index`, which must be below entries(); the old child loses this
    /// composite's reference. Subclasses hear of it through childReplaced.
    void replaceAt(std::size_t index, GAttribute* replacement);
    /// Drops every child; capacity becomes 64 (clear without the override).
    void clearChildren();
    /// The position of `child` among the direct children (by address), or -1.
    std::int64_t indexOf(const GObject* child) const noexcept;
    /// Takes the direct child at `index` out of the list and hands it to the
    /// caller as remove does.
    GObject* takeChild(std::size_t index);

private:
    friend class GAttributeCompositeIterator;
    template <typename In> void restoreParts(In& in);
    template <typename Match, typename Recurse> GObject* removeWhere(Match match, Recurse recurse);
    template <typename Match, typename Recurse>
    int replaceWhere(Match match, Recurse recurse, const GObject* replacement);
    template <typename Collect> void collectInto(Collect collect, GObject* target) const;
    void growIfFull();
    void setChild(std::size_t index, GAttribute* child);
    GAttribute* child(std::size_t index) const noexcept;
    [[noreturn]] void throwIndexError(std::uint32_t index) const;

    std::vector<GCountedPtr> children_;
    std::uint32_t capacity_ = initialCapacity;
    // Node count of this tree as restored, with shared children counted once
    // per holder; read only while a restore is in progress.
    std::uint32_t restoredTreeSize_ = 1;
};
