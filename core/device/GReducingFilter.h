#pragma once
// The filter that turns runs of filled rectangles into fewer rectangles
// that do not overlap, before they reach the printer language. Every
// GRectangleGraphic drawn without a pen (GNoPen) is held back and answered
// with a GNoCommand, so the chain stops there; it joins a pending list of
// pieces. A new rectangle that overlaps pending pieces is merged with them:
// an opaque fill (copy pen) cuts away what it covers of earlier pieces, two
// exclusive-or fills of one colour cancel where they overlap, and an
// exclusive-or fill over black becomes an opaque fill of its own colour.
// Any other command first flushes the list: the filter returns a
// GCommandComposite holding one new rectangle per piece, then the command.
//
// Pieces of one rectangle share its pen, brush, fill mode and joint, and
// keep the other members of its graphic state (transform, halftone, colour
// map, cap), so every piece draws as the rectangle would have. The parts
// left of a piece that a later fill cuts keep the piece's place in the list,
// so whatever was drawn over the piece is still drawn over them. A piece is
// clipped to its single clip rectangle exactly; one the clip leaves nothing
// of merges with nothing. Pieces whose other members differ, whose brushes
// are no colour, or whose raster operations have no rule above are not
// merged: the list is flushed with the new rectangle last. An exclusive-or
// fill, whose result depends on what lies beneath it, cancels or recolours
// only where no third piece lies, and only while every pending piece has
// the same other members. At most 1000 pieces wait; a rectangle arriving
// then follows the flushed pieces unchanged. The rectangles' states are
// read, never changed.
//
// Stored form: the peripheral's, then u32 version (1). Nothing pending is
// stored.

#include "GClassRegistration.h"
#include "GCountedPtr.h"
#include "GPeripheral.h"
#include "RWByteOrder.h"

#include <cstdint>
#include <list>
#include <optional>
#include <vector>

class GCommandComposite;
class GRectangleGraphic;

class GReducingFilter : public GPeripheral {
    GOBJECT_DECLARE(GReducingFilter)
public:
    static constexpr std::uint32_t version() noexcept { return 1; }
    /// Pieces that may wait before rectangles pass unchanged.
    static constexpr std::int16_t maxPending = 1000;
    /// Binary raster operations the merge rules know.
    static constexpr std::int16_t copyPen = 13;
    static constexpr std::int16_t xorPen = 7;

    /// A box as left, top, right, bottom; a piece covers x in [left, right)
    /// and y in [top, bottom).
    struct Box {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool operator==(const Box&) const = default;
    };

    /// One pending piece.
    struct Entry {
        /// 1 clipped to the page, 4 no pen, 8 no fill mode, 16 no joint.
        std::uint16_t marks = 0;
        Box bounds;
        std::int32_t clipToPage = 0;
        Box clipRectangle;
        std::int32_t clipRegion = 0;
        std::int32_t clipFillRule = 0;
        GCountedPtr brush, pen, fillMode, joint;
        /// The state's raster operation, which pieces not recoloured share.
        GCountedPtr rop;
        /// The rectangle's graphic state; the pieces carry its other members.
        GCountedPtr state;
        /// Those other members (a GGraphicBundle) or none; made when first
        /// asked for (restOf), as most rectangles never merge.
        mutable GCountedPtr rest;
        mutable bool restMade = false;
        /// Binary raster operation, 1 to 16.
        std::int16_t mix = 0;
        std::uint16_t ropCode = 0;
        std::int32_t ropForm = 0;
        /// The brush's colour as 0xRRGGBB; -1 when the brush paints no single colour.
        std::int32_t colour = -1;
        /// False when the single-rectangle clip leaves nothing of the piece.
        bool visible = true;
    };

    /// Key 0; nothing pending.
    GReducingFilter();
    explicit GReducingFilter(const std::uint32_t& key);
    /// The peripheral part and the control word; nothing pending.
    GReducingFilter(const GReducingFilter& other);
    GReducingFilter& operator=(const GReducingFilter& other);
    ~GReducingFilter() override;

    /// The peripheral's + 4.
    std::uint32_t binaryStoreSize() const override;
    GSTORED_FORM

    /// See the class comment. A document start empties the control word and
    /// the list.
    GCommandRef dispatch(GCommandRef& command) override;
    /// While nothing is pending: the page commands, the shapes and text
    /// runs other than rectangles, and images, which pass unchanged.
    bool passesUnread(RWClassID id) const override;
    /// While nothing is pending: a path or graphic composite that holds no
    /// rectangle and no document start (every command in it passes unchanged).
    bool passesUnreadComposite(RWClassID id, const GObjectIterator& at) const override;
    /// A spooled page whose noted contents pass unread record by record
    /// (passesUnread, passesUnreadComposite) is passed without opening its
    /// file; its font state is still reloaded. Otherwise the peripheral's.
    GCommandRef processComposite(GCommandRef& command) override;
    void mergeState(GAttribute* state) override;
    void applyStateChanges(const std::uint32_t& key) override;
    std::uint32_t effectFlags() const override;

    /// controlFlags |= bits; the previous word. Any bit other than 2 in the
    /// low 16 bits suspends the filter: rectangles then pass.
    std::uint32_t addFlags(std::uint32_t bits) noexcept;
    std::uint32_t testFlags(std::uint32_t mask) const noexcept { return controlFlags_ & mask; }

    /// The piece a rectangle makes; none without raster operation or brush.
    std::optional<Entry> makeEntry(const GRectangleGraphic& rectangle) const;
    /// Clips `entry` and adds it to the list, merging it with the pieces it
    /// overlaps. False when a merge stopped (the pieces are in the list).
    bool addEntry(Entry&& entry);
    /// The merge walk over the list; false when a merge stopped.
    bool mergeEntries(Entry&& entry);
    /// A new rectangle (owned by the caller) drawing `entry`.
    GRectangleGraphic* buildRectangle(const Entry& entry);
    /// The other members of the entry's state (see Entry::rest).
    static const GObject* restOf(const Entry& entry);
    /// A new composite holding the rectangles of every pending piece, in
    /// order; the list is empty afterwards.
    GCommandComposite* flush();

    std::int16_t pendingCount() const noexcept { return rwbytes::clampTo<std::int16_t>(pending_.size()); }
    std::uint32_t controlFlags() const noexcept { return controlFlags_; }

    /// The merge flags for a new piece over an existing one: 0x11 covers, 3
    /// cancels, 5 becomes opaque, 0 no merge.
    static std::uint32_t compare(const Entry& newPiece, const Entry& existing);
    /// A - B for B inside A: up to four boxes, left, right, top, bottom.
    static std::vector<Box> cut(const Box& a, const Box& b);
    /// Overlap by more than one unit on both axes.
    static bool overlaps(const Box& a, const Box& b) noexcept;

private:
    void appendPending(Entry&& entry);
    bool xorMergeIsSafe(const Entry& entry) const;
    /// True when a pending piece other than `except` shares area with `box`.
    bool touchesOthers(const Box& box, std::list<Entry>::const_iterator except) const;
    void clearPending() noexcept;

    std::uint32_t controlFlags_ = 0;
    std::list<Entry> pending_;
    /// The clip of every rebuilt piece clipped to the page, made once.
    GCountedPtr pageClip_;
};
