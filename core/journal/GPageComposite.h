#pragma once
// The commands of one page held as one page command: drawing and state
// commands, never page boundaries or document commands. It comes from the
// recording side, a stored journal or a copy; no peripheral builds one.
// Like every composite it is never visited.
//
// Admission: any command except a document command (kind 704, the document
// composite included), a GPageStart or a GPageEnd; everything refused is
// let go (deleted unless a counted holder still has it).
//
// Only the operations below act on the children. prepend and clear are the
// object defaults (they do nothing), and findByKind and the collect and
// select operations test the page composite itself as a leaf.
//
// Stored form: the page-command part, u32 version (1), then the children as
// one MPersistentComposite record.

#include "GClassRegistration.h"
#include "GPageCommand.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GPageComposite : public GPageCommand {
    GOBJECT_DECLARE(GPageComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), a new empty page state, no children.
    GPageComposite();
    explicit GPageComposite(const std::uint32_t& key);
    /// `state` as page state (its key becomes 256; a new one when null).
    GPageComposite(GObject* state, const std::uint32_t& key);
    /// The page-command part copied; the children shared.
    GPageComposite(const GPageComposite& other);
    GPageComposite& operator=(const GPageComposite& other);
    ~GPageComposite() override;

    /// The page-command part's + 4 + the children's record size.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Children the admission rule refuses are dropped.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else the class ids and page-command parts
    /// equal, and the children equal.
    int equalTo(const GObject* other) const override;

    /// Appends an admitted command; lets anything else go. Null and this
    /// composite itself are ignored.
    void append(GObject* object) override;
    /// Forwarded to the children, with their results.
    GObject* remove(const GObject* object) override;
    GObject* removeByKey(const std::uint32_t& key) override;
    GObject* removeByClassId(const RWClassID& id) override;
    int replaceByKey(const std::uint32_t& key, const GObject* replacement) override;
    int replaceByClassId(const RWClassID& id, const GObject* replacement) override;
    int replace(const GObject* old, const GObject* replacement) override;
    int replaceByKind(const RWClassID& id, const GObject* replacement) override;
    GObject* findByKey(const std::uint32_t& key) const override;
    GObject* findByClassId(const RWClassID& id) const override;
    GObject* find(const GObject* object) const override;
    /// The children composite (never null).
    GObject* isComposite() const override;
    int entries() const override;
    int treeSize() const override;
    /// The children composite's own iterator; the caller deletes it.
    GObjectIterator* newIterator() const override;

    /// ownData of every child, at every depth.
    void ownData() override;
    /// 0; calls nothing.
    std::int16_t accept(GPeripheral* peripheral) override;

    const MPersistentComposite& children() const noexcept { return children_; }

private:
    template <typename In> void restoreParts(In& in);

    MPersistentComposite children_;
};
