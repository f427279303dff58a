// Graphic states of a spooled page that take turns (a job's shapes drawing
// with a few brushes): every record reads back as it was stored, and states
// of one turn read back as states of their own sharing that turn's members.

#include "GBrush.h"
#include "GCap.h"
#include "GColorPaint.h"
#include "GCommandCompositeOnDisk.h"
#include "GGraphicBundle.h"
#include "GObjectIterator.h"
#include "GPathGraphic.h"
#include "GPen.h"
#include "GRGBColor.h"
#include "GRectangleGraphic.h"
#include "GSettingKeys.h"
#include "StoredForms.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

RWWString wide(const std::string& s)
{
    return RWWString(std::u16string(s.begin(), s.end()).c_str());
}

// A job's few states: one bundle per brush colour, all with one pen and cap.
struct Turns {
    GCountedPtr pen{new GPen(1, new GColorPaint(new GRGBColor(0, 0, 0, 0)), SettingKey::pen)};
    GCountedPtr cap{new GCap(2, SettingKey::lineCap)};
    std::vector<GCountedPtr> bundles;

    explicit Turns(int count)
    {
        for (int i = 0; i < count; ++i) {
            auto* bundle = new GGraphicBundle;
            bundles.emplace_back(bundle);
            bundle->setPen(static_cast<GAttribute*>(pen.get()));
            bundle->setCap(static_cast<GAttribute*>(cap.get()));
            const auto grey = static_cast<std::uint8_t>(10 * i);
            bundle->setBrush(new GBrush(new GColorPaint(new GRGBColor(grey, grey, grey, 0)), SettingKey::brush));
        }
    }
    // The state a shape of turn `i` draws with: a copy, as a job makes one.
    GGraphicBundle* stateOf(std::size_t i) const
    {
        return new GGraphicBundle(*static_cast<const GGraphicBundle*>(bundles[i % bundles.size()].get()));
    }
};

std::vector<GCountedPtr> readBack(GCommandCompositeOnDisk& page)
{
    std::vector<GCountedPtr> read;
    std::unique_ptr<GObjectIterator> it(page.newIterator());
    while ((*it)())
        read.push_back(it->current());
    return read;
}

GObject* stateOf(const GCountedPtr& command)
{
    return static_cast<GCommand*>(command.get())->state();
}

} // namespace

// Shapes taking turns with few states and with more than a page keeps (20),
// some changing a member in place between their records (the pen's changed
// flag, a brush's paint key, a state's own changed flag), and paths whose
// shape shares the path's state: each record holds and reads back its
// command as it was when stored; each state read is an object of its own,
// and the states of one turn share their brush.
TEST(SpooledStates, StatesTakingTurnsReadBackAsStored)
{
    for (const int turns : {3, 5, 20}) {
        SCOPED_TRACE(turns);
        drvtest::TempDir dir("journal-states");
        Turns job(turns);
        GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
        std::vector<std::string> stored;
        const std::size_t shapes = 12 * static_cast<std::size_t>(turns);
        for (std::size_t i = 0; i < shapes; ++i) {
            if (i == 2 * job.bundles.size() + 1)
                static_cast<GAttribute*>(job.pen.get())->setChanged(0);
            if (i == 3 * job.bundles.size() + 2)
                static_cast<GBrush*>(static_cast<GGraphicBundle*>(job.bundles[0].get())->brush())->paint()->setKey(9);
            GGraphicBundle* state = job.stateOf(i);
            if (i % 7 == 3)
                state->setChanged(0);
            GCountedPtr command;
            if (i % 4 == 2) {
                auto* path = new GPathGraphic(state, static_cast<std::uint32_t>(i));
                path->append(new GRectangleGraphic(GRect(0, 0, 5, 5), job.stateOf(i), 1));
                command = path;
            } else {
                command = new GRectangleGraphic(GRect(0, 0, 10, 10 + static_cast<std::int32_t>(i)), state,
                                                static_cast<std::uint32_t>(i));
            }
            stored.push_back(drvtest::storeRecord(command.get()));
            page.appendRef(command);
        }
        ASSERT_EQ(page.errorState(), 0);
        page.detach();

        const std::vector<GCountedPtr> read = readBack(page);
        ASSERT_EQ(read.size(), shapes);
        for (std::size_t i = 0; i < shapes; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(drvtest::storeRecord(read[i].get()), stored[i]);
            if (i % 4 == 2)
                continue;
            const GObject* state = stateOf(read[i]);
            ASSERT_NE(state, nullptr);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_NE(state, stateOf(read[j]));
        }
        // In the last round (the first ones read states afresh), the shapes
        // of a turn share its brush, where the turns are few.
        const std::size_t late = turns > 5 ? shapes : shapes - job.bundles.size() - 1;
        for (std::size_t i = late + 1; i < shapes; ++i) {
            const std::size_t earlier = i - job.bundles.size();
            if (i % 4 == 2 || earlier % 4 == 2 || i % 7 == 3 || earlier % 7 == 3)
                continue;
            SCOPED_TRACE(i);
            EXPECT_EQ(static_cast<GGraphicBundle*>(stateOf(read[i]))->brush(),
                      static_cast<GGraphicBundle*>(stateOf(read[earlier]))->brush());
        }
    }
}

// A state read back and changed by its reader leaves the states read after
// it from the same bytes as they were stored.
TEST(SpooledStates, ChangingAStateReadBackLeavesTheNextOfItsTurn)
{
    drvtest::TempDir dir("journal-states");
    Turns job(3);
    GCommandCompositeOnDisk page(wide(dir / "p.rpg"), 1, 0u);
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < 30; ++i) {
        GCountedPtr command(new GRectangleGraphic(GRect(0, 0, 10, 10), job.stateOf(i), static_cast<std::uint32_t>(i)));
        stored.push_back(drvtest::storeRecord(command.get()));
        page.appendRef(command);
    }
    ASSERT_EQ(page.errorState(), 0);
    page.detach();

    std::unique_ptr<GObjectIterator> it(page.newIterator());
    std::size_t i = 0;
    while ((*it)()) {
        SCOPED_TRACE(i);
        GCountedPtr command = it->current();
        ASSERT_LT(i, stored.size());
        EXPECT_EQ(drvtest::storeRecord(command.get()), stored[i]);
        auto* state = static_cast<GGraphicBundle*>(stateOf(command));
        state->setCap(new GCap(7, 0));
        state->setChanged(5);
        ++i;
    }
    EXPECT_EQ(i, stored.size());
}
