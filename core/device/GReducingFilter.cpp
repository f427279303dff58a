/*
 * Cuts down overpainting by holding back rectangles drawn without a pen and merging them before
 * they go on. dispatch turns such a rectangle into an entry, mergeEntries trims the pending
 * entries and the new one where they overlap, and flush turns what is left back into rectangles. A
 * GDocumentStart drops what is pending and clears the flags; other commands that arrive while
 * entries are pending go on behind them. The order of the pending list is the order of painting,
 * so a change to the merging has to preserve it.
 */
#include "GReducingFilter.h"

#include "GBrush.h"
#include "GClipToPage.h"
#include "GClipToSingleRectangle.h"
#include "GColor.h"
#include "GColorPaint.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GRecordProxy.h"
#include "GGraphicBundle.h"
#include "GNoCommand.h"
#include "GObjectIterator.h"
#include "GRGBColor.h"
#include "GRasterOperation.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "GStoredFields.h"

#include <algorithm>
#include <iterator>
#include <utility>

GOBJECT_DEFINE(GReducingFilter)

namespace {

using Box = GReducingFilter::Box;

constexpr std::uint16_t markClippedToPage = 1;
constexpr std::uint16_t markNoPen = 4;
constexpr std::uint16_t markNoFillMode = 8;
constexpr std::uint16_t markNoJoint = 16;

// Overlap by more than one unit on both axes.
inline bool boxesOverlap(const Box& a, const Box& b) noexcept
{
    // If a runs from 0 to 10 and b starts at 9, the test 9 < 9 fails and the two count as apart; a
    // b that starts at 8 overlaps.
    return a.left < b.right - 1 && b.left < a.right - 1 && a.top < b.bottom - 1 && b.top < a.bottom - 1;
}

// The overlap, intersection and cutting steps assume left <= right and top <= bottom, which a
// rectangle as drawn need not meet.
void normalise(Box& b) noexcept
{
    if (b.right < b.left)
        std::swap(b.left, b.right);
    if (b.bottom < b.top)
        std::swap(b.top, b.bottom);
}

Box intersection(const Box& a, const Box& b) noexcept
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

GRect narrowed(Box b) noexcept
{
    normalise(b);
    return GRect(static_cast<std::int16_t>(b.left), static_cast<std::int16_t>(b.top),
                 static_cast<std::int16_t>(b.right), static_cast<std::int16_t>(b.bottom));
}

// The colour of a brush that paints one colour as 0xRRGGBB, or -1.
std::int32_t brushColour(const GObject* brush)
{
    // Class ids, not a dynamic cast: asked for every rectangle.
    const auto* b = kindCast<const GBrush>(const_cast<GObject*>(brush), GClassId::GBrush);
    const GPaint* paint = b != nullptr ? b->paint() : nullptr;
    if (paint == nullptr || paint->isA() != GClassId::GColorPaint)
        return -1;
    const GColor* colour = static_cast<const GColorPaint*>(paint)->color();
    if (colour == nullptr)
        return -1;
    const GRGBColor rgb = colour->rgb();
    return rgb.red() << 16 | rgb.green() << 8 | rgb.blue();
}

bool sameRest(const GReducingFilter::Entry& a, const GReducingFilter::Entry& b)
{
    const GObject* ra = GReducingFilter::restOf(a);
    const GObject* rb = GReducingFilter::restOf(b);
    if (ra == rb)
        return true;
    return ra && rb && ra->equalTo(rb);
}

void adjust(GReducingFilter::Entry& e, std::uint32_t flags) noexcept
{
    if ((flags & 4) == 0)
        return;
    // Exclusive-or over black gives the colour itself, so the piece can be painted as a plain
    // copy. The code 0x5A becomes 0x50 | 0xF0 = 0xF0; the bits above the low byte stay.
    e.mix = GReducingFilter::copyPen;
    e.ropCode = static_cast<std::uint16_t>((e.ropCode & 0xFFF0) | 0xF0);
}

// Members of a rectangle's state the pieces take one by one.
bool isPieceMember(std::uint32_t key) noexcept
{
    return key == SettingKey::brush || key == SettingKey::pen || key == SettingKey::lineJoint ||
           key == SettingKey::clip || key == SettingKey::fillMode || key == SettingKey::rasterOperation;
}

} // namespace

