#pragma once
// The commands of one document held as one document command: its pages
// and what lies between them, never the document boundaries themselves.
// It comes from the recording side, a stored journal or a copy; no
// peripheral builds one. Like every composite it is never visited: a
// peripheral plays its children one by one.
//
// Admission: any command except a GDocumentStart, GDocumentEnd or
// GManualDuplexFirstHalf; everything refused is let go (deleted unless a
// counted holder still has it). prepend is the object default: it does
// nothing and the object stays the caller's.
//
// Stored form: the document-command part, u32 version (1), then the
// children as one MPersistentComposite record.

#include "GClassRegistration.h"
#include "GDocumentCommand.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GDocumentComposite : public GDocumentCommand {
    GOBJECT_DECLARE(GDocumentComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// Key 0 (unless given), empty names, no channel, a new empty document
    /// state, no children.
    GDocumentComposite();
    explicit GDocumentComposite(const std::uint32_t& key);
    /// `state` as document state (its key becomes 246; a new one when null).
    GDocumentComposite(GObject* state, const std::uint32_t& key);
    /// The document-command part copied; the children shared.
    GDocumentComposite(const GDocumentComposite& other);
    GDocumentComposite& operator=(const GDocumentComposite& other);
    ~GDocumentComposite() override;

    /// The document-command part's + 4 + the children's record size.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    /// Children the admission rule refuses are dropped.
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// 1 for the same object; else the class ids and document-command parts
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
    /// Releases every child.
    void clear() override;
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
