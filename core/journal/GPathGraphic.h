#pragma once
// One drawing command that describes a whole path: an ordered list of
// drawing commands (shapes, nested paths, any other drawing command) that
// together form one figure, and whether the figure is closed after the last
// of them.
//
// It is not a composite to the peripheral chain: isComposite answers null,
// so a peripheral merges the path's own state and hands the path whole to
// visitPathGraphic. That visitor walks the elements itself (children(), in
// order), calls each element's accept with itself while it builds one path
// in the printer language, and closes the figure when isClosed is 1. No
// peripheral sees the elements one by one, and their own states play no
// part. newIterator yields nothing, so generic tree walks do not descend
// into a path either.
//
// Everything else is the graphic composite's: only drawing commands are
// admitted, elements are shared through counted references (a copy shares
// them), the tree operations and ownData reach the elements. A clip can
// hold a path as its shape and use its bounding box as its bounds.
//
// Stored form: the graphic-composite part (whose children are the
// elements), u32 version (1), i32 closed. Another version word stops the
// restore after the elements; the path stays open.

#include "GClassRegistration.h"
#include "GGraphicComposite.h"
#include "GRect.h"

#include <cstdint>

class GPathGraphic : public GGraphicComposite {
    GOBJECT_DECLARE(GPathGraphic)
public:
    /// The version word of this class's part of the stored form.
    static constexpr std::uint32_t version() noexcept { return 1; }

    /// No state, key 0, no elements, open.
    GPathGraphic() noexcept;
    /// A counted reference to `state` (null allowed; its key becomes 244),
    /// no elements, open.
    GPathGraphic(GObject* state, const std::uint32_t& key);
    /// The graphic-composite copy (key 0, the state and the elements
    /// shared) and the closed flag.
    GPathGraphic(const GPathGraphic& other);
    GPathGraphic& operator=(const GPathGraphic& other);
    ~GPathGraphic() override;

    /// Closes the figure after the last element.
    void close() noexcept { closed_ = 1; }
    std::int32_t isClosed() const noexcept { return closed_; }

    /// Writes into `out` the union of the boxes of the shapes among the
    /// elements (each shape's boundingBox) and of the nested paths (taken
    /// recursively), or (0, 0, 0, 0) when no element gave a box; other
    /// elements (text, raster, graphic composites) add nothing. Returns `out`.
    GRect& boundingBox(GRect& out) const;

    /// Null: the chain plays a path as one command.
    GObject* isComposite() const override;
    /// An iterator that yields nothing (the caller deletes it). The visitor
    /// walks children() instead.
    GObjectIterator* newIterator() const override;

    /// The graphic composite's + 8.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM
    /// 1 for the same object; else the same class, equal closed flags and
    /// the graphic composites equal (command parts, elements pairwise in
    /// order).
    int equalTo(const GObject* other) const override;
    /// visitPathGraphic.
    std::int16_t accept(GPeripheral* peripheral) override;

protected:
    /// The command part's, then the elements' serials (a tree walk does not
    /// descend into a path).
    void clearEmbeddedSerials() override;

private:
    /// The box of this path's elements; false when none gave one.
    bool unionOfElements(GRect& box) const;

    std::int32_t closed_ = 0;
};
