#pragma once
// The base of every setting, configuration record, graphic-state value and
// peripheral: a persistable object with a key, a changed flag, a way to take
// over another attribute of its kind (merge) and a way to present itself to
// a peripheral (accept, double dispatch).
//
// The changed flag is 1 after every constructor. Setters of values never
// touch it: the states mark what they install, and peripherals clear what
// they have sent.
//
// Stored form: the GObject part, u32 version (1), i32 changed flag.

#include "GObject.h"

#include <cstdint>

class GPeripheral;
class RWFile;
class RWvistream;
class RWvostream;

class GAttribute : public GObject {
public:
    ~GAttribute() override;

    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// The changed flag: non-zero while the attribute still has to reach a peripheral.
    std::int32_t changed() const noexcept { return changed_; }
    void setChanged(std::int32_t flag) noexcept { changed_ = flag; }

    /// GObject's + 8.
    std::uint32_t binaryStoreSize() const override;
    /// Stops after a refused GObject part or a version word other than 1;
    /// the changed flag then keeps its value.
    GSTORED_FORM
    /// 1 for 753 and 751.
    int isKindOf(RWClassID id) const override;

    /// Takes over `other` when the two are not equal (notEqualTo): its key,
    /// serial and changed flag, and returns that flag. The value fields stay
    /// as they are (the state classes replace whole members instead). Equal
    /// attributes, and a null `other`, change nothing and give 0. `other`
    /// stays its holder's.
    virtual std::int32_t merge(GAttribute* other);
    /// Presents this attribute to `peripheral` through the one visit
    /// operation reserved for its class and returns that visit's result, or
    /// returns a constant without calling the peripheral (each class says
    /// which). A null peripheral gives 0 and calls nothing.
    virtual std::int16_t accept(GPeripheral* peripheral) = 0;

    // ---- Records in one go -------------------------------------------------

    /// Inside a record's store on a file: writes this attribute's record in
    /// one go, the very bytes and object numbers the object by object store
    /// would give, when its class has such a form for it; false, nothing
    /// written, otherwise (the default).
    virtual bool storeWhole(RWFile& f) const;
    /// A class's reader of its records in one go: the attribute (the caller
    /// holds it) when the next bytes are exactly such a record, numbered as
    /// reading it object by object would; null, nothing read, otherwise.
    using WholeReader = GAttribute* (*)(RWFile& f);
    /// Gives the class `id` a whole reader, once, while the core is loaded
    /// (called during static initialisation). False when the table is full
    /// or the class has one already.
    static bool addWholeReader(RWClassID id, WholeReader reader) noexcept;
    /// Inside a record's restore from a file held in memory: when the next
    /// record is an object of a class with a whole reader, what that reader
    /// gives; null, nothing read, for anything else, which is then read the
    /// usual way.
    static GAttribute* restoreWhole(RWFile& f);

protected:
    /// Key 0, changed flag 1.
    GAttribute() noexcept;
    /// The given key, changed flag 1.
    explicit GAttribute(const std::uint32_t& key) noexcept;
    /// Key, serial and changed flag of `other`.
    GAttribute(const GAttribute& other) noexcept;
    /// Key, serial and changed flag of `other` (nothing for itself).
    GAttribute& operator=(const GAttribute& other) noexcept;

private:
    std::int32_t changed_ = 1;
};

/// Reads one polymorphic record and hands it out when it is an attribute
/// (of any class); anything else is dropped and gives null, as does a null
/// record or damaged input. The caller owns the result.
RWvistream& operator>>(RWvistream& s, GAttribute*& p);
RWFile& operator>>(RWFile& f, GAttribute*& p);
