#pragma once
// The base of every persistable class of the core. Beyond the collectable
// protocol it carries a reference count (for sharing through GCountedPtr),
// a 32-bit key by which trees are searched, and a per-process serial
// number that tells copies of one object apart.
//
// Tree interface. Every object answers the same tree questions: a leaf
// with the defaults below, the composites (MPersistentComposite and the
// disk-backed composite) by overriding the operations that act on
// children. Ownership follows one rule throughout:
//   - append and prepend adopt their argument (a composite holds it
//     through a counted reference);
//   - remove operations hand the caller the child as an owned object, or a
//     copy when another holder still shares the child;
//   - find operations return raw pointers that stay owned by the tree;
//   - select operations and newIterator return new objects owned by the
//     caller;
//   - collect operations append to a target composite through its own
//     append, so the target's rules decide what it keeps;
//   - replace operations store a deep copy; the caller keeps the argument.
// Children are shared through counted references, so query operations are
// const but hand out non-const children.
//
// Stored form (saveGuts), identical on files and virtual streams:
//   u32 version (1), u32 key, u32 serial
// A subclass writes its base's stored form first, then its own version
// word, then its fields.

#include "GClassIds.h"
#include "GCountedPtr.h"
#include "RWCollectable.h"
#include "RWReference.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// A class whose stored form is one pair of member templates, alike for
// virtual streams and RWFiles, names GSTORED_FORM among its public members
// (the access stays public after it) and defines in its source
//   template <typename Out> void saveParts(Out&) const;
//   template <typename In> void restoreParts(In&);
// followed by GSTORED_FORM_DEFINE(Class), which forwards both stream kinds.
#define GSTORED_FORM                                                                                         \
public:                                                                                                      \
    void saveGuts(RWvostream& s) const override;                                                             \
    void saveGuts(RWFile& f) const override;                                                                 \
    void restoreGuts(RWvistream& s) override;                                                                \
    void restoreGuts(RWFile& f) override;                                                                    \
                                                                                                             \
private:                                                                                                     \
    template <typename Out> void saveParts(Out& out) const;                                                  \
    template <typename In> void restoreParts(In& in);                                                        \
                                                                                                             \
public:

#define GSTORED_FORM_DEFINE(ClassName)                                                                       \
    void ClassName::saveGuts(RWvostream& s) const                                                            \
    {                                                                                                        \
        saveParts(s);                                                                                        \
    }                                                                                                        \
    void ClassName::saveGuts(RWFile& f) const                                                                \
    {                                                                                                        \
        saveParts(f);                                                                                        \
    }                                                                                                        \
    void ClassName::restoreGuts(RWvistream& s)                                                               \
    {                                                                                                        \
        restoreParts(s);                                                                                     \
    }                                                                                                        \
    void ClassName::restoreGuts(RWFile& f)                                                                   \
    {                                                                                                        \
        restoreParts(f);                                                                                     \
    }

class GObjectIterator;
class MPersistentComposite;
class RWFile;
class RWvistream;
class RWvostream;

class GObject : public RWCollectable {
public:
    ~GObject() override;

    /// The version word of the GObject part of every stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    // ---- Identity -------------------------------------------------------

    /// The key by which trees find this object; 0 unless set.
    const std::uint32_t& key() const noexcept { return key_; }
    void setKey(const std::uint32_t& key) noexcept { key_ = key; }
    /// The serial number; 0 only after clearSerials, setSerial(0) or for
    /// objects that never drew one.
    std::uint32_t serial() const noexcept { return serial_; }
    void setSerial(const std::uint32_t& serial) noexcept { serial_ = serial; }
    /// Gives this object the calling thread's next serial and returns it:
    /// unique in the process, increasing within a thread (threads take
    /// serials in blocks). 0 is never handed out, also not after the
    /// counter wraps (0xFFFFFFFF is followed by 1). Safe from any thread.
    std::uint32_t assignSerial() noexcept;
    /// Sets the serial of this object, of every object it embeds (see
    /// clearEmbeddedSerials) and of every descendant, at every depth, to 0,
    /// so that a stored copy takes fresh serials when restored.
    void clearSerials();
    /// 1 when both objects have the same familyId and the same key; 0 when
    /// either is null.
    static int sameIdentity(const GObject* a, const GObject* b) noexcept;

