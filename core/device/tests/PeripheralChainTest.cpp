// The peripheral chain: how commands are fed through the children, the job
// list, what the chain reports of its children (effect flags, page scale),
// observers and the configuration view, iterators, the stored form and the
// tree dump.

#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GNoCommand.h"
#include "GNullCommand.h"
#include "GNullPeripheralIterator.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheralComposite.h"
#include "GPeripheralCompositeIterator.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTreeDumper.h"
#include "GValueAttribute.h"
#include "JobCommands.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using drvtest::RecordingPeripheral;

namespace {

// A child whose behaviour a case chooses, and which notes what it was given
// and what it gave back.
class ChainChild : public RecordingPeripheral {
public:
    struct Call {
        int step;
        const GCommand* in;
        const GCommand* out;
    };

    explicit ChainChild(std::uint32_t key = 0) : RecordingPeripheral(key) {}

    std::uint32_t flags = 0;
    GScaleFactors scale{1.0f, 1.0f};
    int reportsScale = 1;
    bool switchesOffAtDocumentStart = false;
    // Commands of this class come out as a new command of the other class.
    RWClassID replaceClass = 0;
    RWClassID replacementClass = 0;

    static inline int step = 0; // the command of the sequence being played
    std::vector<Call> calls;
    int scaleCalls = 0;

    GCommand* process(GCommand* command) override
    {
        GCommand* out = nullptr;
        if (isActive() && command && replaceClass != 0 && command->isA() == replaceClass)
            out = replacementClass == GClassId::GNoCommand ? static_cast<GCommand*>(new GNoCommand)
                                                           : static_cast<GCommand*>(new GNullCommand);
        else
            out = RecordingPeripheral::process(command);
        calls.push_back({step, command, out});
        return out;
    }
    std::int16_t visitDocumentStart(GDocumentStart* command) override
    {
        std::int16_t code = RecordingPeripheral::visitDocumentStart(command);
        if (switchesOffAtDocumentStart)
            deactivate();
        return code;
    }
    std::uint32_t effectFlags() const override { return flags; }
    int canReportPageScale() const override { return reportsScale; }
    GScaleFactors pageScale(GAttributeComposite*, GAttributeComposite*, std::uint32_t,
                            std::uint32_t*) override
    {
        ++scaleCalls;
        return scale;
    }
};

std::string shortName(const GCommand* command)
{
    if (!command)
        return "null";
    switch (command->isA()) {
    case GClassId::GDocumentStart:
        return "DS";
    case GClassId::GDocumentEnd:
        return "DE";
    case GClassId::GPageStart:
        return "PS";
    case GClassId::GPageEnd:
        return "PE";
    case GClassId::GJobAbort:
        return "AB";
    case GClassId::GNoCommand:
        return "NO";
    case GClassId::GNullCommand:
        return "NULL";
    case GClassId::GErrorCommand:
        return "ERR" + std::to_string(static_cast<const GErrorCommand*>(command)->errorCode());
    default:
        return "?";
    }
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : " ") + p;
    return out;
}

struct ChildSpec {
    std::string failVisit; // the visit that answers `code`
    std::int16_t code = 0;
    bool switchesOff = false;
    RWClassID replaceClass = 0;
    RWClassID replacementClass = 0;
};

struct FeedCase {
    const char* name;
    std::vector<ChildSpec> children;
    const char* commands;              // DS PS PE DE AB, and R for a reset of the chain
    const char* results;               // what the chain returned for each command
    std::vector<const char*> received; // per child: what it was given
};

// Each row is one rule of feeding commands through the children.
const FeedCase feedCases[] = {
    {"output of one child is the input of the next",
     {{"", 0, false, GClassId::GPageStart, GClassId::GNullCommand}, {}},
     "DS PS PE DE",
     "DS NULL PE DE",
     {"DS PS PE DE", "DS NULL PE DE"}},
    {"an error at a page command stops the chain there",
     {{"visitPageStart", 7}, {}, {}},
     "DS PS PE DE",
     "DS ERR7 PE DE",
     {"DS PS PE DE", "DS PE DE", "DS PE DE"}},
    {"an error at document start still reaches every child and is the result",
     {{"visitDocumentStart", 9}, {}, {}},
     "DS PS PE DE",
     "ERR9 PS PE DE",
     {"DS PS PE DE", "ERR9 PS PE DE", "ERR9 PS PE DE"}},
    {"a no-command at a page command stops the chain there",
     {{"", 0, false, GClassId::GPageEnd, GClassId::GNoCommand}, {}, {}},
     "DS PS PE DE",
     "DS PS NO DE",
     {"DS PS PE DE", "DS PS DE", "DS PS DE"}},
    {"a child that switches off at document start sits out the job, not the next one",
     {{}, {"", 0, true}, {}},
     "DS PS PE DE R DS PS",
     "DS PS PE DE DS PS",
     {"DS PS PE DE DS PS", "DS DS", "DS PS PE DE DS PS"}},
    {"an abort ends the job like a document end",
     {{}, {}},
     "DS PS AB PS",
     "DS PS AB PS",
     {"DS PS AB", "DS PS AB"}},
};

