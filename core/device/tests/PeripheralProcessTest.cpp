// Playing commands through a peripheral: the order of visits, passing only
// changed state members, failures turned into error commands, composites.

#include "GCommandComposite.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GNoCommand.h"
#include "GNullCommand.h"
#include "GObjectIterator.h"
#include "GPageComposite.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPassThroughCommand.h"
#include "GState.h"
#include "GTransformAttribute.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using drvtest::RecordingPeripheral;
using Log = std::vector<std::string>;

namespace {

GState* state(std::uint32_t key, std::vector<std::pair<std::uint32_t, std::int16_t>> values)
{
    auto* s = new GState(key);
    for (auto [valueKey, value] : values)
        s->append(new GValueAttribute(value, valueKey));
    return s;
}

/// Plays `command` the way a chain does: held by a counted reference across
/// the call, the result taken into one.
GCommandRef play(GPeripheral& peripheral, GCommand* command)
{
    GCommandRef in(command);
    return GCommandRef(peripheral.process(in.get()));
}

GCommand* childAt(const GCommand& composite, int index)
{
    std::unique_ptr<GObjectIterator> it(composite.newIterator());
    for (int i = 0; i <= index; ++i)
        if (!(*it)())
            return nullptr;
    return dynamic_cast<GCommand*>(it->key());
}

} // namespace

// A document of two pages: every command reaches its own visit once, each
// changed state member arrives just before the command that carries it, and
// a member the second page leaves as it was is not sent again.
TEST(PeripheralProcess, SmallDocumentVisitsInOrderAndResendsOnlyChanges)
{
    RecordingPeripheral printer;
    struct Step {
        GCommand* command;
        std::int32_t modeAfter;
    };
    const Step steps[] = {
        {new GDocumentStart(u"Job", u"out.prn", nullptr, state(0, {{247, 2}}), 0), GPeripheral::inDocument},
        {new GPageStart(state(0, {{259, 1}, {253, 0}}), 0), GPeripheral::inPage},
        {new GPageEnd, GPeripheral::inDocument},
        {new GPageStart(state(0, {{259, 1}, {253, 2}}), 0), GPeripheral::inPage},
        {new GPageEnd, GPeripheral::inDocument},
        {new GDocumentEnd, GPeripheral::idle},
    };
    for (const Step& step : steps) {
        GCommandRef out = play(printer, step.command);
        EXPECT_EQ(out.get(), step.command); // nothing failed, nothing replaced
        EXPECT_EQ(printer.jobMode(), step.modeAfter);
    }
    EXPECT_EQ(printer.log(), (Log{
                                 "visitValueAttribute 247",
                                 "visitDocumentStart",
                                 "visitValueAttribute 259",
                                 "visitValueAttribute 253",
                                 "visitPageStart",
                                 "visitPageEnd",
                                 "visitValueAttribute 253", // 259 is unchanged on page 2
                                 "visitPageStart",
                                 "visitPageEnd",
                                 "visitDocumentEnd",
                             }));
    // The page sub-state now holds the second page's duplex value.
    auto* duplex = dynamic_cast<GValueAttribute*>(printer.stateFor(256)->findByKey(253));
    ASSERT_NE(duplex, nullptr);
    EXPECT_EQ(duplex->value(), 2);
}

// A visit may change the state being applied: a member it takes out is not
// looked for afterwards.
TEST(PeripheralProcess, VisitThatShortensTheStateEndsTheWalkThere)
{
    class Shortening : public RecordingPeripheral {
    public:
        std::int16_t visitValueAttribute(GValueAttribute* attribute) override
        {
            if (attribute->key() == 259)
                std::unique_ptr<GObject>(stateFor(256)->removeByKey(253)).reset();
            return RecordingPeripheral::visitValueAttribute(attribute);
        }
    } printer;
    (void)play(printer, new GDocumentStart(u"Job", u"out.prn", nullptr, 0));
    auto* page = new GPageStart(state(0, {{259, 1}, {253, 0}}), 0);
    GCommandRef out;
    ASSERT_NO_THROW(out = play(printer, page));
    EXPECT_EQ(out.get(), page);
    EXPECT_EQ(printer.log().back(), "visitPageStart");
    EXPECT_EQ(printer.stateFor(256)->findByKey(253), nullptr);
}