GReducingFilter::GReducingFilter() : GPeripheral(0u) {}

GReducingFilter::GReducingFilter(const std::uint32_t& key) : GPeripheral(key) {}

// The pending entries stay with the original, which still has to send them; copying them would
// print them twice.
GReducingFilter::GReducingFilter(const GReducingFilter& other)
    : GPeripheral(other), controlFlags_(other.controlFlags_)
{
}

GReducingFilter& GReducingFilter::operator=(const GReducingFilter& other)
{
    if (this == &other)
        return *this;
    GPeripheral::operator=(other);
    controlFlags_ = other.controlFlags_;
    clearPending();
    return *this;
}

GReducingFilter::~GReducingFilter() = default;

std::uint32_t GReducingFilter::binaryStoreSize() const
{
    return GPeripheral::binaryStoreSize() + 4;
}

template <typename Out> void GReducingFilter::saveParts(Out& out) const
{
    GPeripheral::saveGuts(out);
    gstored::put(out, version());
}

template <typename In> void GReducingFilter::restoreParts(In& in)
{
    GPeripheral::restoreGuts(in);
    if (acceptVersion(in, version(), OnFailedRead::refuse)) {
        controlFlags_ = 0;
        clearPending();
    }
}

GSTORED_FORM_DEFINE(GReducingFilter)

void GReducingFilter::mergeState(GAttribute*) {}

void GReducingFilter::applyStateChanges(const std::uint32_t&) {}

std::uint32_t GReducingFilter::effectFlags() const
{
    return 0;
}

// A bit set in the low 16, other than 2, makes dispatch stop holding rectangles back. The result
// is the flags before the change. A GDocumentStart sets them to 0 again.
std::uint32_t GReducingFilter::addFlags(std::uint32_t bits) noexcept
{
    const std::uint32_t previous = controlFlags_;
    controlFlags_ |= bits;
    return previous;
}

void GReducingFilter::clearPending() noexcept
{
    pending_.clear();
}

// Tells whether a record of this class can go past the filter without being read, because dispatch
// would hand it on unchanged. With entries pending none may, as those have to be sent ahead of it.
// Rectangles and document starts fall to the default, since dispatch acts on both.
bool GReducingFilter::passesUnread(RWClassID id) const
{
    if (!pending_.empty())
        return false;
    switch (id) {
    case GClassId::GPageStart:
    case GClassId::GPageEnd:
    case GClassId::GNullCommand:
    case GClassId::GTextStringGraphic:
    case GClassId::GArcGraphic:
    case GClassId::GChordGraphic:
    case GClassId::GEllipseGraphic:
    case GClassId::GPieGraphic:
    case GClassId::GPolygonGraphic:
    case GClassId::GPolyLineGraphic:
    case GClassId::GPolyLineToGraphic:
    case GClassId::GPolyBezierGraphic:
    case GClassId::GPolyBezierToGraphic:
    case GClassId::GRoundedRectangleGraphic:
    // An image's bits are most of a spooled page: reading them back only
    // to pass the image on doubles the replay's copies.
    case GClassId::GRasterGraphic:
    case GClassId::GPreScaledRasterGraphic:
        return true;
    default:
        return false;
    }
}

bool GReducingFilter::passesUnreadComposite(RWClassID id, const GObjectIterator& at) const
{
    if (!pending_.empty() || (id != GClassId::GPathGraphic && id != GClassId::GGraphicComposite))
        return false;
    return !at.currentMayHold(GClassId::GRectangleGraphic) && !at.currentMayHold(GClassId::GDocumentStart);
}

