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
// The tree operations act on the children as CommandChildren describes,
// except these: prepend and clear are the object defaults (they do
// nothing), and findByKind and the collect and select operations test the
// page composite itself as a leaf.
//
// Stored form: the page-command part, u32 version (1), then the children as
// one MPersistentComposite record.

#include "CommandChildren.h"
#include "GClassRegistration.h"
#include "GPageCommand.h"

#include <cstdint>

class GPageComposite : public CommandChildren<GPageComposite, GPageCommand, KindSearch::self> {
    GOBJECT_DECLARE(GPageComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The admission rule above; false for null.
    static bool admits(const GObject* object);

    /// Key 0 (unless given), a new empty page state, no children.
    GPageComposite();
    explicit GPageComposite(const std::uint32_t& key);
    /// `state` as page state (its key becomes 256; a new one when null).
    GPageComposite(GObject* state, const std::uint32_t& key);
    /// The page-command part copied; the children shared.
    GPageComposite(const GPageComposite& other);
    GPageComposite& operator=(const GPageComposite& other);
    ~GPageComposite() override;
};