class ChainFeeding : public ::testing::TestWithParam<FeedCase> {};

TEST_P(ChainFeeding, FeedsChildrenAsTheRulesSay)
{
    const FeedCase& c = GetParam();
    GPeripheralComposite chain;
    std::vector<ChainChild*> children;
    for (const ChildSpec& spec : c.children) {
        auto* child = new ChainChild;
        if (!spec.failVisit.empty())
            child->answerOperation(spec.failVisit, spec.code);
        child->switchesOffAtDocumentStart = spec.switchesOff;
        child->replaceClass = spec.replaceClass;
        child->replacementClass = spec.replacementClass;
        chain.append(child);
        children.push_back(child);
    }

    std::vector<std::string> results;
    std::vector<GCommandRef> played; // keeps every command alive for the pointer checks
    ChainChild::step = 0;
    for (const std::string& token : words(c.commands)) {
        if (token == "R") {
            chain.reset();
            continue;
        }
        ++ChainChild::step;
        GCommandRef in(drvtest::jobCommand(token));
        GCommandRef out(chain.process(in.get()));
        results.push_back(shortName(out.get()));

        // Each called child got what the one called before it gave back.
        const GCommand* expected = in.get();
        for (ChainChild* child : children)
            for (const ChainChild::Call& call : child->calls)
                if (call.step == ChainChild::step) {
                    EXPECT_EQ(call.in, expected) << "child " << child << " at " << token;
                    expected = call.out;
                }
        EXPECT_EQ(out.get(), expected) << "the chain returns what the last child called gave back";
        played.push_back(in);
        played.push_back(out);
    }
    EXPECT_EQ(joined(results), c.results);
    for (std::size_t i = 0; i < children.size(); ++i) {
        std::vector<std::string> got;
        for (const ChainChild::Call& call : children[i]->calls)
            got.push_back(shortName(call.in));
        EXPECT_EQ(joined(got), c.received[i]) << "child " << i;
    }
    EXPECT_TRUE(chain.jobChildren().empty() || words(c.commands).back() != "DE");
}

