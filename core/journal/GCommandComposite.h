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
// The tree operations act on the children as CommandChildren describes;
// prepend adds a command first, and clear is the object default (it does
// nothing). Each change of the children (an append or prepend, a remove
// that found something, a replace that replaced) sets the modified flag;
// replacing a child through the iterator does not.
//
// Stored form: the command part, u32 version (1), then the children as one
// MPersistentComposite record (each child with its class id). The modified
// flag is not stored; a restored composite starts unmodified.

#include "CommandChildren.h"
#include "GClassRegistration.h"
#include "GCommand.h"

#include <cstdint>

class GCommandComposite : public CommandChildren<GCommandComposite, GCommand> {
    GOBJECT_DECLARE(GCommandComposite)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// True for any command; false for null.
    static bool admits(const GObject* object);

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

    // ---- Tree interface ----------------------------------------------------------

    /// Adds a command first; sets the modified flag. Null and this composite
    /// itself are ignored; any other non-command is let go.
    void prepend(GObject* object) override;

private:
    friend class CommandChildren<GCommandComposite, GCommand>;
    void childrenChanged() noexcept { modified_ = 1; }
    void childrenRestored() noexcept { modified_ = 0; }

    std::int32_t modified_ = 0;
};