    /// Test-only: the calling thread's next assignSerial hands out `next`
    /// (0 acts as 1).
    static void setSerialCounter(std::uint32_t next) noexcept;
    /// A value at or above every serial handed out since the counter was
    /// last set.
    static std::uint32_t serialCounter() noexcept;

    // ---- Reference count ------------------------------------------------
    // Used by counted holders (GCountedPtr and the stores); other code
    // shares objects through GCountedPtr rather than calling these.

    /// Number of counted references held; 0 for an object no holder took.
    std::uint32_t references() const noexcept { return refs_.references(); }
    void addReference() noexcept { refs_.addReference(); }
    /// Drops one reference; returns how many remain. 0 means the caller held
    /// the last one and now owns (and must delete or adopt) the object.
    std::uint32_t removeReference() noexcept { return refs_.removeReference(); }
    /// Forgets every reference, for an object handed out as owned.
    void resetReferences() noexcept { refs_.resetReferences(); }

    // ---- Collectable protocol -------------------------------------------

    /// 12: the GObject part of the binary stored form.
    std::uint32_t binaryStoreSize() const override;
    /// 0 for the same object, -1 when this one lies at a lower address, else 1.
    int compareTo(const RWCollectable* other) const override;
    /// 1 when the other object has the same class id and equalTo holds.
    RWBoolean isEqual(const RWCollectable* other) const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Reads the GObject part. A version word other than 1 stops the restore
    /// after that word: key and serial keep their values, and restoreRefused()
    /// tells subclasses to stop too. A stored serial of 0 keeps the serial
    /// the constructor drew; any other value replaces it.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;

    /// The ancestry test: 1 for the class's own id and every id it derives
    /// from (GObject itself answers for 751 only).
    virtual int isKindOf(RWClassID id) const;
    /// 1 when the keys are equal (subclasses add their fields); 0 for null.
    virtual int equalTo(const GObject* other) const;
    /// The negation of equalTo.
    virtual int notEqualTo(const GObject* other) const;

    // ---- Tree interface: changes -----------------------------------------

    /// Adds `object` as the last (first) child and adopts it. A leaf does
    /// nothing, and so does every class that documents its append as a
    /// no-op (MAssociationList): there the object stays with the caller.
    virtual void append(GObject* object);
    virtual void prepend(GObject* object);
    /// Takes out the first descendant that is `object` (at that address),
    /// has the key, or has the class id, and hands it to the caller (a copy
    /// when another holder still shares it). A leaf returns null.
    virtual GObject* remove(const GObject* object);
    virtual GObject* removeByKey(const std::uint32_t& key);
    virtual GObject* removeByClassId(const RWClassID& id);
    /// Puts a deep copy of `replacement` in place of the first matching
    /// descendant; 1 when done, else 0. The caller keeps `replacement`.
    /// A leaf returns 0.
    virtual int replaceByKey(const std::uint32_t& key, const GObject* replacement);
    virtual int replaceByClassId(const RWClassID& id, const GObject* replacement);
    virtual int replace(const GObject* old, const GObject* replacement);
    virtual int replaceByKind(const RWClassID& id, const GObject* replacement);
    /// Operations on stored children; they act only in disk-backed
    /// composites. Here they do nothing, return 0 or a handle without target.
    virtual void appendRef(const GCountedPtr& ref);
    virtual void insertRef(const GCountedPtr& ref);
    virtual GCountedPtr extract(const GObject* object);
    virtual GCountedPtr extractByKey(const std::uint32_t& key);
    virtual GCountedPtr extractByClassId(const RWClassID& id);
    virtual int replaceStoredByKey(const std::uint32_t& key, const GObject* replacement);
    virtual int replaceStoredByClassId(const RWClassID& id, const GObject* replacement);
    /// Drops every child. A leaf does nothing.
    virtual void clear();

    // ---- Tree interface: queries -----------------------------------------