INSTANTIATE_TEST_SUITE_P(Chain, ChainFeeding, ::testing::ValuesIn(feedCases),
                         [](const ::testing::TestParamInfo<FeedCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// The job list: filled at document start with the children that stay
// active, emptied at document end.
TEST(Chain, JobListFollowsTheDocument)
{
    GPeripheralComposite chain;
    auto* a = new ChainChild(1);
    auto* b = new ChainChild(2);
    b->switchesOffAtDocumentStart = true;
    auto* c = new ChainChild(3);
    c->deactivate();
    chain.append(a);
    chain.append(b);
    chain.append(c);

    GCommandRef start(new GDocumentStart(u"Job", u"out.prn", nullptr, 0));
    GCommandRef out(chain.process(start.get()));
    EXPECT_EQ(chain.jobChildren(), (std::vector<GPeripheral*>{a}));
    EXPECT_EQ(chain.entries(), 3) << "a child that switched off stays in the chain";
    GCommandRef end(new GDocumentEnd);
    out = GCommandRef(chain.process(end.get()));
    EXPECT_TRUE(chain.jobChildren().empty());
}

// The chain keeps the members of the running job between commands: what a
// job start made must be what plays, also after the chain changed between jobs.
TEST(Chain, EachJobPlaysThroughTheChildrenItsStartFound)
{
    GPeripheralComposite chain;
    auto* a = new ChainChild(1);
    GCountedPtr b(new ChainChild(2)); // outlives its removal from the chain
    auto* c = new ChainChild(3);
    chain.append(a);
    chain.append(b.get());

    std::vector<GCommandRef> played; // kept, as the children note what they were given
    auto play = [&](GCommand* command) {
        played.emplace_back(command);
        played.emplace_back(chain.process(command));
    };
    auto pageStarts = [](const ChainChild* child) {
        int n = 0;
        for (const ChainChild::Call& call : child->calls)
            n += shortName(call.in) == "PS" ? 1 : 0;
        return n;
    };
    play(new GDocumentStart(u"Job", u"out.prn", nullptr, 0));
    play(new GPageStart);
    play(new GDocumentEnd);
    EXPECT_EQ(pageStarts(a), 1);
    EXPECT_EQ(pageStarts(static_cast<ChainChild*>(b.get())), 1);

    GCountedPtr removed(chain.remove(b.get()));
    chain.append(c);
    play(new GDocumentStart(u"Job", u"out.prn", nullptr, 0));
    play(new GPageStart);
    play(new GPageStart);
    EXPECT_EQ(pageStarts(a), 3);
    EXPECT_EQ(pageStarts(static_cast<ChainChild*>(b.get())), 1) << "a child removed between jobs plays no more";
    EXPECT_EQ(pageStarts(c), 2) << "a child added between jobs plays the next job";
    EXPECT_EQ(chain.jobChildren(), (std::vector<GPeripheral*>{a, c}));
}

struct ReportCase {
    const char* name;
    struct Child {
        std::uint32_t flags;
        bool active;
        float x, y;
        int reportsScale;
    };
    std::vector<Child> children;
    std::uint32_t flags;
    float x, y;
    int canReport;
    std::vector<int> scaleCalls; // per child
};

// What the chain reports of its children.
const ReportCase reportCases[] = {
    {"products and OR of the active children",
     {{4, true, 0.5f, 0.5f, 1}, {42, true, 2.0f, 1.0f, 1}, {1, false, 3.0f, 3.0f, 1}},
     46,
     1.0f,
     0.5f,
     1,
     {1, 1, 0}},
    {"a first active child at (0, 0) ends the asking",
     {{0, true, 0.0f, 0.0f, 1}, {0, true, 2.0f, 2.0f, 1}},
     0,
     0.0f,
     0.0f,
     1,
     {1, 0}},
    {"one zero factor alone does not end it",
     {{0, true, 0.0f, 2.0f, 1}, {0, true, 2.0f, 2.0f, 1}},
     0,
     0.0f,
     4.0f,
     1,
     {1, 1}},
    {"an inactive child that cannot report makes the chain unable to",
     {{8, true, 1.0f, 1.0f, 1}, {16, false, 1.0f, 1.0f, 0}},
     8,
     1.0f,
     1.0f,
     0,
     {1, 0}},
    {"no children", {}, 0, 1.0f, 1.0f, 1, {}},
};

class ChainReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ChainReports, EffectFlagsAndPageScale)
{
    const ReportCase& c = GetParam();
    GPeripheralComposite chain;
    std::vector<ChainChild*> children;
    for (const ReportCase::Child& spec : c.children) {
        auto* child = new ChainChild;
        child->flags = spec.flags;
        child->scale = GScaleFactors(spec.x, spec.y);
        child->reportsScale = spec.reportsScale;
        if (!spec.active)
            child->deactivate();
        chain.append(child);
        children.push_back(child);
    }
    EXPECT_EQ(chain.effectFlags(), c.flags);
    EXPECT_EQ(chain.canReportPageScale(), c.canReport);
    std::uint32_t word = 0;
    GScaleFactors scale = chain.pageScale(nullptr, nullptr, 1, &word);
    EXPECT_FLOAT_EQ(scale.x(), c.x);
    EXPECT_FLOAT_EQ(scale.y(), c.y);
    for (std::size_t i = 0; i < children.size(); ++i)
        EXPECT_EQ(children[i]->scaleCalls, c.scaleCalls[i]) << "child " << i;
}

INSTANTIATE_TEST_SUITE_P(Chain, ChainReports, ::testing::ValuesIn(reportCases),
                         [](const ::testing::TestParamInfo<ReportCase>& info) {
                             return "case" + std::to_string(info.index);
                         });

GConfiguration* configurationWith(std::uint32_t itemKey)
{
    auto* configuration = new GConfiguration(SettingKey::configuration);
    configuration->append(new GValueAttribute(1, itemKey));
    return configuration;
}

// The chain observes exactly its children: the view follows what they
// hold, a child that leaves (removed, replaced) no longer reports to the
// chain, and children that outlive the chain never reach it again.
TEST(Chain, ObserversAndConfigurationViewFollowTheChildren)
{
    GCountedPtr keepFirst(new ChainChild(1));
    auto* first = static_cast<ChainChild*>(keepFirst.get());
    GCountedPtr keepSecond(new ChainChild(2));
    auto* second = static_cast<ChainChild*>(keepSecond.get());
    GCountedPtr keepThird(new ChainChild(3));
    auto* third = static_cast<ChainChild*>(keepThird.get());
    {
        GPeripheralComposite outer;
        auto* chain = new GPeripheralComposite(7);
        outer.append(chain);
        chain->setConfiguration(configurationWith(500));
        chain->append(first);
        chain->append(second);
        EXPECT_EQ(first->observers(), (std::vector<GPeripheral*>{chain}));

        // A child's new configuration reaches the chain's view and the outer one's.
        second->setConfiguration(configurationWith(501));
        EXPECT_NE(chain->configuration()->findByKey(501), nullptr);
        EXPECT_NE(outer.configuration()->findByKey(501), nullptr);
        EXPECT_NE(outer.configuration()->findByKey(500), nullptr);

        // Neither the chain nor one of its ancestors may become its child.
        chain->append(chain);
        chain->append(&outer);
        EXPECT_EQ(chain->entries(), 2);
        // What is no peripheral is let go.
        chain->append(new GValueAttribute(1, 9));
        EXPECT_EQ(chain->entries(), 2);

        // Removed and replaced children leave the observer list.
        std::unique_ptr<GObject> removed(chain->remove(second));
        ASSERT_NE(removed, nullptr);
        EXPECT_TRUE(second->observers().empty());
        EXPECT_EQ(outer.configuration()->findByKey(501), nullptr);

        GPeripheralCompositeIterator it(*chain);
        ASSERT_TRUE(it.advance());
        it.replaceCurrent(third);
        EXPECT_TRUE(first->observers().empty());
        EXPECT_EQ(third->observers(), (std::vector<GPeripheral*>{chain}));
        EXPECT_EQ(chain->childAt(0), third);
    }
    // The chains are gone: a change now must not reach them (the sanitizer
    // would see it).
    EXPECT_TRUE(third->observers().empty());
    first->setConfiguration(configurationWith(502));
    third->setConfiguration(configurationWith(503));
}

// What the full constructor is given is the chain's own: it outlives the
// next rebuild of the view, and reset goes back to the given defaults.
TEST(Chain, FullConstructorKeepsWhatItIsGiven)
{
    auto* defaults = new GState;
    defaults->append(new GValueAttribute(2, 247));
    GPeripheralComposite chain("chain", defaults, configurationWith(500), 9, 64, 0, 1);
    chain.append(new ChainChild);
    EXPECT_NE(chain.configuration()->findByKey(500), nullptr);
    chain.reset();
    EXPECT_NE(chain.state()->findByKey(247), nullptr);
    EXPECT_EQ(chain.ownDefaultState(), chain.defaultState());
    std::unique_ptr<GConfiguration> taken(chain.takeConfiguration());
    ASSERT_NE(taken, nullptr);
    EXPECT_NE(taken->findByKey(500), nullptr);
    EXPECT_EQ(chain.configuration()->findByKey(500), nullptr);
}

TEST(Chain, IteratorsWalkTheChildrenInOrder)
{
    GPeripheralComposite chain;
    auto* a = new ChainChild(1);
    auto* b = new ChainChild(2);
    chain.append(a);
    chain.append(b);

    GPeripheralCompositeIterator it(chain);
    ASSERT_TRUE(it.advance());
    EXPECT_EQ(it.key(), a);
    GPeripheralCompositeIterator copy(it); // same chain, own position
    ASSERT_TRUE(it.advance());
    EXPECT_EQ(it.key(), b);
    EXPECT_EQ(copy.key(), a);
    EXPECT_FALSE(it.advance());
    it.reset();
    ASSERT_TRUE(it.advance());
    EXPECT_EQ(it.key(), a);

    GNullPeripheralIterator none;
    GNullPeripheralIterator noneCopy(none);
    EXPECT_EQ(none.key(), nullptr);
    EXPECT_EQ(noneCopy.advance(), 0);
    auto* stray = new ChainChild;
    none.replaceCurrent(stray); // ignored: stays with the caller
    delete stray;
}

// ---- Stored form ---------------------------------------------------------------------

class ChainStoredForm : public ::testing::Test {
protected:
    void SetUp() override { RecordingPeripheral::registerWithFactory(); }
    void TearDown() override { RecordingPeripheral::unregisterFromFactory(); }

    // A chain of two recording children, named and with a configuration item.
    static std::unique_ptr<GPeripheralComposite> smallChain()
    {
        auto chain = std::make_unique<GPeripheralComposite>(5);
        chain->setName("chain");
        chain->setProxyMode(1);
        chain->setConfiguration(configurationWith(500));
        chain->append(new RecordingPeripheral(101));
        chain->append(new RecordingPeripheral(106));
        return chain;
    }
};

TEST_F(ChainStoredForm, RoundTripsThroughTheFactory)
{
    std::unique_ptr<GPeripheralComposite> chain = smallChain();
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        std::string bytes = drvtest::storeRecord(chain.get(), format.format);
        if (format.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), chain->recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GPeripheralComposite*>(back.get());
        ASSERT_NE(restored, nullptr);
        ASSERT_EQ(restored->entries(), 2);
        EXPECT_EQ(restored->childAt(0)->key(), 101u);
        EXPECT_EQ(restored->childAt(1)->key(), 106u);
        EXPECT_EQ(restored->proxyMode(), 1);
        for (std::uint32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(restored->childAt(i)->observers(), (std::vector<GPeripheral*>{restored}));
        }
        EXPECT_NE(restored->configuration()->findByKey(500), nullptr);
        EXPECT_EQ(drvtest::storeRecord(restored, format.format), bytes);
    }
}