// A GNullCommand only changes state: its changed members are passed on, and
// it is visited by nothing.
TEST(PeripheralProcess, NullCommandChangesStateWithoutAVisit)
{
    RecordingPeripheral p;
    play(p, new GNullCommand(state(256, {{259, 5}}), 0));
    EXPECT_EQ(p.log(), Log{"visitValueAttribute 259"});
}

// A new transform in the graphic state is passed first and makes every
// graphic member go out again.
TEST(PeripheralProcess, ChangedTransformResendsEveryGraphicAttribute)
{
    RecordingPeripheral p;
    auto graphic = [](std::int16_t angle) {
        auto* s = new GState(244);
        s->append(new GValueAttribute(3, 300));
        auto* transform = new GTransformAttribute;
        transform->setAngle(angle);
        s->append(transform);
        return s;
    };
    play(p, new GNullCommand(graphic(0), 0));
    EXPECT_EQ(p.log(), (Log{"visitTransformAttribute", "visitValueAttribute 300"}));
    p.clearVisits();

    play(p, new GNullCommand(graphic(0), 0)); // nothing changed
    EXPECT_TRUE(p.log().empty());

    play(p, new GNullCommand(graphic(90), 0));
    EXPECT_EQ(p.log(), (Log{"visitTransformAttribute", "visitValueAttribute 300"}));
}

// A failing visit never stops the job by itself: the command is replaced by
// an error command that carries the code and the failed command.
TEST(PeripheralProcess, FailingVisitBecomesErrorCommandCarryingItsCode)
{
    RecordingPeripheral p;
    p.answerOperation("visitPageStart", 7);
    auto* page = new GPageStart;
    GCommandRef held(page);
    GCommandRef out(p.process(page));
    auto* error = dynamic_cast<GErrorCommand*>(out.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 7);
    EXPECT_EQ(error->failedCommand(), page);
    EXPECT_EQ(error->key(), 0u);

    auto* fine = new GPageEnd;
    GCommandRef fineOut = play(p, fine);
    EXPECT_EQ(fineOut.get(), fine);
}

TEST(PeripheralProcess, PassesInactiveNullNoAndErrorCommandsUnchanged)
{
    RecordingPeripheral p;
    EXPECT_EQ(p.process(nullptr), nullptr);

    auto* noCommand = new GNoCommand;
    EXPECT_EQ(play(p, noCommand).get(), noCommand);
    auto* error = new GErrorCommand(5, nullptr, 0);
    error->setState(state(256, {{259, 1}}));
    EXPECT_EQ(play(p, error).get(), error);
    EXPECT_TRUE(p.visits().empty());
    EXPECT_EQ(p.state()->entries(), 0); // nothing merged

    p.deactivate();
    p.answerEverything(9);
    auto* page = new GPageStart(state(0, {{259, 1}}), 0);
    EXPECT_EQ(play(p, page).get(), page);
    EXPECT_TRUE(p.visits().empty());
    EXPECT_EQ(p.state()->entries(), 0);
}

// The mend: a child that fails inside a composite stops the composite at
// that child, and the failure reaches the caller instead of a page that
// looks printed. The failed child stays in place; later ones are not played.
TEST(PeripheralProcess, FailureInsideCompositeReachesTheTop)
{
    RecordingPeripheral p;
    auto* composite = new GCommandComposite;
    composite->append(new GPageStart);
    composite->append(new GPageEnd);
    auto* third = new GJobAbort(3);
    composite->append(third);
    composite->append(new GPageStart(4));
    composite->append(new GPageEnd(5));
    p.answerObject(third, 601);

    GCommandRef held(composite);
    GCommandRef out(p.process(composite));
    auto* error = dynamic_cast<GErrorCommand*>(out.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 601);
    EXPECT_EQ(error->failedCommand(), composite);
    EXPECT_EQ(p.operations(), (Log{"visitPageStart", "visitPageEnd", "visitJobAbort"}));
    EXPECT_EQ(composite->entries(), 5);
    EXPECT_EQ(childAt(*composite, 2), third);
}

