#pragma once
// The record of a disk-backed composite (a handle of class 781, or a
// command composite on disk, 606) stored inside another store. Besides the
// fields of GRecord it owns a copy of that composite (its copy(), which
// shares the composite's store), so searches that do not match the proxy
// itself reach into the nested composite's own file.
//
// Stored form: the GRecord form, u32 version (1), then the held composite
// as one polymorphic record (a null record when there is none). That
// composite's own stored form names its file.

#include "GRecord.h"

class GObject;

class GRecordProxy : public GRecord {
public:
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No fields set, no composite.
    GRecordProxy() noexcept = default;
    /// The fields of `object` and, as the held composite, object.copy().
    explicit GRecordProxy(const GObject& object);
    /// The same fields and a copy() of the other's composite.
    GRecordProxy(const GRecordProxy& other);
    GRecordProxy& operator=(const GRecordProxy& other);
    /// Deletes the held composite (which detaches it from its file).
    ~GRecordProxy() override;

    /// The held composite, owned by the proxy; null when none.
    GObject* handle() const noexcept { return handle_; }

    GCOLLECTABLE_DECLARE(GRecordProxy)
    /// The GRecord size + 4 + the held composite's record size (6 when none).
    std::uint32_t binaryStoreSize() const override;
    /// The fields match and both composites are equal (or both absent).
    RWBoolean isEqual(const RWCollectable* other) const override;
    /// Stops after a refused version word. Otherwise deletes the composite
    /// held so far and reads the new one; a record of any class other than
    /// 781 or 606 is dropped and the proxy holds none.
    GSTORED_FORM

    /// Each family first matches the proxy's own fields (the nested
    /// composite's handle as stored in this store is read back, removed or
    /// replaced) and otherwise hands the operation to the held composite,
    /// which works in its own file.
    GCountedPtr extractByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr extractByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr extract(const GObject* object, MPersistentCompositeOnDiskImp& store) override;
    int replaceStoredByClassId(const RWClassID& id, const GObject* replacement,
                               MPersistentCompositeOnDiskImp& store) override;
    int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement,
                           MPersistentCompositeOnDiskImp& store) override;
    /// Always 0, nothing changed: replacing by object never reaches the
    /// nested composite nor the proxy itself.
    int replaceStored(const GObject* old, const GObject* replacement,
                      MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetchByClassId(const RWClassID& id, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetchByKey(const std::uint32_t& key, MPersistentCompositeOnDiskImp& store) override;
    GCountedPtr fetch(const GObject* object, MPersistentCompositeOnDiskImp& store) override;

    /// True for the class ids a proxy stands for: 781 and 606.
    static bool isDiskComposite(RWClassID id) noexcept;

private:
    GObject* handle_ = nullptr;
};
