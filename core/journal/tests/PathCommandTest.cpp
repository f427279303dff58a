// The path command as far as clips use it: elements, its leaf behaviour in
// the chain, the typed state, equality and its stored form.

#include "GCap.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GGraphicBundle.h"
#include "GGraphicComposite.h"
#include "GNoCommand.h"
#include "GObjectIterator.h"
#include "GPathGraphic.h"
#include "GPeripheralComposite.h"
#include "GPolyLineGraphic.h"
#include "GRectangleGraphic.h"
#include "GState.h"
#include "GoldenBytes.h"
#include "JournalGraphics.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

GPathGraphic* pathOf(int nested, bool closed)
{
    auto* path = new GPathGraphic;
    for (int i = 0; i < nested; ++i)
        path->append(new GPathGraphic);
    if (closed)
        path->close();
    return path;
}

// The path of the box example: a polyline from (10, 10) through (50, 20)
// and (30, 25), and a nested path holding the rectangle (0, 30, 40, 60).
GPathGraphic* boxExample()
{
    auto* path = new GPathGraphic(journaltest::bundleWithCap(1), 0);
    path->append(new GPolyLineGraphic(*journaltest::owning({{10, 10}, {50, 20}, {30, 25}}),
                                      journaltest::bundleWithCap(2), 1));
    auto* nested = new GPathGraphic;
    nested->append(new GRectangleGraphic(GRect(0, 30, 40, 60), nullptr, 2));
    path->append(nested);
    return path;
}

// Plays a path as a back-end does: walks the elements itself and has each
// accept this peripheral.
class PathWalker : public drvtest::RecordingPeripheral {
public:
    std::int16_t visitPathGraphic(GPathGraphic* path) override
    {
        std::int16_t result = RecordingPeripheral::visitPathGraphic(path);
        std::unique_ptr<GObjectIterator> it(path->children().newIterator());
        while ((*it)())
            if (auto* element = dynamic_cast<GCommand*>(it->key()))
                result = static_cast<std::int16_t>(result | element->accept(this));
        return result;
    }
};

} // namespace

TEST(PathCommand, BoxIsTheUnionOfItsShapesAndNestedPaths)
{
    std::unique_ptr<GPathGraphic> path(boxExample());
    GRect box;
    EXPECT_EQ(path->boundingBox(box), GRect(0, 10, 50, 60));

    // A one-segment polyline has a box of its own.
    GPathGraphic single;
    single.append(new GPolyLineGraphic(*journaltest::owning({{10, 10}, {50, 20}}), nullptr, 0));
    EXPECT_EQ(single.boundingBox(box), GRect(10, 10, 50, 20));

    // Elements without a box add nothing.
    GPathGraphic composites;
    composites.append(new GGraphicComposite);
    composites.append(new GPathGraphic);
    EXPECT_EQ(composites.boundingBox(box), GRect(0, 0, 0, 0));
}

// The chain hands the path whole from peripheral to peripheral; only the
// path's own visitor plays its elements, once each.
TEST(PathCommand, PassesAChainWholeAndOnlyItsVisitorPlaysTheElements)
{
    GPeripheralComposite chain;
    auto* first = new PathWalker;
    auto* second = new PathWalker;
    chain.append(first);
    chain.append(second);
    GCommandRef start(new GDocumentStart(u"Job", u"out.prn", nullptr, 0));
    GCommandRef started(chain.process(start.get()));
    first->clearVisits();
    second->clearVisits();

    GCommandRef path(boxExample());
    GCommandRef out(chain.process(path.get()));
    EXPECT_EQ(out.get(), path.get());
    // The path's own state is merged; the elements' states play no part.
    const std::vector<std::string> expected{"visitCap", "visitPathGraphic", "visitPolyLineGraphic",
                                            "visitPathGraphic", "visitRectangleGraphic"};
    EXPECT_EQ(first->operations(), expected);
    EXPECT_EQ(second->operations(), expected);
    EXPECT_EQ(first->visits()[1].object, path.get());

    GCommandRef end(new GDocumentEnd);
    GCommandRef ended(chain.process(end.get()));
}

