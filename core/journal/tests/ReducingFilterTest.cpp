// The reducing filter: the merge rules as a table of small jobs, and a
// coverage oracle that paints random input and the filter's output on a
// small bitmap and compares them.

#include "FilterTestSupport.h"
#include "GBrush.h"
#include "GClipToPage.h"
#include "GClipToPath.h"
#include "GClipToSingleRectangle.h"
#include "GColorPaint.h"
#include "GCommandComposite.h"
#include "GCommandCompositeOnDisk.h"
#include "GEllipseGraphic.h"
#include "GGraphicBundle.h"
#include "GGraphicComposite.h"
#include "GHalftone.h"
#include "GNoCommand.h"
#include "GNoPen.h"
#include "GObjectIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GPreScaledRasterGraphic.h"
#include "GRGBColor.h"
#include "GRasterGraphic.h"
#include "GRasterOperation.h"
#include "GRasterPaint.h"
#include "GRectangleGraphic.h"
#include "GReducingFilter.h"
#include "JournalGraphics.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

using filtertest::childrenOf;

namespace {

constexpr std::uint16_t copyRop = 0xF0;
constexpr std::uint16_t xorRop = 0x5A;
constexpr std::uint32_t red = 0xFF0000, blue = 0x0000FF, black = 0;

struct Rect {
    int l, t, r, b;
    std::uint32_t colour;
    std::uint16_t rop = copyRop;
    bool clipped = false; ///< drawn through a single clip rectangle (else clipped to the page)
    int cl = 0, ct = 0, cr = 0, cb = 0;
    bool operator==(const Rect&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.l << "," << r.t << "," << r.r << "," << r.b << " #" << std::hex << r.colour
              << " rop " << r.rop << std::dec << ")";
}

enum class Brush { colour, pattern };
enum class Pen { none, visible };

GRectangleGraphic* rectangle(const Rect& r, Brush brush = Brush::colour, Pen pen = Pen::none,
                             GAttribute* extra = nullptr)
{
    auto* bundle = new GGraphicBundle;
    if (r.clipped)
        bundle->setClip(new GClipToSingleRectangle(GRect(r.cl, r.ct, r.cr, r.cb), 0, 0, 177));
    else
        bundle->setClip(new GClipToPage(177));
    if (pen == Pen::none)
        bundle->setPen(new GNoPen(0u));
    else
        bundle->setPen(new GPen);
    if (brush == Brush::colour)
        bundle->setBrush(
            new GBrush(new GColorPaint(new GRGBColor((r.colour >> 16) & 0xFF, (r.colour >> 8) & 0xFF,
                                                     r.colour & 0xFF, 255)),
                       0));
    else
        bundle->setBrush(new GBrush(new GRasterPaint, 0));
    bundle->setRasterOperation(new GRasterOperation(r.rop, 0, 0));
    if (extra)
        bundle->append(extra);
    return new GRectangleGraphic(GRect(r.l, r.t, r.r, r.b), bundle, 0);
}

// A filled rectangle as the filter's output draws it.
Rect drawn(const GCommand* command)
{
    const auto* rect = dynamic_cast<const GRectangleGraphic*>(command);
    EXPECT_NE(rect, nullptr);
    if (!rect)
        return {};
    const auto* bundle = static_cast<const GGraphicBundle*>(rect->state());
    const auto* brush = dynamic_cast<const GBrush*>(bundle->brush());
    const auto* paint = brush ? dynamic_cast<const GColorPaint*>(brush->paint()) : nullptr;
    std::uint32_t colour = 0xFFFFFFFF;
    if (paint) {
        const GRGBColor c = paint->color()->rgb();
        colour = static_cast<std::uint32_t>(c.red() << 16 | c.green() << 8 | c.blue());
    }
    const auto* rop = dynamic_cast<const GRasterOperation*>(bundle->rasterOperation());
    const GRect& box = rect->boundingBox();
    Rect out{box.left(), box.top(), box.right(), box.bottom(), colour, rop ? rop->code() : std::uint16_t{0}};
    if (const auto* clip = dynamic_cast<const GClipToSingleRectangle*>(bundle->clip())) {
        out.clipped = true;
        out.cl = clip->rectangle().left();
        out.ct = clip->rectangle().top();
        out.cr = clip->rectangle().right();
        out.cb = clip->rectangle().bottom();
    }
    return out;
}

// Everything that comes out of the filter for `commands`, then a page end
// (which flushes), as rectangles; other commands as their class ids.
struct Output {
    std::vector<Rect> rects;
    std::vector<RWClassID> others;
    std::vector<GCommandRef> keep;
};

Output run(GReducingFilter& filter, const std::vector<GCommand*>& commands)
{
    Output out;
    std::vector<GCommand*> all = commands;
    all.push_back(new GPageEnd(0u));
    for (GCommand* c : all) {
        GCommandRef result = filtertest::play(filter, c);
        out.keep.push_back(result);
        std::vector<GCommand*> leaves =
            result->isComposite() ? childrenOf(result.get()) : std::vector<GCommand*>{result.get()};
        for (GCommand* leaf : leaves) {
            if (leaf->isA() == GClassId::GRectangleGraphic)
                out.rects.push_back(drawn(leaf));
            else if (leaf->isA() != GClassId::GNoCommand)
                out.others.push_back(leaf->isA());
        }
    }
    return out;
}

std::vector<GCommand*> rects(std::initializer_list<Rect> list)
{
    std::vector<GCommand*> out;
    for (const Rect& r : list)
        out.push_back(rectangle(r));
    return out;
}

} // namespace

TEST(ReducingFilter, MergeScenarios)
{
    struct Case {
        const char* name;
        std::vector<GCommand*> input;
        std::vector<Rect> expected;
    } cases[] = {
        {"copy pen covering the first completely: one rectangle",
         rects({{10, 10, 20, 20, red}, {0, 0, 30, 30, blue}}),
         {{0, 0, 30, 30, blue}}},
        {"copy pen inside an earlier one: its left, right, top and bottom, then the new one",
         rects({{0, 0, 100, 100, red}, {40, 40, 60, 60, blue}}),
         {{0, 40, 40, 100, red},
          {60, 40, 100, 100, red},
          {0, 0, 100, 40, red},
          {40, 60, 60, 100, red},
          {40, 40, 60, 60, blue}}},
        {"copy pen over a corner: the earlier one cut, the new one whole",
         rects({{0, 0, 100, 100, red}, {50, 50, 150, 150, blue}}),
         {{0, 50, 50, 100, red}, {0, 0, 100, 50, red}, {50, 50, 150, 150, blue}}},
        {"two exclusive-or fills of one colour cancel",
         rects({{0, 0, 100, 100, red, xorRop}, {40, 40, 60, 60, red, xorRop}}),
         {{0, 40, 40, 100, red, xorRop},
          {60, 40, 100, 100, red, xorRop},
          {0, 0, 100, 40, red, xorRop},
          {40, 60, 60, 100, red, xorRop}}},
        {"exclusive-or blue over black becomes a copy of blue",
         rects({{0, 0, 100, 100, black}, {40, 40, 60, 60, blue, xorRop}}),
         {{0, 40, 40, 100, black},
          {60, 40, 100, 100, black},
          {0, 0, 100, 40, black},
          {40, 60, 60, 100, black},
          {40, 40, 60, 60, blue, 0xF0}}},
        {"touching rectangles stay separate",
         rects({{0, 0, 10, 10, red}, {10, 0, 20, 10, blue}}),
         {{0, 0, 10, 10, red}, {10, 0, 20, 10, blue}}},
        {"an overlap of one unit stays",
         rects({{0, 0, 10, 10, red}, {9, 0, 20, 10, blue}}),
         {{0, 0, 10, 10, red}, {9, 0, 20, 10, blue}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        GReducingFilter filter;
        Output out = run(filter, c.input);
        EXPECT_EQ(out.rects, c.expected);
        EXPECT_EQ(out.others, std::vector<RWClassID>{GClassId::GPageEnd});
        EXPECT_EQ(filter.pendingCount(), 0);
    }
}

TEST(ReducingFilter, WhatIsNotTaken)
{
    // A pattern brush over a pending fill: the merge stops and both come out at once.
    GReducingFilter filter;
    filtertest::play(filter, rectangle({0, 0, 100, 100, red}));
    GCommandRef out = filtertest::play(filter, rectangle({50, 50, 150, 150, red}, Brush::pattern));
    ASSERT_EQ(out->isA(), GClassId::GCommandComposite);
    std::vector<GCommand*> flushed = childrenOf(out.get());
    ASSERT_EQ(flushed.size(), 2u);
    EXPECT_EQ(drawn(flushed[0]), (Rect{0, 0, 100, 100, red}));
    EXPECT_EQ(static_cast<GRectangleGraphic*>(flushed[1])->boundingBox(), GRect(50, 50, 150, 150));
    EXPECT_EQ(filter.pendingCount(), 0);

    // A rectangle with a visible pen follows the flushed fills unchanged.
    filtertest::play(filter, rectangle({0, 0, 10, 10, red}));
    GCommandRef outlined(rectangle({0, 0, 10, 10, blue}, Brush::colour, Pen::visible));
    out = filtertest::play(filter, outlined.get());
    flushed = childrenOf(out.get());
    ASSERT_EQ(flushed.size(), 2u);
    EXPECT_EQ(flushed[1], outlined.get());

    // A rectangle clipped to a path has no rectangle to merge under: it
    // follows the flushed fills unchanged, its clip kept.
    filtertest::play(filter, rectangle({0, 0, 10, 10, red}));
    GCommandRef pathClipped(rectangle({0, 0, 10, 10, blue}));
    static_cast<GGraphicBundle*>(pathClipped->state())->setClip(new GClipToPath(nullptr, 0, 0, 177));
    out = filtertest::play(filter, pathClipped.get());
    flushed = childrenOf(out.get());
    ASSERT_EQ(flushed.size(), 2u);
    EXPECT_EQ(flushed[1], pathClipped.get());

    // With 1000 pieces pending the next fill follows them unchanged.
    for (int i = 0; i < 1000; ++i)
        filtertest::play(
            filter, rectangle({(i % 40) * 10, (i / 40) * 10, (i % 40) * 10 + 5, (i / 40) * 10 + 5, red}));
    EXPECT_EQ(filter.pendingCount(), 1000);
    GCommandRef late(rectangle({0, 0, 3, 3, blue}));
    out = filtertest::play(filter, late.get());
    flushed = childrenOf(out.get());
    ASSERT_EQ(flushed.size(), 1001u);
    EXPECT_EQ(flushed[1000], late.get());

    // Suspended: fills pass; bit 2 alone does not suspend.
    GReducingFilter suspended;
    EXPECT_EQ(suspended.addFlags(2), 0u);
    EXPECT_EQ(filtertest::play(suspended, rectangle({0, 0, 3, 3, red}))->isA(), GClassId::GNoCommand);
    EXPECT_EQ(suspended.addFlags(1), 2u);
    EXPECT_EQ(suspended.testFlags(3), 3u);
    GCommandRef passed(rectangle({0, 0, 3, 3, red}));
    out = filtertest::play(suspended, passed.get());
    EXPECT_EQ(childrenOf(out.get()).back(), passed.get());
    // A document start clears the word.
    filtertest::play(suspended, new GDocumentStart);
    EXPECT_EQ(suspended.controlFlags(), 0u);
}

// A page spooled to a file plays as it does in memory: the commands the
// filter changes are written back in their places, and a shape that comes
// while a fill is pending flushes it.
TEST(ReducingFilter, SpooledPagePlaysAsInMemory)
{
    drvtest::TempDir dir("journal-reduce");
    const std::string path = dir / "p.rpg";
    GCommandRef held(new GCommandCompositeOnDisk(RWWString(std::u16string(path.begin(), path.end()).c_str()), 1, 0u));
    auto& page = static_cast<GCommandCompositeOnDisk&>(*held);
    auto ellipse = [] {
        auto* bundle = new GGraphicBundle;
        bundle->setPen(new GPen);
        return new GEllipseGraphic(GRect(0, 0, 40, 20), 0, bundle, 0u);
    };
    const std::vector<GCommand*> commands = {new GPageStart(0u),
                                             ellipse(),
                                             rectangle({0, 0, 10, 10, red}),
                                             ellipse(),
                                             rectangle({5, 5, 20, 20, blue}, Brush::colour, Pen::visible),
                                             rectangle({30, 30, 40, 40, blue}),
                                             new GPageEnd(0u)};
    for (GCommand* c : commands)
        page.appendRef(GCountedPtr(c));
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    GReducingFilter filter;
    GCommandRef played = filtertest::play(filter, &page);
    ASSERT_EQ(played.get(), &page);
    EXPECT_EQ(filter.pendingCount(), 0);

    std::vector<RWClassID> stored;
    std::vector<std::size_t> sizes;
    std::unique_ptr<GObjectIterator> it(page.newIterator());
    while ((*it)()) {
        GCountedPtr record = it->current();
        ASSERT_TRUE(record);
        stored.push_back(record->isA());
        sizes.push_back(record->isComposite() ? static_cast<std::size_t>(record->entries()) : 0u);
    }
    // The first fill waits (a GNoCommand in its place) and comes out with the
    // shape after it; the outlined rectangle passes; the last fill comes out
    // before the page end.
    EXPECT_EQ(stored, (std::vector<RWClassID>{GClassId::GPageStart, GClassId::GEllipseGraphic, GClassId::GNoCommand,
                                              GClassId::GCommandComposite, GClassId::GRectangleGraphic,
                                              GClassId::GNoCommand, GClassId::GCommandComposite}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 0, 0, 2, 0, 0, 2}));
}

// Spooled paths and graphic composites: the index tells which may hold a
// fill; one holding none passes unread while nothing is pending, one
// holding a fill is read and the fill is taken out of it, as in memory.
TEST(ReducingFilter, SpooledCompositesWithoutFillsPassUnread)
{
    drvtest::TempDir dir("journal-reduce");
    const std::string path = dir / "p.rpg";
    auto pathOf = [](GCommand* inner) {
        auto* shape = new GPathGraphic(new GGraphicBundle, 0u);
        shape->append(inner);
        return shape;
    };
    auto ellipse = [] { return new GEllipseGraphic(GRect(0, 0, 40, 20), 0, new GGraphicBundle, 0u); };
    auto* filled = new GGraphicComposite(new GGraphicBundle, 0u);
    filled->append(pathOf(ellipse()));
    filled->append(rectangle({0, 0, 10, 10, red}));
    const std::vector<GCommand*> commands = {new GPageStart(0u), pathOf(ellipse()), filled, pathOf(ellipse()),
                                             pathOf(ellipse()), new GPageEnd(0u)};
    // Class ids of a command tree, depth first, a composite's children in brackets.
    std::function<void(const GObject&, std::string&)> describe = [&](const GObject& o, std::string& out) {
        out += std::to_string(o.isA());
        if (!o.isComposite())
            return;
        out += "[";
        std::unique_ptr<GObjectIterator> it(o.newIterator());
        while (it && (*it)())
            if (GObject* child = it->key())
                describe(*child, out), out += " ";
        out += "]";
    };
    GCommandRef held(new GCommandCompositeOnDisk(RWWString(std::u16string(path.begin(), path.end()).c_str()), 1, 0u));
    auto& page = static_cast<GCommandCompositeOnDisk&>(*held);
    for (GCommand* c : commands)
        page.appendRef(GCountedPtr(c));
    ASSERT_EQ(page.errorState(), 0);
    page.detach();
    auto records = [&] {
        std::vector<std::string> out;
        std::unique_ptr<GObjectIterator> it(page.newIterator());
        while ((*it)()) {
            GCountedPtr record = it->current();
            describe(*record, out.emplace_back());
        }
        return out;
    };
    const std::vector<std::string> before = records();
    {
        std::unique_ptr<GObjectIterator> it(page.newIterator());
        std::vector<bool> mayHold;
        while ((*it)())
            mayHold.push_back(it->currentMayHold(GClassId::GRectangleGraphic));
        EXPECT_EQ(mayHold, (std::vector<bool>{false, false, true, false, false, false}));
        EXPECT_TRUE(it->currentMayHold(GClassId::GRectangleGraphic)) << "past the end it cannot tell";
    }

    GReducingFilter filter;
    ASSERT_EQ(filtertest::play(filter, &page).get(), &page);
    EXPECT_EQ(filter.pendingCount(), 0);
    const std::vector<std::string> after = records();
    ASSERT_EQ(after.size(), before.size());
    // The fill waited (read out of the composite that holds it) and came
    // out with the shape of the path after it, which was read because a
    // fill was pending; the paths before and after passed as they were.
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[3], before[3]);
    EXPECT_NE(after[3].find(std::to_string(GClassId::GRectangleGraphic)), std::string::npos);
    EXPECT_EQ(after[4], before[4]);
}

// A closed page keeps the classes of its records in memory: one the filter
// would pass record by record (images among them) passes without its file
// being opened (the file is removed after closing, so an open makes it
// again), one that may hold a fill, one met with a fill pending, and one
// changed since are opened.
TEST(ReducingFilter, SpooledPageLeftAloneIsNotOpened)
{
    drvtest::TempDir dir("journal-reduce-unopened");
    auto pathOf = [](GCommand* inner) {
        auto* shape = new GPathGraphic(new GGraphicBundle, 0u);
        shape->append(inner);
        return shape;
    };
    auto ellipse = [] { return new GEllipseGraphic(GRect(0, 0, 40, 20), 0, new GGraphicBundle, 0u); };
    struct Case {
        const char* name;
        bool fill;          // a fill inside a graphic composite
        bool pending;       // a fill waits when the page comes
        bool changedAfter;  // a record appended after the contents were noted
        bool opened;
        bool images = false; // an image and a pre-scaled image on the page
    };
    const Case cases[] = {
        {"shapes only", false, false, false, false},
        {"a fill inside", true, false, false, true},
        {"a fill pending", false, true, false, true},
        {"changed since", false, false, true, true},
        {"images", false, false, false, false, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("p" + std::to_string(n++) + ".rpg");
        GCommandRef held(
            new GCommandCompositeOnDisk(RWWString(std::u16string(path.begin(), path.end()).c_str()), 1, 0u));
        auto& page = static_cast<GCommandCompositeOnDisk&>(*held);
        page.appendRef(GCountedPtr(new GPageStart(0u)));
        page.appendRef(GCountedPtr(pathOf(ellipse())));
        auto* group = new GGraphicComposite(new GGraphicBundle, 0u);
        group->append(pathOf(ellipse()));
        if (c.fill)
            group->append(rectangle({0, 0, 10, 10, red}));
        page.appendRef(GCountedPtr(group));
        page.appendRef(GCountedPtr(ellipse()));
        if (c.images) {
            std::uint8_t bits[2] = {0x5A, 0xA5};
            const GRect box(0, 0, 8, 2);
            const GBitmap image = journaltest::oneBitBitmap(8, bits, false);
            page.appendRef(GCountedPtr(new GRasterGraphic(image, new GGraphicBundle, box, box, GBitmap())));
            page.appendRef(
                GCountedPtr(new GPreScaledRasterGraphic(image, new GGraphicBundle, box, box, GBitmap())));
        }
        page.appendRef(GCountedPtr(new GPageEnd(0u)));
        ASSERT_EQ(page.errorState(), 0) << c.name;
        page.noteContents();
        GCommandRef copy(new GCommandCompositeOnDisk(page));
        if (c.changedAfter)
            static_cast<GCommandCompositeOnDisk&>(*copy).appendRef(GCountedPtr(ellipse()));
        EXPECT_EQ(page.contents() == nullptr, c.changedAfter) << c.name << ": copies share what they know";
        page.detach();
        copy.release();
        ASSERT_EQ(std::remove(path.c_str()), 0);

        GReducingFilter filter;
        if (c.pending)
            filtertest::play(filter, rectangle({0, 0, 10, 10, red}));
        GCommandRef out = filtertest::play(filter, &page);
        std::FILE* reopened = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(reopened != nullptr, c.opened) << c.name;
        if (reopened)
            std::fclose(reopened);
        if (!c.opened) {
            EXPECT_EQ(out.get(), &page) << c.name;
            EXPECT_EQ(filter.pendingCount(), 0) << c.name;
        }
    }
}

// The pieces keep the members the merge does not use, share the pen and
// brush, and the rectangle's own state is left as it was.
TEST(ReducingFilter, PiecesKeepTheRectanglesOtherMembers)
{
    GReducingFilter filter;
    filtertest::play(filter, rectangle({0, 0, 100, 100, red}, Brush::colour, Pen::none, new GHalftone(7, 0)));
    GCommandRef second(rectangle({40, 40, 60, 60, red}, Brush::colour, Pen::none, new GHalftone(7, 0)));
    const int membersBefore = second->state()->entries();
    filtertest::play(filter, second.get());
    EXPECT_EQ(second->state()->entries(), membersBefore);
    GCommandRef out = filtertest::play(filter, new GPageEnd(0u));
    std::vector<GCommand*> pieces = childrenOf(out.get());
    ASSERT_EQ(pieces.size(), 6u);
    const GObject* firstBrush = static_cast<GGraphicBundle*>(pieces[0]->state())->brush();
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const auto* halftone =
            dynamic_cast<const GHalftone*>(pieces[i]->state()->findByClassId(GClassId::GHalftone));
        ASSERT_NE(halftone, nullptr) << i;
        EXPECT_EQ(halftone->setting(), 7);
    }
    EXPECT_EQ(static_cast<GGraphicBundle*>(pieces[2]->state())->brush(), firstBrush); // a piece of the first

    // Different other members: no merge, both come out in order.
    GReducingFilter other;
    filtertest::play(other, rectangle({0, 0, 100, 100, red}, Brush::colour, Pen::none, new GHalftone(7, 0)));
    out = filtertest::play(other,
                           rectangle({40, 40, 60, 60, blue}, Brush::colour, Pen::none, new GHalftone(8, 0)));
    EXPECT_EQ(childrenOf(out.get()).size(), 2u);
}

// The pieces share attributes by value and never change the rectangles'
// own: every piece clipped to the page shares one clip, a piece keeps its
// rectangle's raster operation, and a recoloured piece gets one of its own
// while the rectangle's stays as it was.
TEST(ReducingFilter, PiecesShareAttributesAndLeaveTheRectanglesAlone)
{
    GReducingFilter filter;
    GCommandRef under(rectangle({0, 0, 100, 100, black}));
    GCommandRef over(rectangle({40, 40, 60, 60, blue, xorRop}));
    const auto ropOf = [](const GCommand* c) {
        return static_cast<const GGraphicBundle*>(c->state())->rasterOperation();
    };
    const GObject* blackRop = ropOf(under.get());
    const GObject* blueRop = ropOf(over.get());
    filtertest::play(filter, under.get());
    filtertest::play(filter, over.get());
    GCommandRef out = filtertest::play(filter, new GPageEnd(0u));
    const std::vector<GCommand*> pieces = childrenOf(out.get());
    ASSERT_EQ(pieces.size(), 6u); // four of black around the recoloured blue, the page end
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ropOf(pieces[i]), blackRop) << i;
        EXPECT_EQ(static_cast<GGraphicBundle*>(pieces[i]->state())->clip(),
                  static_cast<GGraphicBundle*>(pieces[0]->state())->clip())
            << i;
    }
    EXPECT_NE(ropOf(pieces[4]), blueRop);
    EXPECT_EQ(drawn(pieces[4]), (Rect{40, 40, 60, 60, blue, copyRop}));
    EXPECT_EQ(static_cast<const GRasterOperation*>(blueRop)->code(), xorRop)
        << "the rectangle's own is unchanged";
    EXPECT_EQ(drawn(over.get()), (Rect{40, 40, 60, 60, blue, xorRop}));
}