// Returns a page stored on disk whole, without walking its records, when their classes show that
// dispatch would change none of them. Otherwise the base class processes it.
GCommandRef GReducingFilter::processComposite(GCommandRef& command)
{
    GCommand* composite = command.get();
    if (composite != nullptr && composite->isA() == GClassId::GCommandCompositeOnDisk && isActive() &&
        pending_.empty()) {
        auto* page = static_cast<GCommandCompositeOnDisk*>(composite);
        const GCommandCompositeOnDisk::Contents* contents = page->contents();
        // Nothing pending stays nothing pending while every record passes,
        // so the answer per class holds for the whole page.
        bool passes = contents != nullptr;
        for (std::size_t i = 0; passes && i < (contents ? contents->all.size() : 0); ++i) {
            const RWClassID id = contents->all[i];
            passes = id != GClassId::GRectangleGraphic && id != GClassId::GDocumentStart &&
                     !GRecordProxy::isDiskComposite(id);
        }
        // passes is only true here when contents is not null. Paths and composites are let through
        // because the loop above has found no rectangle or document start in all.
        for (std::size_t i = 0; passes && i < contents->top.size(); ++i) {
            const RWClassID id = contents->top[i];
            passes = passesUnread(id) || id == GClassId::GPathGraphic || id == GClassId::GGraphicComposite;
        }
        // A font state that does not load is the full walk's to report.
        if (passes && page->reloadFontState() == 0)
            return command;
    }
    return GPeripheral::processComposite(command);
}

GCommandRef GReducingFilter::dispatch(GCommandRef& command)
{
    GCommand* visited = command.get();
    if (visited == nullptr)
        return command;
    if (visited->isA() == GClassId::GDocumentStart) {
        activate();
        controlFlags_ = 0;
        clearPending();
        return command;
    }
    if (visited->isA() == GClassId::GRectangleGraphic && visited->state() != nullptr) {
        const GObject* pen = visited->state()->findByKey(SettingKey::pen);
        const bool suspended = (controlFlags_ & 0xFFFF & ~2u) != 0;
        // A rectangle that fails one of these tests, or for which makeEntry gives nothing, goes on
        // as an ordinary command below. Once maxPending entries are held, the next rectangle takes
        // that path too and so empties the list.
        if (pen != nullptr && pen->isA() == GClassId::GNoPen && !suspended && pendingCount() < maxPending) {
            if (std::optional<Entry> entry = makeEntry(*static_cast<GRectangleGraphic*>(visited))) {
                if (addEntry(std::move(*entry)))
                    return GCommandRef(new GNoCommand(0u));
                // The rectangle is already in the list when addEntry answers false, so flush sends
                // it and it must not be appended again.
                return GCommandRef(flush());
            }
        }
    }
    if (pending_.empty())
        return command;
    // The older rectangles are put in ahead of the command, so that it still paints over them.
    GCommandComposite* composite = flush();
    visited->ownData();
    composite->append(visited);
    return GCommandRef(composite);
}

std::optional<GReducingFilter::Entry> GReducingFilter::makeEntry(const GRectangleGraphic& rectangle) const
{
    // Built in place and returned as it is: an entry holds several counted
    // handles, costly to move.
    std::optional<Entry> made;
    const GObject* state = rectangle.state();
    if (state == nullptr)
        return made;
    const auto* rop = kindCast<const GRasterOperation>(state->findByKey(SettingKey::rasterOperation),
                                                       GClassId::GRasterOperation);
    if (rop == nullptr)
        return made;
    made.emplace();
    Entry& e = *made;
    e.rop = GCountedPtr(const_cast<GRasterOperation*>(rop));
    e.ropCode = rop->code();
    e.ropForm = rop->codeForm();
    // Takes bits 4 and 5 and bits 0 and 1 of the code as a number from 0 to 15, plus 1: 0xF0 gives
    // 12 + 1 = 13, and 0x5A gives (4 | 2) + 1 = 7.
    e.mix = static_cast<std::int16_t>((((e.ropCode & 0x30) >> 2) | (e.ropCode & 3)) + 1);
    const GRect& box = rectangle.boundingBox();
    e.bounds = {box.left(), box.top(), box.right(), box.bottom()};
    const GObject* clip = state->findByKey(SettingKey::clip);
    // A clip to a path or a region has no rectangle to merge under: taking
    // the rectangle as clipped to the page would print it unclipped.
    if (clip != nullptr && clip->isA() != GClassId::GClipToSingleRectangle &&
        clip->isA() != GClassId::GClipToPage) {
        made.reset();
        return made;
    }
    if (clip != nullptr && clip->isA() == GClassId::GClipToSingleRectangle) {
        const auto* single = static_cast<const GClipToSingleRectangle*>(clip);
        e.clipToPage = 0;
        const GRect& r = single->rectangle();
        e.clipRectangle = {r.left(), r.top(), r.right(), r.bottom()};
        e.clipRegion = single->region();
        e.clipFillRule = single->fillRule();
    } else {
        e.clipToPage = 1;
        e.marks |= markClippedToPage;
    }
    e.brush = GCountedPtr(state->findByKey(SettingKey::brush));
    if (!e.brush) {
        made.reset();
        return made;
    }
    e.colour = brushColour(e.brush.get());
    e.pen = GCountedPtr(state->findByKey(SettingKey::pen));
    e.fillMode = GCountedPtr(state->findByKey(SettingKey::fillMode));
    e.joint = GCountedPtr(state->findByKey(SettingKey::lineJoint));
    if (!e.pen)
        e.marks |= markNoPen;
    if (!e.fillMode)
        e.marks |= markNoFillMode;
    if (!e.joint)
        e.marks |= markNoJoint;

    // Everything else the state carries goes with every piece (restOf).
    e.state = GCountedPtr(const_cast<GObject*>(state));
    return made;
}