    /// The first matching descendant in pre-order, owned by the tree. A leaf
    /// answers itself when it matches (its key; its isA; equalTo(object);
    /// isKindOf(id)), else null.
    virtual GObject* findByKey(const std::uint32_t& key) const;
    /// True once a search by key has reached GObject's own findByKey on this
    /// object: its class searches no children by key, so a composite's walk
    /// tests the key and skips the call. A class that overrides findByKey
    /// never calls GObject's.
    bool isKeyLeaf() const noexcept { return keyLeaf_.load(std::memory_order_relaxed); }
    /// This object when it has the key, else its findByKey unless it is a
    /// key leaf: a composite's walk asks each child with one call (the
    /// sanitizers check each call on a child, none inside it).
    GObject* selfOrFindByKey(const std::uint32_t& key) const
    {
        if (key_ == key)
            return const_cast<GObject*>(this);
        return keyLeaf_.load(std::memory_order_relaxed) ? nullptr : findByKey(key);
    }
    virtual GObject* findByClassId(const RWClassID& id) const;
    virtual GObject* find(const GObject* object) const;
    virtual GObject* findByKind(const RWClassID& id) const;
    /// Hands every matching leaf to `target`'s append and returns `target`.
    /// The target must be a composite; it shares what it keeps (a counted
    /// reference), and its append decides: an attribute composite lets go
    /// of what is no attribute, a leaf target keeps nothing. A leaf appends
    /// itself when it matches, so a matching leaf that no counted holder had
    /// is owned by the target from then on. Composites are never collected.
    /// Null `target` does nothing.
    virtual GObject* collectByClassId(const RWClassID& id, GObject* target) const;
    virtual GObject* collectByKey(const std::uint32_t& key, GObject* target) const;
    virtual GObject* collectByKind(const RWClassID& id, GObject* target) const;
    /// A new composite, owned by the caller, holding every matching leaf;
    /// null when nothing matches. Each composite class answers with a
    /// composite of its own kind (an attribute composite with a
    /// GAttributeComposite); a leaf answers with an MPersistentComposite
    /// that holds itself: the leaf gains a counted reference, so if no
    /// counted holder had it before, deleting the composite deletes the leaf.
    virtual GObject* selectByKey(const std::uint32_t& key) const;
    virtual GObject* selectByClassId(const RWClassID& id) const;
    virtual GObject* selectByKind(const RWClassID& id) const;
    /// A counted handle to the matching object (one reference more), else a
    /// handle without target. A leaf tests itself (key; isA; equalTo); like
    /// select, the handle owns a leaf that no counted holder had.
    virtual GCountedPtr fetchByKey(const std::uint32_t& key) const;
    virtual GCountedPtr fetchByClassId(const RWClassID& id) const;
    virtual GCountedPtr fetch(const GObject* object) const;
    /// This object when it has children, else null (a leaf).
    virtual GObject* isComposite() const;
    /// Number of direct children; 1 for a leaf.
    virtual int entries() const;
    /// 1 plus the treeSize of every child; 1 for a leaf.
    virtual int treeSize() const;
    /// A new iterator over the children, owned by the caller; a leaf's
    /// yields nothing. The iterator must not outlive this object.
    virtual GObjectIterator* newIterator() const;
    /// The id under which classes that stand in for one another count as
    /// one (see GClassTable::familyId); isA() unless a class overrides it.
    virtual RWClassID familyId() const;
    /// A new object owned by the caller: copy() for a leaf; for a composite
    /// a newSpecies() with this key and a fresh serial, holding a deep copy
    /// of every child.
    virtual GObject* deepCopy() const;

    // ---- Restore helpers --------------------------------------------------

    /// How the caller will hold an object read by restoreChild.
    enum class Holding : std::uint8_t {
        owned,  ///< the caller owns it outright (a raw owning pointer)
        counted ///< the caller takes a counted reference (GCountedPtr)
    };
    /// Reads one polymorphic record for a holder inside a restore. Null for
    /// a null record, an unknown class, a failed read or a record that is
    /// not a GObject (that object is let go as dropRestored does). A back-reference to an
    /// object read earlier in the same operation is shared only when
    /// `holding` is counted and the object already has a counted holder;
    /// otherwise the caller gets a copy, so no object ever has two owners.
    /// (A record that refers to an object still being read fails the
    /// stream: the class library refuses cycles.)
    static GObject* restoreChild(RWvistream& s, Holding holding);
    static GObject* restoreChild(RWFile& f, Holding holding);
    /// Lets go of `object`, which a holder read with restoreChild (or one of
    /// the restore operators) and does not keep. `mark` is the input's
    /// RWCollectable::restoreMark taken just before that read. The object
    /// is deleted unless a counted holder has it, and the restore forgets
    /// every object read since `mark` (the object itself and everything read
    /// inside its record), so a later reference to one of them restores as
    /// null instead of reaching freed memory. Null `object` only forgets.
    static void dropRestored(RWvistream& s, std::size_t mark, GObject* object) noexcept;
    static void dropRestored(RWFile& f, std::size_t mark, GObject* object) noexcept;