TEST_F(ChainStoredForm, GoldenBytes)
{
    // Serials fixed, so that the bytes do not depend on what ran before.
    const std::uint32_t counter = GObject::serialCounter();
    GObject::setSerialCounter(1000);
    std::string bytes = drvtest::storeRecord(smallChain().get());
    GObject::setSerialCounter(counter);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/device/tests/golden/chain.two-children.bin",
                                           drvtest::toBytes(bytes)));
}

// A stored view may hold an object that only a later record refers to
// again (here the own state): the restore must keep it alive.
TEST_F(ChainStoredForm, ObjectHeldOnlyByTheStoredViewSurvivesTheRestore)
{
    GPeripheralComposite chain;
    auto* ownState = new GState(SettingKey::peripheralState);
    ownState->append(new GValueAttribute(3, 300));
    chain.setState(ownState);                                       // GPeripheral state and own state
    chain.GPeripheral::setState(new GState(SettingKey::peripheralState)); // the GPeripheral state alone
    chain.configuration()->append(ownState); // the view holds it before the own state does
    std::string bytes = drvtest::storeRecord(&chain);

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GPeripheralComposite*>(back.get());
    ASSERT_NE(restored, nullptr);
    ASSERT_NE(restored->ownState(), nullptr);
    EXPECT_NE(restored->ownState()->findByKey(300), nullptr);
    EXPECT_EQ(drvtest::storeRecord(restored), bytes);
}

