#pragma once
// The persistable ordered list of children, each held through a counted
// reference. A child may be held by several composites and other counted
// handles at once; the composite owns only its list. No operation stores a
// null child, and a composite never holds itself.
//
// Searches run depth first over the descendants in pre-order, never testing
// the composite itself; collect and select gather leaves only.
//
// Capacity is the number of children the list holds before it grows: 10
// after construction, the source's after a copy or assignment, 64 after
// clear and at the start of a restore; a full list grows to count + 64.
//
// Stored form: the GObject part, u32 version (1), u32 child count, then
// each child as a polymorphic record.

#include "GClassRegistration.h"
#include "GObject.h"

#include <cstdint>
#include <vector>

class MPersistentCompositeIterator;

class MPersistentComposite : public GObject {
    GOBJECT_DECLARE(MPersistentComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    static constexpr std::uint32_t initialCapacity = 10;
    /// Capacity after clear and at the start of a restore.
    static constexpr std::uint32_t clearedCapacity = 64;
    /// Children added each time a full list grows.
    static constexpr std::uint32_t growth = 64;
    /// The largest child count that append accepts.
    static constexpr std::uint32_t maxEntries = 0x1FFFFFBF;

    /// Tag of a list that leaves changeStamp alone (see below).
    struct OutsideChangeStamp {};
    static constexpr OutsideChangeStamp outsideChangeStamp{};

    /// Key 0, a fresh serial, no children.
    MPersistentComposite();
    /// Key 0, no children, and changes to this list (its children going in,
    /// out or being replaced, its restore and its end) do not move
    /// changeStamp: for lists no configuration ever holds, such as a
    /// command's children, which change with every command played.
    explicit MPersistentComposite(OutsideChangeStamp) noexcept;
    /// The given key, a fresh serial, no children.
    explicit MPersistentComposite(const std::uint32_t& key);
    /// Key and serial of the source, its capacity, whether it moves
    /// changeStamp, and its children shared (each gains one reference).
    MPersistentComposite(const MPersistentComposite& other);
    /// Nothing when `other` is this object or equalTo it; otherwise copies key
    /// and serial and shares the source's children in place of this list's.
    MPersistentComposite& operator=(const MPersistentComposite& other);
    /// Every child loses this composite's reference.
    ~MPersistentComposite() override;

    /// The number of children the list holds before it grows.
    std::uint32_t capacity() const noexcept { return capacity_; }

    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused version word (of this part or the GObject part).
    /// Otherwise empties the list, reads the count (checked against what the
    /// input can hold) and adds each restored child. A record that restores
    /// as no object, as an object that is no GObject, or as this composite is
    /// skipped. A tree that would expand beyond maxRestoredTreeSize (shared
    /// children counted once per holder) fails the input and leaves the list
    /// empty.
    GSTORED_FORM

    /// 1 for the same object; otherwise 1 only for the same class id, equal
    /// keys, the same child count and children pairwise equal in order.
    int equalTo(const GObject* other) const override;

    /// Adds `object` last and adopts it. Null and this composite itself are
    /// ignored. At maxEntries children the object is refused and let go as a
    /// counted holder would: it is deleted only when no one else holds it.
    void append(GObject* object) override;
    /// Adds `object` first and adopts it (null and this composite ignored).
    void prepend(GObject* object) override;
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    /// A null replacement replaces nothing and returns 0.
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override;
    int replace(const GObject* old, const GObject* replacement) override;
    int replaceByKind(const RWClassID& id, const GObject* replacement) override;
    /// Drops every child; capacity becomes 64.
    void clear() override;

    GObject* findByKey(const std::uint32_t& key) const override;
    GObject* findByClassId(const RWClassID& id) const override;
    GObject* find(const GObject* object) const override;
    GObject* findByKind(const RWClassID& id) const override;
    /// Passes `target` to each child's collect operation, in order, for as
    /// many children as there were at the start (the target may be this list).
    GObject* collectByClassId(const RWClassID& id, GObject* target) const override;
    GObject* collectByKey(const std::uint32_t& key, GObject* target) const override;
    GObject* collectByKind(const RWClassID& id, GObject* target) const override;
    /// A new MPersistentComposite, owned by the caller, holding every
    /// matching leaf (shared, not copied); null when nothing matches.
    MPersistentComposite* selectByKey(const std::uint32_t& key) const override;
    MPersistentComposite* selectByClassId(const RWClassID& id) const override;
    MPersistentComposite* selectByKind(const RWClassID& id) const override;
    /// This composite.
    GObject* isComposite() const override;
    /// The number of direct children.
    int entries() const override;
    int treeSize() const override;
    /// A new MPersistentCompositeIterator before the first child.
    GObjectIterator* newIterator() const override;
    /// The node count the last restore gave this list (see GObject).
    std::uint32_t restoredTreeSize() const override;

    using ForEachFn = void (*)(GCountedPtr& child, void* userData);
    using DetectFn = int (*)(const GCountedPtr& child, void* userData);
    /// Calls `fn` on each child's handle in order, for as many children as
    /// there were when it started (fewer if `fn` removes some). `fn` may
    /// change the target but must not leave the handle empty.
    void forEach(ForEachFn fn, void* userData);
    /// The first child (owned by the tree) for which `fn` returns nonzero, else null.
    GObject* detect(DetectFn fn, void* userData) const;

    /// A number that changes whenever any list of this class (configurations
    /// among them, lists made outsideChangeStamp not) gains, loses or
    /// replaces a child, is restored, assigned or destroyed, and whenever a
    /// peripheral's configuration or observers change: a search of the
    /// configurations remembered with it holds while it stays the same.
    static std::uint64_t changeStamp() noexcept;
    /// Moves changeStamp on.
    static void noteChange() noexcept;

protected:
    /// The largest child count append accepts; maxEntries. Tests override it.
    virtual std::uint32_t entryLimit() const noexcept { return maxEntries; }
    /// Adds a child at the end without the tests of append (growing as needed).
    void pushChild(GCountedPtr child);
    /// The children, in order.
    const std::vector<GCountedPtr>& children() const noexcept { return children_; }

private:
    friend class MPersistentCompositeIterator;
    template <typename Match, typename Recurse> GObject* removeWhere(Match match, Recurse recurse);
    template <typename Match, typename Recurse>
    int replaceWhere(Match match, Recurse recurse, const GObject* replacement);
    template <typename Collect> MPersistentComposite* selectWith(Collect collect) const;
    void growIfFull();
    void changed() noexcept
    {
        if (movesChangeStamp_)
            noteChange();
    }

    std::vector<GCountedPtr> children_;
    std::uint32_t capacity_ = initialCapacity;
    // Node count of this tree as restored, shared children counted once per
    // holder; read only while a restore is in progress.
    std::uint32_t restoredTreeSize_ = 1;
    bool movesChangeStamp_ = true;
};
