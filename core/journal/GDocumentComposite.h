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
// The tree operations act on the children as CommandChildren describes,
// clear included.
//
// Stored form: the document-command part, u32 version (1), then the
// children as one MPersistentComposite record.

#include "CommandChildren.h"
#include "GClassRegistration.h"
#include "GDocumentCommand.h"

#include <cstdint>

class GDocumentComposite : public CommandChildren<GDocumentComposite, GDocumentCommand> {
    GOBJECT_DECLARE(GDocumentComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The admission rule above; false for null.
    static bool admits(const GObject* object);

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

    /// Releases every child.
    void clear() override;
};