// Random copy and exclusive-or fills, some through a clip rectangle and
// some with another halftone, painted before and after the filter leave
// the same pixels.
TEST(ReducingFilter, CoverageOracle)
{
    static constexpr int size = 24;
    using Canvas = std::array<std::uint32_t, size * size>;
    const auto paint = [](Canvas& canvas, const Rect& r) {
        int l = std::max(r.l, 0), t = std::max(r.t, 0), right = std::min(r.r, size), b = std::min(r.b, size);
        if (r.clipped) {
            l = std::max(l, std::min(r.cl, r.cr));
            right = std::min(right, std::max(r.cl, r.cr));
            t = std::max(t, std::min(r.ct, r.cb));
            b = std::min(b, std::max(r.ct, r.cb));
        }
        for (int y = t; y < b; ++y)
            for (int x = l; x < right; ++x) {
                std::uint32_t& p = canvas[static_cast<std::size_t>(y * size + x)];
                p = r.rop == copyRop ? r.colour : p ^ r.colour;
            }
    };
    std::mt19937 random(20261212);
    const std::uint32_t colours[] = {black, red, blue};
    const auto coordinate = [&random] { return static_cast<int>(random() % size); };
    for (int trial = 0; trial < 1500; ++trial) {
        std::vector<Rect> input;
        std::vector<GCommand*> commands;
        const int count = 2 + static_cast<int>(random() % 14);
        for (int i = 0; i < count; ++i) {
            Rect r{coordinate(), coordinate(),          coordinate(),
                   coordinate(), colours[random() % 3], random() % 2 ? copyRop : xorRop};
            // Normalised as the filter keeps them; painted the same way.
            if (r.r < r.l)
                std::swap(r.l, r.r);
            if (r.b < r.t)
                std::swap(r.t, r.b);
            if (random() % 4 == 0) {
                r.clipped = true;
                r.cl = coordinate();
                r.ct = coordinate();
                r.cr = coordinate();
                r.cb = coordinate();
            }
            input.push_back(r);
            const bool otherHalftone = random() % 6 == 0;
            commands.push_back(
                rectangle(r, Brush::colour, Pen::none, otherHalftone ? new GHalftone(8, 0) : nullptr));
        }
        GReducingFilter filter;
        Output out = run(filter, commands);
        Canvas expected{}, actual{};
        for (const Rect& r : input)
            paint(expected, r);
        for (const Rect& r : out.rects)
            paint(actual, r);
        if (expected != actual) {
            std::string text;
            for (const Rect& r : input)
                text += ::testing::PrintToString(r) + " ";
            ADD_FAILURE() << "trial " << trial << ": " << text;
            break;
        }
    }
}
