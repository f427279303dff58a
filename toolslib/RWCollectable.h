#pragma once
// The collectable protocol: objects that can be created by class id through
// the factory, compared, hashed, and stored polymorphically on virtual
// streams and RWFiles.
//
// A polymorphic record, in the stream's own encoding:
//   u16 tag 0, u32 0                               null pointer (6 bytes)
//   u16 tag 1, u16 class id, u32 length,
//       u32 inner count, body                      a new object
//   u16 tag 2, u32 object number                   an object already stored
// Objects are numbered 0, 1, ... in the order their records start within
// one store operation (the outermost store call and everything it stores).
// A reference to an object whose record is still being read (a cycle) is
// refused as damaged input.
// The length (bytes of the body) lets a reader skip a record whose class it
// does not know, or whose body it stops reading early (a refused version
// word), and stay aligned. The inner count is how many object records the
// body holds at any depth, so a reader that skips some of them still gives
// every later record its writer's number; a reference to a skipped object
// restores as null. In the binary form the body of an object is exactly
// its binaryStoreSize(), so recursiveStoreSize() = 12 + binaryStoreSize(),
// also when binaryStoreSize() is asked outside a store (see StoreSizeScope).

#include "RWDefs.h"

#include <cstddef>
#include <cstdint>

class RWvistream;
class RWvostream;
class RWFile;

class RWCollectable {
public:
    RWCollectable() = default;
    RWCollectable(const RWCollectable&) = default;
    RWCollectable& operator=(const RWCollectable&) = default;

    /// A new default-constructed object of the same class (owned by the caller).
    virtual RWCollectable* newSpecies() const;
    /// A new copy (owned by the caller).
    virtual RWCollectable* copy() const;
    virtual RWClassID isA() const;
    virtual ~RWCollectable();
    /// Bytes of the binary stored form of this object's own fields.
    virtual std::uint32_t binaryStoreSize() const;
    /// Address order unless overridden.
    virtual int compareTo(const RWCollectable* other) const;
    virtual unsigned hash() const;
    /// Identity unless overridden.
    virtual RWBoolean isEqual(const RWCollectable* other) const;
    virtual void restoreGuts(RWvistream&);
    virtual void restoreGuts(RWFile&);
    virtual void saveGuts(RWvostream&) const;
    virtual void saveGuts(RWFile&) const;

    /// Bytes a polymorphic record of this object takes in the binary form,
    /// counting objects already counted in the same operation as references.
    std::uint32_t recursiveStoreSize() const;

    /// Opened at the top of a binaryStoreSize() that counts records (its
    /// bases' included): when no size computation is in progress, it starts
    /// one with this object counted, so a size asked directly counts every
    /// object met again as a reference, as a store writes it. Inside a
    /// computation it does nothing.
    class StoreSizeScope {
    public:
        explicit StoreSizeScope(const RWCollectable* self);
        ~StoreSizeScope();
        StoreSizeScope(const StoreSizeScope&) = delete;
        StoreSizeScope& operator=(const StoreSizeScope&) = delete;

    private:
        struct Table;
        Table* table_ = nullptr;
    };
    /// Stores this object as a polymorphic record.
    void recursiveSaveOn(RWvostream&) const;
    void recursiveSaveOn(RWFile&) const;

    /// Reads one polymorphic record and creates its object through the
    /// factory. Null for a null record, an unknown class (the record is
    /// skipped) or a failure (the stream is marked failed and the half-read
    /// object is deleted). The caller owns a new object.
    static RWCollectable* tryRecursiveRestore(RWvistream&);
    static RWCollectable* tryRecursiveRestore(RWFile&);
    /// Reads one record into `into` when given and of the record's class
    /// (returns it), otherwise as tryRecursiveRestore.
    static RWCollectable* recursiveRestoreFrom(RWFile&, RWCollectable* into = nullptr);
    static RWCollectable* recursiveRestoreFrom(RWvistream&, RWCollectable* into = nullptr);

    /// How many object numbers the restore in progress on the input has
    /// given out, to objects read and to objects of skipped records (0
    /// outside a restore). With forgetRestoredSince, a holder that drops an
    /// object it has just read makes later references to that object, and
    /// to everything read inside its record, restore as null instead of
    /// reaching freed memory.
    static std::size_t restoreMark(const RWvistream&);
    static std::size_t restoreMark(const RWFile&);
    static void forgetRestoredSince(RWvistream&, std::size_t mark);
    static void forgetRestoredSince(RWFile&, std::size_t mark);
    /// The object the restore in progress on the input read as its object
    /// number `index` (an index below restoreMark); null when there is no
    /// restore in progress, the index is beyond what was read, or the object
    /// was skipped, forgotten or failed. The object stays with its holder.
    static RWCollectable* restoredAt(const RWvistream&, std::size_t index);
    static RWCollectable* restoredAt(const RWFile&, std::size_t index);

    /// Size of a record for `p`, 6 for null.
    static std::uint32_t recordStoreSize(const RWCollectable* p);
    /// Bytes of a null record or a reference record.
    static constexpr std::uint32_t nilStoreSize = 6;
    /// Bytes of the header in front of a new object's body.
    static constexpr std::uint32_t objectHeaderSize = 12;
    /// Records nested deeper than this fail to restore (stack safety on bad input).
    static constexpr unsigned maxRestoreDepth = 200;

    /// Asked with a new object's class id before the factory makes it; 0
    /// refuses the class and the restore fails as on damaged input.
    using ClassFilter = int (*)(RWClassID id, void* user);
    /// Puts a class filter in force for every restore on this thread while
    /// it lives (the filter in force before comes back afterwards). Restores
    /// of untrusted data use it so that only the classes they expect are
    /// ever constructed.
    class ClassFilterScope {
    public:
        ClassFilterScope(ClassFilter filter, void* user) noexcept;
        ~ClassFilterScope();
        ClassFilterScope(const ClassFilterScope&) = delete;
        ClassFilterScope& operator=(const ClassFilterScope&) = delete;

    private:
        ClassFilter previous_;
        void* previousUser_;
    };
    /// True while a class filter is in force on this thread.
    static bool classFilterInForce() noexcept;
};

/// Polymorphic store of a pointer (null allowed).
RWvostream& operator<<(RWvostream&, const RWCollectable*);
RWFile& operator<<(RWFile&, const RWCollectable*);
/// Store of an object that will be restored into an existing object.
RWvostream& operator<<(RWvostream&, const RWCollectable&);
RWFile& operator<<(RWFile&, const RWCollectable&);
/// Polymorphic restore of a pointer; see tryRecursiveRestore.
RWvistream& operator>>(RWvistream&, RWCollectable*&);
RWFile& operator>>(RWFile&, RWCollectable*&);
/// Restore into an existing object of the record's class.
RWvistream& operator>>(RWvistream&, RWCollectable&);
RWFile& operator>>(RWFile&, RWCollectable&);