// Collects the state members that are not taken one by one, for comparing two rectangles. The
// bundle is built at the first comparison, and copies of the entry made after that share it.
// restMade is set even when the rest is null, so an empty rest is not searched for again.
const GObject* GReducingFilter::restOf(const Entry& entry)
{
    if (entry.restMade)
        return entry.rest.get();
    entry.restMade = true;
    if (const auto* members =
            kindCast<const GAttributeComposite>(entry.state.get(), GClassId::GAttributeComposite)) {
        GGraphicBundle* rest = nullptr;
        for (int i = 0; i < members->entries(); ++i) {
            GAttribute* member = members->at(static_cast<std::uint32_t>(i));
            if (member == nullptr || isPieceMember(member->key()))
                continue;
            if (rest == nullptr)
                rest = new GGraphicBundle;
            rest->append(member);
        }
        entry.rest = GCountedPtr(rest);
    }
    return entry.rest.get();
}

bool GReducingFilter::overlaps(const Box& a, const Box& b) noexcept
{
    return boxesOverlap(a, b);
}

// Splits the part of a outside b into up to four boxes that do not overlap; b must lie within a.
// For a = 0,0,10,10 and b = 2,3,6,8 they are 0,3,2,10 on the left, 6,3,10,10 on the right,
// 0,0,10,3 on top and 2,8,6,10 below: 14 + 28 + 30 + 8 = 80, the 100 of a less the 20 of b. When b
// covers a the list is empty.
std::vector<Box> GReducingFilter::cut(const Box& a, const Box& b)
{
    std::vector<Box> parts;
    if (b.left > a.left)
        parts.push_back({a.left, b.top, b.left, a.bottom});
    if (a.right > b.right)
        parts.push_back({b.right, b.top, a.right, a.bottom});
    if (b.top > a.top)
        parts.push_back({a.left, a.top, a.right, b.top});
    if (a.bottom > b.bottom)
        parts.push_back({b.left, b.bottom, b.right, a.bottom});
    return parts;
}

// Tells what may be done where the new piece n overlaps the pending entry e; 0 means that no rule
// applies. Flag 2 drops the common part, flag 4 turns it into a copy, and flag 16 lets the new
// piece stay whole while e is cut back.
std::uint32_t GReducingFilter::compare(const Entry& n, const Entry& e)
{
    if (!n.visible || !e.visible || !sameRest(n, e))
        return 0;
    if (n.colour < 0 || e.colour < 0)
        return 0;
    if (n.mix == copyPen)
        return 0x11;
    // Exclusive-or twice with one colour restores what was there before, so neither needs painting
    // on the common part.
    if (n.mix == xorPen && e.mix == xorPen && n.colour == e.colour)
        return 3;
    if (n.mix == xorPen && e.mix == copyPen && e.colour == 0)
        return 5;
    return 0;
}

