#pragma once
// One drawing command that describes a whole path: an ordered list of
// drawing commands (shapes, nested paths) forming one figure, and whether
// the figure is closed after the last of them. It is not a composite to the
// peripheral chain: a peripheral hands the path whole to visitPathGraphic,
// whose visitor walks the elements itself (children()). A clip can hold a
// path as its shape and use its bounding box.
//
// Elements are graphic commands only and are shared through counted
// references; a copy shares them.
//
// Stored form: the command part, u32 version (1, the graphic part; read
// and not checked), u32 version (1, the element list part) and the elements
// as one MPersistentComposite record, u32 version (1), i32 closed. A
// version word other than 1 stops the restore at that point.

#include "GClassRegistration.h"
#include "GCommand.h"
#include "GRect.h"
#include "MPersistentComposite.h"

#include <cstdint>

class GPathGraphic : public GCommand {
    GOBJECT_DECLARE(GPathGraphic)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// The key a graphic state takes when a drawing command adopts it.
    static constexpr std::uint32_t graphicStateKey = 244;

    /// No state, key 0, no elements, open.
    GPathGraphic() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244),
    /// no elements, open.
    GPathGraphic(GObject* state, const std::uint32_t& key);
    /// A fresh command part sharing the state; the elements shared; the
    /// closed flag.
    GPathGraphic(const GPathGraphic& other);
    GPathGraphic& operator=(const GPathGraphic& other);
    ~GPathGraphic() override;

    void close() noexcept { closed_ = 1; }
    std::int32_t isClosed() const noexcept { return closed_; }

    /// Writes into `out` the union of the boxes of the elements that have
    /// one (nested paths, taken recursively), or (0, 0, 0, 0) when none
    /// has; returns `out`.
    GRect& boundingBox(GRect& out) const;
    /// The elements, in order, for the visitor of the path.
    const MPersistentComposite& children() const noexcept { return children_; }

    /// Appends a graphic command as the last element; anything else is let
    /// go (deleted unless a counted holder still has it). Null and the path
    /// itself are ignored.
    void append(GObject* object) override;
    /// Null: the chain plays a path as one command.
    GObject* isComposite() const override;
    /// An iterator that yields nothing (the caller deletes it), so generic
    /// tree walks do not descend into a path.
    GObjectIterator* newIterator() const override;
    /// The number of elements.
    int entries() const override;
    /// The elements' tree size.
    int treeSize() const override;
    /// A drawing command adopts only a graphic bundle (kind 101), keyed 244;
    /// anything else is let go and the state stays.
    void setState(GObject* state) override;

    /// Command part + 4 + 4 + the elements' record size + 8.
    std::uint32_t binaryStoreSize() const override;
    void saveGuts(RWvostream&) const override;
    void saveGuts(RWFile&) const override;
    void restoreGuts(RWvistream&) override;
    void restoreGuts(RWFile&) override;
    /// Same class, equal closed flags, command parts and elements.
    int equalTo(const GObject* other) const override;
    /// visitPathGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// The command part's, then the elements' serials (a tree walk does not
    /// descend into a path).
    void clearEmbeddedSerials() override;

private:
    template <typename Out> void saveParts(Out& out) const;
    template <typename In> void restoreParts(In& in);
    static bool admits(const GObject* object);

    MPersistentComposite children_;
    std::int32_t closed_ = 0;
};