    /// The most nodes a restored tree may reach when each shared child is
    /// counted once per holder. Stored input can share one child at every
    /// level, so a few bytes can describe a tree of billions of nodes; a
    /// composite whose restore would expand beyond this fails the input
    /// instead of handing out a tree that every walk takes forever on.
    static constexpr std::uint32_t maxRestoredTreeSize = 1u << 20;
    /// This object's node count as its last restore left it, each shared
    /// child counted once per holder: 1 for a leaf, treeSize() for a
    /// composite that does not keep the count. A composite that restores
    /// children keeps it with addRestoredTreeSize and answers it here, so
    /// that its holders need not walk a tree that sharing may have blown up
    /// (a class that embeds such a composite answers the embedded one's).
    /// Meaningful only during the restore operation that read the object.
    virtual std::uint32_t restoredTreeSize() const;
    /// For a composite's restore: adds the restoredTreeSize of `child` to
    /// `total` (saturating). False once `total` exceeds maxRestoredTreeSize;
    /// the composite then lets go of the child with dropRestored (with the
    /// mark taken before its first child), drops its children and fails the
    /// input.
    static bool addRestoredTreeSize(std::uint32_t& total, const GObject& child);

protected:
    /// Key 0 and a fresh serial.
    GObject() noexcept;
    /// The given key and a fresh serial.
    explicit GObject(const std::uint32_t& key) noexcept;
    /// Copies key and serial; the copy starts without references.
    GObject(const GObject& other) noexcept;
    /// Copies key and serial unless `other` is this object; never the
    /// reference count.
    GObject& operator=(const GObject& other) noexcept;

    /// 1 when the last restoreGuts of the GObject part, or of a subclass
    /// part that called refuseRestore, met a version word it does not
    /// accept. A subclass checks it after restoring its base and stops.
    bool restoreRefused() const noexcept { return restoreRefused_; }
    /// Marks the restore in progress as refused (a subclass's own version
    /// word was not accepted), so that further subclasses stop as well.
    void refuseRestore() noexcept { restoreRefused_ = true; }

    /// What acceptVersion does when the version word cannot be read. The
    /// input has failed either way, so every later read fails too.
    enum class OnFailedRead : std::uint8_t {
        stop,  ///< gives false and leaves restoreRefused() as it was
        refuse ///< also marks the restore refused, as a wrong word does
    };
    /// The opening step of a subclass's restore, called right after its base
    /// part was restored: false, reading nothing, when that restore was
    /// refused; otherwise reads this part's u32 version word and gives true
    /// when it is `expected`. A different word marks the restore refused
    /// (refuseRestore) and gives false; a failed read gives false and acts
    /// as `onFailedRead` says. On false the subclass stops its restore.
    [[nodiscard]] bool acceptVersion(RWvistream& s, std::uint32_t expected, OnFailedRead onFailedRead);
    [[nodiscard]] bool acceptVersion(RWFile& f, std::uint32_t expected, OnFailedRead onFailedRead);

    /// Called by clearSerials for this object alone: a class that embeds
    /// persistable objects by value (not as children) clears their serials
    /// here, with their clearSerials. Default: nothing.
    virtual void clearEmbeddedSerials();

private:
    template <typename In> void restoreParts(In& in);
    template <typename In> bool acceptVersionFrom(In& in, std::uint32_t expected, OnFailedRead onFailedRead);

    RWReference refs_;
    std::uint32_t key_ = 0;
    std::uint32_t serial_ = 0;
    bool restoreRefused_ = false;
    // Learnt, not copied: a search may run on several threads at once.
    mutable std::atomic<bool> keyLeaf_{false};
};

/// `object` as a `T`, the class of id `id`, or null. The class table answers
/// for every class it lists (its rows give each class's whole ancestry, and
/// objects read back from storage are made by class id), which costs a
/// lookup where a checked cast walks the type graph; any other class (one
/// defined outside the table) gets the checked cast.
template <typename T> T* kindCast(GObject* object, RWClassID id) noexcept
{
    if (!object)
        return nullptr;
    const RWClassID cls = object->isA();
    if (GClassTable::indexOf(cls) >= 0)
        return GClassTable::isKindOf(cls, id) ? static_cast<T*>(object) : nullptr;
    return dynamic_cast<T*>(object);
}