void GReducingFilter::appendPending(Entry&& entry)
{
    normalise(entry.bounds);
    pending_.push_back(std::move(entry));
}

// Cuts the entry to its clip rectangle and merges it. False means that it went in unmerged or only
// partly merged and the caller has to flush. An entry wholly outside its clip keeps its bounds and
// still goes into the list, but compare refuses to merge it.
bool GReducingFilter::addEntry(Entry&& entry)
{
    if ((entry.marks & markClippedToPage) == 0) {
        Box clip = entry.clipRectangle;
        normalise(clip);
        normalise(entry.bounds);
        const Box visible = intersection(entry.bounds, clip);
        // Clip exactly: a piece must never be taken for more than it paints.
        if (visible.left < visible.right && visible.top < visible.bottom)
            entry.bounds = visible;
        else
            entry.visible = false;
    }
    if (pending_.empty()) {
        appendPending(std::move(entry));
        return true;
    }
    return mergeEntries(std::move(entry));
}

// Walks the pending entries with the parts of the new rectangle not yet placed (work). At each
// overlap compare decides whether the new part is placed, dropped or kept, and the pending entry
// is cut back or removed. Example: two copy fills, pending 5,0,15,10 and new 0,0,10,10, share
// 5,0,10,10; the pending one shrinks to 10,0,15,10 and the new one goes in whole.
bool GReducingFilter::mergeEntries(Entry&& entry)
{
    normalise(entry.bounds);
    if (entry.mix == xorPen && !xorMergeIsSafe(entry)) {
        appendPending(std::move(entry));
        return false;
    }
    std::vector<Entry> work;
    work.push_back(std::move(entry));
    auto current = pending_.begin();
    bool ok = true;
    while (current != pending_.end() && ok && !work.empty()) {
        // Most entries touch none of the pieces: pass them by cheaply.
        const bool touched = std::any_of(work.begin(), work.end(), [&](const Entry& piece) {
            return boxesOverlap(piece.bounds, current->bounds);
        });
        if (!touched) {
            ++current;
            continue;
        }
        std::vector<Entry> pass;
        pass.swap(work);
        bool currentRemoved = false;
        for (std::size_t i = 0; i < pass.size() && ok; ++i) {
            Entry& piece = pass[i];
            // current moves on within this loop when its entry is erased, and may then be at the
            // end; the remaining parts are tested against the entry that follows.
            if (current == pending_.end() || !boxesOverlap(piece.bounds, current->bounds)) {
                work.push_back(std::move(piece));
                continue;
            }
            std::uint32_t flags = compare(piece, *current);
            const Box common = intersection(piece.bounds, current->bounds);
            // Cancelling or recolouring needs the two alone on the common part.
            if ((flags & 6) != 0 && touchesOthers(common, current))
                flags = 0;
            if (flags == 0) {
                // No rule for this pair: everything goes in as it is, in order.
                for (Entry& w : work)
                    appendPending(std::move(w));
                for (std::size_t j = i; j < pass.size(); ++j)
                    appendPending(std::move(pass[j]));
                // Its parts are in the list by now; left here, they would be appended a second
                // time after the loop.
                work.clear();
                ok = false;
                break;
            }
            const std::vector<Box> pieceRest = cut(piece.bounds, common);
            const std::vector<Box> currentRest = cut(current->bounds, common);

            if (pieceRest.empty()) {
                if ((flags & 2) == 0) {
                    adjust(piece, flags);
                    appendPending(std::move(piece));
                }
            } else if ((flags & 16) != 0) {
                // A copy covers whatever lies below it, so it is kept in one piece instead of
                // being split.
                work.push_back(std::move(piece));
            } else {
                if ((flags & 2) == 0) {
                    Entry inside = piece;
                    inside.bounds = common;
                    adjust(inside, flags);
                    appendPending(std::move(inside));
                }
                for (const Box& part : pieceRest) {
                    Entry outside = piece;
                    outside.bounds = part;
                    work.push_back(std::move(outside));
                }
            }

            if (currentRest.empty()) {
                current = pending_.erase(current);
                currentRemoved = true;
            } else {
                // The parts keep the entry's place, so that what was drawn over
                // it is still drawn over them.
                current->bounds = currentRest[0];
                // The other parts go right behind the first one, where the walk meets them next
                // for the pieces still in work.
                const auto next = std::next(current);
                for (std::size_t p = 1; p < currentRest.size(); ++p) {
                    Entry around = *current;
                    around.bounds = currentRest[p];
                    pending_.insert(next, std::move(around));
                }
            }
        }
        if (!ok || current == pending_.end())
            break;
        // After an erase current already stands on the next entry; stepping again would skip it.
        if (!currentRemoved)
            ++current;
    }
    // Parts left after the last entry go to the end of the list, to be painted last as the new
    // rectangle would have been.
    for (Entry& w : work)
        appendPending(std::move(w));
    return ok;
}

