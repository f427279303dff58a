#pragma once
// An ordered list of commands that travels through the peripheral chain as
// one command. A page filter that turns one command into several returns
// them in a GCommandComposite. It is never visited: a peripheral plays its
// children one by one and may put a replacement for a child back in place
// through the iterator. A modified flag tells the chain that the composite
// changed in place (a filter appended to a composite it received), so the
// change is written back into the composite that holds it.
//
// Children are held through counted references; a copy shares them. Only
// commands are admitted: anything else given to append or prepend is let
// go (deleted unless a counted holder still has it).
//
// Stored form: the command part, u32 version (1), then the children as one
// MPersistentComposite record (each child with its class id). The modified
// flag is not stored; a restored composite starts unmodified.

#include "GClassRegistration.h"
#include "GCommand.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GCommandComposite : public GCommand {
    GOBJECT_DECLARE(GCommandComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), no state, no children, unmodified.
    GCommandComposite();
    explicit GCommandComposite(const std::uint32_t& key);
    /// A counted reference to `state` (any class, null allowed).
    GCommandComposite(GObject* state, const std::uint32_t& key);
    /// The command part as GCommand's copy; the children shared; the
    /// modified flag copied.
    GCommandComposite(const GCommandComposite& other);
    GCommandComposite& operator=(const GCommandComposite& other);
    /// Each child loses this composite's reference.
    ~GCommandComposite() override;

    // ---- Modified flag ---------------------------------------------------------

    void setModified() noexcept { modified_ = 1; }
    void clearModified() noexcept { modified_ = 0; }
    std::int32_t isModified() const noexcept { return modified_; }

    // ---- Collectable protocol --------------------------------------------------

    /// The command part's + 4 + the children's record size.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Children that are no commands are dropped; the flag becomes 0.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else the class ids and command parts equal, and
    /// the children equal (same count, pairwise equal in order).
    int equalTo(const GObject* other) const override;

    // ---- Tree interface ----------------------------------------------------------

    /// Adds a command last (first); sets the modified flag. Null and this
    /// composite itself are ignored; any other non-command is let go.
    void append(GObject* object) override;
    void prepend(GObject* object) override;
    /// Forwarded to the children; a non-null (non-zero) result sets the flag.
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override;
    int replace(const GObject* old, const GObject* replacement) override;
    int replaceByKind(const RWClassID& id, const GObject* replacement) override;
    /// Forwarded to the children (depth first).
    GObject* findByKey(const std::uint32_t& key) const override;
    GObject* findByClassId(const RWClassID& id) const override;
    GObject* find(const GObject* object) const override;
    GObject* findByKind(const RWClassID& id) const override;
    GObject* collectByClassId(const RWClassID& id, GObject* target) const override;
    GObject* collectByKey(const std::uint32_t& key, GObject* target) const override;
    GObject* collectByKind(const RWClassID& id, GObject* target) const override;
    GObject* selectByKey(const std::uint32_t& key) const override;
    GObject* selectByClassId(const RWClassID& id) const override;
    GObject* selectByKind(const RWClassID& id) const override;
    /// The children composite (never null).
    GObject* isComposite() const override;
    int entries() const override;
    int treeSize() const override;
    /// An iterator over the children, before the first; the caller deletes
    /// it. Replacing a child through it does not set the modified flag.
    GObjectIterator* newIterator() const override;
    // clear is the object default: it does nothing.

    /// ownData of every child, at every depth.
    void ownData() override;
    /// 0; calls nothing.
    std::int16_t accept(GPeripheral* peripheral) override;

    /// The children, for the chain and the filters.
    const MPersistentComposite& children() const noexcept { return children_; }

private:
    template <typename In> void restoreParts(In& in);

    MPersistentComposite children_;
    std::int32_t modified_ = 0;
};
