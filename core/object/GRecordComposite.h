#pragma once
// The record of a stored composite: besides the fields of GRecord it holds
// the records of the composite's children, in the composite's order. A
// store's record index is also a GRecordComposite; its children are the
// top-level stored objects in store order, and its own fields carry no
// meaning: the index never matches a search, only its children do.
//
// Stored form: the GRecord form, u32 version (1), u32 number of child
// records, then each child record as one polymorphic record.

#include "GRecord.h"
#include "GRecordPtr.h"
#include "RWByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class GRecordComposite : public GRecord {
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Tag of the constructor that makes a store's record index.
    enum class Role : std::uint8_t {
        record, ///< stands for a stored composite
        index   ///< a store's record index: never matches a search itself
    };

    /// No fields set, no child records.
    GRecordComposite() noexcept = default;
    explicit GRecordComposite(Role role) noexcept : role_(role) {}
    /// The fields of `object`, no child records.
    explicit GRecordComposite(const GObject& object) noexcept;
    /// The same fields and references to the same child records.
    GRecordComposite(const GRecordComposite& other);
    /// Lets go of its child records and takes references to the other's;
    /// the role stays.
    GRecordComposite& operator=(const GRecordComposite& other);
    ~GRecordComposite() override;

    GCOLLECTABLE_DECLARE(GRecordComposite)
    /// The GRecord size + 8 + the record size of every child record.
    std::uint32_t binaryStoreSize() const override;
    /// The fields match and the child records are pairwise equal in order.
    RWBoolean isEqual(const RWCollectable* other) const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Stops after a refused version word. Otherwise lets go of its child
    /// records, reads the count (checked against what the input can hold)
    /// and appends each child record read; records that restore as nothing
    /// or as an object that is no record are skipped.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    // ---- Child records --------------------------------------------------------

    /// This record.
    GRecord* children() override;
    /// Appends `child` (null is ignored).
    void appendChild(const GRecordPtr& child) override;
    /// Lets go of every child record.
    void clearChildren();
    /// Number of child records.
    std::uint32_t count() const noexcept { return rwbytes::clampTo<std::uint32_t>(children_.size()); }
    /// The child record at `i` (below count()), still held by this record.
    GRecord* child(std::size_t i) const noexcept { return children_[i].get(); }
    /// Takes the child record at `i` (below count()) out of the list.
    GRecordPtr removeChild(std::size_t i);
    /// Takes the last child record out of the list; empty when there is none.
    GRecordPtr takeLast();
    /// Puts `child` at `i` (below count()) in place of the record there.
    void replaceChild(std::size_t i, const GRecordPtr& child);
    /// True when both lists hold the same record objects in the same order.
    bool sameChildren(const GRecordComposite& other) const noexcept;
    bool isIndex() const noexcept { return role_ == Role::index; }

    // ---- Record operations ------------------------------------------------------
    // Each family first matches this record (never for the index), then
    // walks the child records in order: a child that matches itself does
    // the operation on itself; any other child is searched inside. An
    // extracted child record leaves the list; a replaced child's place is
    // taken by the record of the replacement, which the store appended at
    // the end of its index.

    GCountedPtr extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr extract(const GObject* object, MPersistentCompositeOnDiskImp& store) override;
    int replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                               MPersistentCompositeOnDiskImp& store) override;
    int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                           MPersistentCompositeOnDiskImp& store) override;
    int replaceStored(const GObject* old, const GObject* replacement,
                      MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetch(const GObject* object, MPersistentCompositeOnDiskImp& store) override;
    /// The sum of the children's entries.
    int entries() const override;

private:
    template <typename In> void restoreParts(In& in);
    template <typename Match, typename Op>
    GCountedPtr extractWhere(Match match, Op op, MPersistentCompositeOnDiskImp& store);
    template <typename Match, typename Op>
    GCountedPtr fetchWhere(Match match, Op op, MPersistentCompositeOnDiskImp& store);
    template <typename Match, typename Op>
    int replaceWhere(Match match, Op op, const GObject* replacement, MPersistentCompositeOnDiskImp& store);

    std::vector<GRecordPtr> children_;
    Role role_ = Role::record;
};