TEST(PeripheralProcess, FailureNestedTwoCompositesDeepReachesTheTop)
{
    RecordingPeripheral p;
    const std::uint8_t bytes[] = {1, 2};
    auto* passThrough = new GPassThroughCommand(bytes, 2, 767, 0);
    auto* page = new GPageComposite;
    page->append(new GNullCommand);
    page->append(passThrough);
    auto* outer = new GCommandComposite;
    outer->append(new GPageStart);
    outer->append(page);
    outer->append(new GPageEnd);
    p.answerOperation("visitPassThroughCommand", 42);

    GCommandRef out = play(p, outer);
    auto* error = dynamic_cast<GErrorCommand*>(out.get());
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorCode(), 42);
    EXPECT_EQ(error->failedCommand(), outer);
    EXPECT_EQ(p.operations(), (Log{"visitPageStart", "visitPassThroughCommand"}));
    EXPECT_EQ(childAt(*page, 1), passThrough);
}

// A child that comes out as another command is written back in its place.
TEST(PeripheralProcess, ReplacedChildIsPutBackIntoTheComposite)
{
    struct Swallower : RecordingPeripheral {
        GCommandRef dispatch(GCommandRef& command) override
        {
            if (command->isA() == 709)
                command = GCommandRef(new GNoCommand);
            return command;
        }
    } p;
    auto* composite = new GCommandComposite;
    auto* end = new GPageEnd;
    composite->append(new GPageStart);
    composite->append(end);
    GCommandRef out = play(p, composite);
    EXPECT_EQ(out.get(), composite);
    EXPECT_EQ(childAt(*composite, 0)->isA(), 715);
    EXPECT_EQ(childAt(*composite, 1), end);
}

// The exported entries reach the visit operation of the object's class,
// overrides included, and answer what it answers.
TEST(PeripheralProcess, ExportedVisitEntriesCallTheirVisitOperation)
{
    RecordingPeripheral p;
    GPageStart pageStart(5);
    GDocumentStart documentStart;
    GValueAttribute value(3, 12);
    GTransformAttribute transform;
    GErrorCommand error(7, nullptr, 0);
    GState notVisited;
    p.answerOperation("visitValueAttribute", 9);
    EXPECT_EQ(p.visit(&documentStart), 0);
    EXPECT_EQ(p.visit(&pageStart), 0);
    EXPECT_EQ(p.jobMode(), GPeripheral::inPage);
    EXPECT_EQ(p.visit(&value), 9);
    EXPECT_EQ(p.visit(&transform), 0);
    EXPECT_EQ(p.visit(&error), 0);
    EXPECT_EQ(p.reservedVisit(&notVisited), 0);
    EXPECT_EQ(p.operations(), (Log{"visitDocumentStart", "visitPageStart", "visitValueAttribute",
                                   "visitTransformAttribute", "visitErrorCommand", "visitReserved"}));
}

TEST(PeripheralProcess, SkipPastCommandStopsOnTheFirstEqualElement)
{
    GCommandComposite composite;
    composite.append(new GPageStart(1));
    composite.append(new GPageEnd(2));
    composite.append(new GPageStart(3));
    composite.append(new GPageEnd(2));

    std::unique_ptr<GObjectIterator> it(composite.newIterator());
    const GPageEnd wanted(2);
    skipPastCommand(*it, &wanted);
    EXPECT_EQ(it->key(), childAt(composite, 1)); // the first equal one, not a later one
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key()->key(), 3u);

    it->reset();
    const GPageEnd absent(8);
    skipPastCommand(*it, &absent); // runs to the end without a match
    it->reset();
    skipPastCommand(*it, nullptr);
    ASSERT_TRUE((*it)());
    EXPECT_EQ(it->key(), childAt(composite, 0));
}

