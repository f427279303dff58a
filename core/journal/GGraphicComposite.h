#pragma once
// An ordered list of drawing commands that travels through the peripheral
// chain as one drawing command. Like every composite it is never visited:
// its composite test answers with its children, so a peripheral plays them
// one by one. It is also the base of the path (GPathGraphic) and of the
// text command (GTextGraphic).
//
// Admission: drawing commands only (kind 602, graphic composites, paths and
// text commands included); anything else given to append is let go
// (deleted unless a counted holder still has it). prepend is the object
// default: it does nothing and the object stays the caller's.
//
// Children are held through counted references: a copy shares them. The
// tree operations act on the children as CommandChildren describes, clear
// included.
//
// Stored form: the graphic-command part, u32 version (1), then the children
// as one MPersistentComposite record. Another version word stops the
// restore there, leaving no children.

#include "CommandChildren.h"
#include "GClassRegistration.h"
#include "GGraphic.h"

#include <cstdint>

class GGraphicComposite : public CommandChildren<GGraphicComposite, GGraphic> {
    GOBJECT_DECLARE(GGraphicComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// True for a drawing command (kind 602); false for null.
    static bool admits(const GObject* object);

    /// No state, key 0, no children.
    GGraphicComposite();
    /// A counted reference to `state` (null allowed; its key becomes 244),
    /// no children.
    GGraphicComposite(GObject* state, const std::uint32_t& key);
    /// The command part as the command base copies it (key 0, the state
    /// shared); the children shared.
    GGraphicComposite(const GGraphicComposite& other);
    GGraphicComposite& operator=(const GGraphicComposite& other);
    /// Each child loses this composite's reference.
    ~GGraphicComposite() override;

    /// Releases every child.
    void clear() override;
};