// Every truncation of a stored chain restores without harm and says so.
TEST_F(ChainStoredForm, TruncatedInputFailsCleanly)
{
    std::string bytes = drvtest::storeRecord(smallChain().get());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        bool ok = true;
        std::unique_ptr<RWCollectable> back(
            drvtest::restoreRecord(bytes.substr(0, size), RWStreamFormat::binary, &ok));
        EXPECT_FALSE(ok && back) << "size " << size;
    }
}

// ---- Tree dump -------------------------------------------------------------------------

std::string dumped(const GObject* object, std::int32_t fullDump)
{
    std::ostringstream out;
    GTreeDumper dumper(out, fullDump);
    dumpTree(object, 0, dumper);
    // Addresses differ from run to run.
    std::string text = out.str();
    for (std::size_t at = text.find("@ "); at != std::string::npos; at = text.find("@ ", at + 1)) {
        std::size_t end = text.find(" R=", at);
        if (end != std::string::npos)
            text.replace(at + 2, end - at - 2, "ADDR");
    }
    return text;
}

TEST(TreeDump, GoldenTextOfASmallChain)
{
    GPeripheralComposite chain;
    chain.append(new RecordingPeripheral(101));
    auto* inner = new GPeripheralComposite(106);
    inner->append(new RecordingPeripheral);
    chain.append(inner);
    GState documentDefaults(246);
    documentDefaults.append(new GValueAttribute(2, 247));
    chain.childAt(0)->setDefaultState(new GState(documentDefaults));

    std::string text = "-- outline\n" + dumped(&chain, 0) + "-- full\n" + dumped(chain.childAt(0), 1);
    EXPECT_TRUE(
        drvtest::matchesGoldenFile("core/device/tests/golden/chain.dump.txt", drvtest::toBytes(text)));
}

TEST(TreeDump, NullObjectIsIndentedAndNamed)
{
    std::ostringstream out;
    GTreeDumper dumper(out);
    EXPECT_EQ(dumper.fullDump(), 1);
    dumpTree(nullptr, 2, dumper);
    EXPECT_EQ(out.str(), "  |  |NULL Composite!\n");
}

} // namespace