TEST(PathCommand, IsPlayedWhole)
{
    std::unique_ptr<GPathGraphic> path(pathOf(3, false));
    path->append(new GNoCommand(0)); // not a graphic command: let go
    path->append(nullptr);
    EXPECT_EQ(path->entries(), 3);
    EXPECT_EQ(path->isComposite(), nullptr);
    std::unique_ptr<GObjectIterator> it(path->newIterator());
    EXPECT_FALSE((*it)()) << "generic walks do not descend into a path";
    EXPECT_EQ(path->children().entries(), 3);

    drvtest::RecordingPeripheral peripheral;
    peripheral.answerObject(path.get(), 4);
    EXPECT_EQ(path->accept(&peripheral), 4);
    EXPECT_EQ(peripheral.operations(), std::vector<std::string>{"visitPathGraphic"});
}

TEST(PathCommand, AdoptsOnlyAGraphicBundle)
{
    GPathGraphic path;
    auto* bundle = new GGraphicBundle;
    path.setState(bundle);
    EXPECT_EQ(path.state(), bundle);
    path.setState(new GState(3)); // refused and deleted
    EXPECT_EQ(path.state(), bundle);
    auto* state = new GState(9);
    GPathGraphic constructed(state, 1);
    EXPECT_EQ(state->key(), 244u);
}

TEST(PathCommand, EqualityCopyAndStoredForm)
{
    std::unique_ptr<GPathGraphic> open(pathOf(2, false)), closed(pathOf(2, true));
    EXPECT_EQ(open->equalTo(closed.get()), 0) << "closed flags differ";
    std::unique_ptr<GPathGraphic> copy(static_cast<GPathGraphic*>(closed->copy()));
    EXPECT_EQ(copy->equalTo(closed.get()), 1);
    EXPECT_EQ(copy->isClosed(), 1);

    GRect box(1, 1, 1, 1);
    EXPECT_EQ(closed->boundingBox(box), GRect(0, 0, 0, 0));

    for (const drvtest::StreamFormat& f : drvtest::allStreamFormats) {
        SCOPED_TRACE(f.name);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(drvtest::storeRecord(closed.get(), f.format), f.format, &ok));
        ASSERT_TRUE(ok);
        auto* path = dynamic_cast<GPathGraphic*>(back.get());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->isClosed(), 1);
        EXPECT_EQ(path->entries(), 2);
        EXPECT_EQ(path->equalTo(closed.get()), 1);
    }
    EXPECT_EQ(drvtest::storeRecord(closed.get()).size(), closed->recursiveStoreSize());

    // The element list's version word refused: elements and closed flag stay unread.
    closed->setSerial(0);
    std::string bytes = drvtest::storeRecord(closed.get());
    // record header 12, object part 12, command version 4, state 6, graphic version 4
    const std::size_t listVersionAt = 12 + 12 + 4 + 6 + 4;
    ASSERT_EQ(bytes[listVersionAt], 1);
    bytes[listVersionAt] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> refused(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    auto* path = dynamic_cast<GPathGraphic*>(refused.get());
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->entries(), 0);
    EXPECT_EQ(path->isClosed(), 0);
}

TEST(PathCommand, GoldenClosedPathWithANestedPath)
{
    std::unique_ptr<GPathGraphic> path(boxExample());
    path->close();
    path->clearSerials();
    path->state()->clearSerials();
    path->findByKey(1)->clearSerials(); // the polyline
    static_cast<GCommand*>(path->findByKey(1))->state()->clearSerials();
    const std::string bytes = drvtest::storeRecord(path.get());
    EXPECT_EQ(bytes.size(), path->recursiveStoreSize());
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/journal/tests/golden/path.closed.nested.binary.bin",
                                           drvtest::toBytes(bytes)));
}