// An exclusive-or fill's result depends on what lies beneath it: pieces
// drawn in another space (other members of their state) could lie beneath
// it unseen, so it is merged only when there are none.
bool GReducingFilter::xorMergeIsSafe(const Entry& entry) const
{
    for (const Entry& e : pending_)
        if (!sameRest(entry, e))
            return false;
    return true;
}

// A shared strip of one unit counts here, unlike in boxesOverlap: a third entry on that strip
// would make cancelling or recolouring give a different result.
bool GReducingFilter::touchesOthers(const Box& box, std::list<Entry>::const_iterator except) const
{
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it == except)
            continue;
        const Box common = intersection(box, it->bounds);
        if (common.left < common.right && common.top < common.bottom)
            return true;
    }
    return false;
}

GRectangleGraphic* GReducingFilter::buildRectangle(const Entry& entry)
{
    auto* rectangle = new GRectangleGraphic(narrowed(entry.bounds), nullptr, 0);
    auto* bundle = new GGraphicBundle;
    // Attributes are shared by value: one clip to the page serves every
    // piece, and a piece keeps its rectangle's own raster operation unless
    // the merge recoloured it.
    if (entry.clipToPage == 1 || (entry.marks & markClippedToPage) != 0) {
        if (!pageClip_)
            pageClip_ = GCountedPtr(new GClipToPage(SettingKey::clip));
        bundle->append(pageClip_.get());
    } else {
        bundle->setClip(new GClipToSingleRectangle(narrowed(entry.clipRectangle), entry.clipRegion,
                                                   entry.clipFillRule, SettingKey::clip));
    }
    // Shared by every piece of the rectangle.
    for (const GCountedPtr* member : {&entry.pen, &entry.brush, &entry.fillMode, &entry.joint})
        if (*member)
            bundle->append(member->get());
    // adjust changes ropCode but leaves rop as it was, so unequal codes here mark a recoloured
    // piece.
    const auto* rop = static_cast<const GRasterOperation*>(entry.rop.get());
    if (rop != nullptr && rop->isA() == GClassId::GRasterOperation &&
        rop->key() == SettingKey::rasterOperation && rop->code() == entry.ropCode &&
        rop->codeForm() == entry.ropForm)
        bundle->append(entry.rop.get());
    else
        bundle->setRasterOperation(new GRasterOperation(entry.ropCode, entry.ropForm, 0));
    // The members the pieces do not take, straight from the rectangle's state.
    if (const auto* members =
            kindCast<const GAttributeComposite>(entry.state.get(), GClassId::GAttributeComposite))
        for (int i = 0; i < members->entries(); ++i) {
            GAttribute* member = members->at(static_cast<std::uint32_t>(i));
            if (member != nullptr && !isPieceMember(member->key()))
                bundle->append(member);
        }
    rectangle->setState(bundle);
    return rectangle;
}

// Builds the rectangles in list order, the oldest first, and empties the list. The caller gets the
// composite and may append to it, as dispatch does.
GCommandComposite* GReducingFilter::flush()
{
    auto* composite = new GCommandComposite;
    for (const Entry& entry : pending_)
        composite->append(buildRectangle(entry));
    pending_.clear();
    return composite;
}
