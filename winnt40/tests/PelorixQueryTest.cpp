// The installed-options query through the network agent: what is asked in
// the printer's data, how the agent is woken, and what each answer sets.
#include "DevModeFixture.h"

#include "FakePelorixAgent.h"
#include "GPelorixProvider.h"
#include "GPelorixQuery.h"

#include "GBin.h"
#include "GConfiguration.h"
#include "GObjectIterator.h"
#include "GPaperHandlingDevice.h"
#include "GRangeAttribute.h"
#include "GStringAttribute.h"

#include "winshim/spooler.h"
#include "winshim/uicontrol.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

namespace drvuitest {
namespace {

using Agent = FakePelorixAgent;

// Runs the installed-options query against a scripted agent, then checks the configuration and the
// printer's data. SetUp binds a printer with known starting values; a test creates an Agent with a
// scenario, calls runQuery and reads the outcome through value, mediaNames, feeder or dataDword.
// The Agent has to exist while the query runs, or the query ends in 602. Results go into the bound
// configuration, so the tests that loop over cases bind the printer again at the start of each
// pass.
class PelorixQuery : public DevModeTest {
public:
    static constexpr const char* acceptedModel = "QV 9000";

    void SetUp() override
    {
        // The DriverUITest step is called directly, because the printer is bound only at the end,
        // when the description is complete.
        DriverUITest::SetUp();
        winshim::ui::reset();
        auto d = profile();
        d.agentAcceptedModels = {acceptedModel, "QV 9100"};
        d.memoryMinimum = 0;
        d.memoryMaximum = 1024;
        d.memory = 16;
        // 201 and 441 start at values no answer in the table produces, so a setting left alone can
        // be told from one that was set.
        d.optionValue201 = 5;
        d.optionValue441 = 7;
        d.collate = 9;
        // These pairs are the first and last number asked for, not a list: with inputs 1 to 6,
        // prtInputMaxCapacity2 is asked too, and with disks 1 to 3 hrDiskStorageMedia4 is not.
        d.agentDisks = {1, 3};
        d.agentMedia = {1, 3};
        d.agentDevices = {1, 2};
        d.agentInputs = {1, 6};
        // A name that is in no scenario shows whether the query replaced the list or left it.
        d.reportedMediaNames = {"Old"};
        drvtest::PaperDeviceDescription feeder;
        feeder.name = "Envelope Feeder";
        feeder.optional = true;
        feeder.installed = false;
        feeder.slots = {{"Envelopes", 20, 0}};
        feeder.variantIds = {1, 3, 4};
        d.devices.push_back(feeder);
        bindPrinter(d);
    }
    void TearDown() override
    {
        winshim::ui::reset();
        DevModeTest::TearDown();
    }

    /// The base answers: an accepted model and nothing else.
    static Agent::Scenario answers(Agent::Scenario more = {})
    {
        // A MODEL_NAME already in the scenario wins, since emplace does not overwrite. A test can
        // thus pass its own model and still use this helper.
        more.emplace(u"MODEL_NAME", Agent::text(u"QV 9000"));
        return more;
    }
    // A value of 1 has the model checked against the accepted ones, 0 leaves that check out. The
    // query is made by the fixture's own provider and deleted before returning. 0xFFFF stands for
    // a query that could not be created, as the failed EXPECT does not stop the test.
    std::uint16_t runQuery(std::uint32_t value = 1)
    {
        std::unique_ptr<GProviderQuery> query(provider_.createQuery(ui_.get(), "QVPELORIX 1.0", 0x10000, RWWString()));
        EXPECT_NE(query, nullptr);
        return query ? query->run(ui_->configuration(), value) : 0xFFFF;
    }
    GObject* group() const { return ui_->configuration()->findByKey(228); }
    // Settings are held either as a range or as a plain value, so the range type is tried first.
    // -999 means the key was not found as either. The group itself must exist, which holds once a
    // printer is bound.
    std::int16_t value(std::uint32_t key) const
    {
        if (auto* range = dynamic_cast<GRangeAttribute*>(group()->findByKey(key)))
            return range->value();
        auto* v = valueIn(group(), key);
        return v ? v->value() : -999;
    }
    // The texts are copied in list order, so the result stays valid when the configuration
    // changes. Entries that are not strings are skipped.
    std::vector<std::string> mediaNames() const
    {
        std::vector<std::string> names;
        std::unique_ptr<GObjectIterator> it(group()->findByKey(701)->newIterator());
        while (it && (*it)())
            if (auto* s = dynamic_cast<GStringAttribute*>(it->key()))
                names.emplace_back(s->value().data());
        return names;
    }
    // The device still belongs to the configuration and must not be deleted. Tests call this anew
    // after each bindPrinter instead of keeping the pointer, so they never look at a device of an
    // earlier binding.
    GPaperHandlingDevice* feeder() const
    {
        std::unique_ptr<GObjectIterator> it(group()->findByKey(90)->newIterator());
        while (it && (*it)())
            if (auto* device = dynamic_cast<GPaperHandlingDevice*>(it->key()))
                if (device->name() == RWCString("Envelope Feeder"))
                    return device;
        return nullptr;
    }
    // An empty result means the read failed, which keeps a value that was never written apart from
    // a stored 0. Data longer than four bytes fails as well. The name is taken by value because
    // the call wants a writable string.
    std::optional<DWORD> dataDword(std::u16string name)
    {
        DWORD v = 0, type = 0, needed = 0;
        if (GetPrinterDataW(handle_, name.data(), &type, reinterpret_cast<LPBYTE>(&v), 4, &needed) != 0)
            return std::nullopt;
        return v;
    }

    GPelorixProvider provider_;
};

TEST_F(PelorixQuery, EachAnswerSetsItsSetting)
{
    const std::u16string unansweredText = u" ";
    struct Case {
        const char* name;
        Agent::Scenario scenario;
        std::uint16_t result;
        std::function<void(PelorixQuery&)> check;
    };
    // Memory size is divided by 1024, so 65536 gives 64, and 0xFFFFFFFF would give 4194303 and is
    // held at 32767. Available memory of 8388608 is 8 MiB and becomes 800, in hundredths. Of the
    // three disks two answer 3, which gives 2. A missing optional answer keeps the old value with
    // result 0, while one of the wrong type also keeps it but returns 1. A model of 32768
    // characters takes 65536 bytes, one more than 16 bits can count, and is treated as unanswered.
    const Case cases[] = {
        {"available memory", answers({{u"HOST-APPLICATION-AVAILABLE-MEMORY", Agent::dword(8388608)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(202), 800); }},
        {"memory size", answers({{u"hrMemorySize", Agent::dword(65536)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(201), 64); }},
        {"memory size beyond 16 bits", answers({{u"hrMemorySize", Agent::dword(0xFFFFFFFF)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(201), 32767); }},
        {"memory size unanswered", answers(), 0, [](PelorixQuery& t) { EXPECT_EQ(t.value(201), 5); }},
        {"memory size of another type", answers({{u"hrMemorySize", Agent::text(u"65536")}}), 1,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(201), 5); }},
        {"zelt mode 6", answers({{u"ZELT_MODE", Agent::dword(6)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(231), 0); }},
        {"zelt mode 4", answers({{u"ZELT_MODE", Agent::dword(4)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(231), 1); }},
        {"second media path", answers({{u"prtMediaPathType2", Agent::dword(1)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(204), 1); }},
        {"held jobs on", answers({{u"HELD-JOB-ENABLE", Agent::dword(2)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(441), 1); }},
        {"held jobs other", answers({{u"HELD-JOB-ENABLE", Agent::dword(3)}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(441), 7); }},
        {"disks", answers({{u"hrDiskStorageMedia1", Agent::dword(3)}, {u"hrDiskStorageMedia2", Agent::dword(2)},
                           {u"hrDiskStorageMedia3", Agent::dword(3)}}),
         0, [](PelorixQuery& t) { EXPECT_EQ(t.value(226), 2); }},
        {"media names", answers({{u"MEDIA1-NAME", Agent::text(u"Glossy")}, {u"MEDIA3-NAME", Agent::text(u"Card")}}), 0,
         [](PelorixQuery& t) { EXPECT_EQ(t.mediaNames(), (std::vector<std::string>{"Glossy", "Card"})); }},
        {"model unanswered", {}, 1,
         [](PelorixQuery& t) {
             // 313 holds the outcome of the model question: 1 when no usable answer came, 0 when
             // the model was refused, 2 when it was accepted.
             EXPECT_EQ(t.value(313), 1);
             EXPECT_EQ(t.mediaNames(), std::vector<std::string>{"Old"});
         }},
        {"model refused", {{u"MODEL_NAME", Agent::text(u"QV 9")}, {u"hrMemorySize", Agent::dword(65536)}}, 8,
         [](PelorixQuery& t) {
             // The agent did answer 65536 for the memory, yet a refused model keeps it from being
             // applied. "QV 9" is a prefix of both accepted names, so a partial match is not
             // enough.
             EXPECT_EQ(t.value(201), 5);
             EXPECT_EQ(t.value(313), 0);
             EXPECT_EQ(t.mediaNames(), std::vector<std::string>{"Old"});
         }},
        {"model of 64 KiB", {{u"MODEL_NAME", Agent::text(std::u16string(32768, u'Q'))}}, 1,
         [](PelorixQuery& t) { EXPECT_EQ(t.value(313), 1); }},
        {"accepted, status", answers(), 0,
         [](PelorixQuery& t) {
             EXPECT_EQ(t.value(313), 2);
             auto* model = dynamic_cast<GStringAttribute*>(t.group()->findByKey(229));
             ASSERT_NE(model, nullptr);
             EXPECT_STREQ(model->value().data(), acceptedModel);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Binding again discards what the previous case set; without it the "unanswered" cases
        // would see the values of earlier ones.
        bindPrinter(description_);
        Agent agent(testPrinter, c.scenario);
        EXPECT_EQ(runQuery(), c.result);
        c.check(*this);
        // The agent gets the same two messages in this order whatever it answers, even when the
        // model is missing or refused.
        EXPECT_EQ(agent.messages(), (std::vector<std::pair<WPARAM, LPARAM>>{{3, 6}, {3, 1}}));
    }
}

TEST_F(PelorixQuery, ThePrinterDataItAsksWithAndTheModelCheckOff)
{
    // This model is not among the accepted ones, so result 0 is possible only with the check left
    // out.
    Agent agent(testPrinter, answers({{u"MODEL_NAME", Agent::text(u"Any model")}}));
    EXPECT_EQ(runQuery(0), 0) << "no model check without the run value";
    EXPECT_EQ(dataDword(u"QvrdbUpdateRequest"), 1u);
    EXPECT_EQ(dataDword(u"hrMemorySize"), 6400u) << "the sentinel stays when unanswered";
    EXPECT_EQ(dataDword(u"hrDiskStorageMedia3"), 6400u);
    EXPECT_EQ(dataDword(u"prtInputMaxCapacity2"), 6400u);
    EXPECT_FALSE(dataDword(u"hrDiskStorageMedia4"));
    std::u16string value(u"PHD2-MODEL");
    DWORD type = 0, needed = 0;
    BYTE buffer[16] = {};
    // The text question is prefilled with a single UTF-16 unit, hence 2 bytes; a terminating NUL
    // would make it 4.
    ASSERT_EQ(GetPrinterDataW(handle_, value.data(), &type, buffer, sizeof buffer, &needed), 0u);
    EXPECT_EQ(type, DWORD{REG_SZ});
    EXPECT_EQ(needed, 2u) << "written without a NUL";
}

// A failed wake-up returns 602 and puts QvrdbUpdateRequest back to 0, whereas a query that ran
// leaves it at 1. Each Agent sits in its own block so that it is gone before the next step.
TEST_F(PelorixQuery, NoAgentOrARefusedMessageResetsTheRequest)
{
    EXPECT_EQ(runQuery(), 602);
    EXPECT_EQ(dataDword(u"QvrdbUpdateRequest"), 0u);
    {
        Agent agent(testPrinter, answers());
        agent.setReply(1, 5);
        EXPECT_EQ(runQuery(), 602);
        EXPECT_EQ(dataDword(u"QvrdbUpdateRequest"), 0u);
    }
    // A window kept from an agent that has gone is not taken as an answer.
    {
        Agent agent(testPrinter, answers());
        EXPECT_EQ(runQuery(), 0);
    }
    EXPECT_EQ(runQuery(), 602);
}

TEST_F(PelorixQuery, WithoutTheModelGroupNothingIsAsked)
{
    Agent agent(testPrinter, answers());
    std::unique_ptr<GProviderQuery> query(provider_.createQuery(ui_.get(), "QVPELORIX 1.0", 0x10000, RWWString()));
    // This configuration has no group 228. The query works on the configuration passed to run, not
    // on the one of the interface object it was created with, so it stops before any question is
    // written.
    GConfiguration empty(5);
    EXPECT_EQ(query->run(&empty, 1), 1);
    EXPECT_TRUE(agent.messages().empty());
    EXPECT_FALSE(dataDword(u"hrMemorySize"));
    EXPECT_EQ(dataDword(u"QvrdbUpdateRequest"), 0u);
    EXPECT_EQ(query->test(), 0);
}

TEST_F(PelorixQuery, PaperHandlingDevicesMatchByNameAndVariantRecord)
{
    struct Case {
        const char* name;
        std::int32_t matchMode;
        std::u16string model;
        std::vector<std::uint8_t> record;
        bool installed;
        std::uint16_t variant;
    };
    // Mode 1 accepts a model text that contains the device's name, mode 2 only an equal one, both
    // without regard to case. In a three-byte record the second byte decides the variant: 2 gives
    // 3, 1 gives 4, and 4 gives 1. A record of two bytes still installs the device but leaves
    // variant 1, which is also what an unmatched device shows.
    const Case cases[] = {
        {"contained, record 2", 1, u"HP ENVELOPE FEEDER x2", {1, 2, 0}, true, 3},
        {"contained, record 4", 1, u"envelope feeder", {1, 4, 9}, true, 1},
        {"equal", 2, u"ENVELOPE FEEDER", {1, 1, 0}, true, 4},
        {"equal required", 2, u"ENVELOPE FEEDER 2", {1, 1, 0}, false, 1},
        {"two-byte record", 1, u"Envelope Feeder", {1, 2}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bindPrinter(description_);
        ASSERT_NE(feeder(), nullptr);
        feeder()->setMatchMode(c.matchMode);
        feeder()->setSelectMode(1);
        // Only number 2 of the two device numbers answers, so the match also shows that the search
        // goes on past a silent first one.
        Agent agent(testPrinter, answers({{u"PHD2-MODEL", Agent::text(c.model)},
                                          {u"PHD2-DEVICE-MEMORY", Agent::binary(c.record)}}));
        // A device that does not match is no error; the query still returns 0.
        EXPECT_EQ(runQuery(), 0);
        EXPECT_EQ(feeder()->isInstalled(), c.installed ? 1 : 0);
        EXPECT_EQ(feeder()->selectedId(), c.variant);
    }
}

TEST_F(PelorixQuery, ACapacityProbeSelectsAVariantWhoseTraysAgree)
{
    // The feeder's tray (id 20) reports as input 6, with the stand-in's
    // capacity of -1 on every variant.
    for (const bool reported : {false, true}) {
        SCOPED_TRACE(reported ? "a capacity reported" : "none reported");
        bindPrinter(description_);
        // Mode 3 goes by tray capacities instead of the model text. A reported 50 differs from -1
        // on every variant, so none fits and the device is not installed; with no report the
        // capacities agree.
        feeder()->setMatchMode(3);
        // Variant 3 is chosen beforehand because it is not the first one, so a probe that failed
        // to restore the selection would show.
        ASSERT_TRUE(feeder()->select(3));
        Agent agent(testPrinter, reported ? answers({{u"prtInputMaxCapacity6", Agent::dword(50)}}) : answers());
        EXPECT_EQ(runQuery(), 0);
        EXPECT_EQ(feeder()->isInstalled(), reported ? 0 : 1);
        if (reported) {
            EXPECT_EQ(feeder()->selectedId(), 3) << "the selection is put back";
        }
    }
}

// Takes the path through the interface object and the registry instead of the fixture's provider.
// 32768 / 1024 gives 32, and 313 at 2 shows that the model was accepted on this path too.
TEST_F(PelorixQuery, QueryingThroughTheRegisteredProvider)
{
    Agent agent(testPrinter, answers({{u"hrMemorySize", Agent::dword(32768)}}));
    EXPECT_EQ(ui_->queryInstalledOptions(0), 0);
    EXPECT_EQ(value(201), 32);
    EXPECT_EQ(value(313), 2);
}

TEST_F(PelorixQuery, OutputNamesGoToTheInstalledBinsOrNoneAreUsed)
{
    auto d = description_;
    drvtest::PaperDeviceDescription stacker;
    stacker.name = "Stacker";
    stacker.output = true;
    stacker.slots = {{"Bin A", 1, 0}, {"Bin B", 2, 0}, {"Bin C", 3, 0}};
    d.devices = {stacker};
    // Only bins 2 and 3 are asked for, so Bin A keeps its name even when the others are renamed.
    d.agentOutputs = {2, 3};
    // The group is looked up at each call, so the lambda reads the configuration bound in the
    // current pass.
    const auto binNames = [this] {
        std::vector<std::string> names;
        std::unique_ptr<GObjectIterator> devices(group()->findByKey(90)->newIterator());
        while (devices && (*devices)()) {
            std::unique_ptr<GObjectIterator> bins(devices->key()->newIterator());
            while (bins && (*bins)())
                if (auto* bin = dynamic_cast<GBin*>(bins->key()))
                    names.emplace_back(bin->name().data());
        }
        return names;
    };
    for (const bool complete : {true, false}) {
        SCOPED_TRACE(complete ? "every name" : "one missing");
        bindPrinter(d);
        Agent::Scenario scenario = answers({{u"prtOutputName2", Agent::text(u"Face Up")}});
        if (complete)
            scenario.emplace(u"prtOutputName3", Agent::text(u"Face Down"));
        Agent agent(testPrinter, scenario);
        EXPECT_EQ(runQuery(), complete ? 0 : 1);
        // Names are applied all or not at all: without prtOutputName3 the answered "Face Up" is
        // dropped too, and the query returns 1.
        EXPECT_EQ(binNames(), complete ? (std::vector<std::string>{"Bin A", "Face Up", "Face Down"})
                                       : (std::vector<std::string>{"Bin A", "Bin B", "Bin C"}));
    }
}

TEST_F(PelorixQuery, AfterTheQueryTheLibrariesMapTheOptionsIntoTheSettings)
{
    const std::string library = state_->host(driverFolder) + "/libqvuia.so";
    ASSERT_TRUE(std::filesystem::copy_file(QVUITEST_FILE, library));
    // The temporary stream closes at the end of this statement, so the setting is on disk before
    // the library can read it.
    std::ofstream(state_->path() + "/qvuitest.ini") << "qvuia.config=3\n";
    auto d = description_;
    d.uiLibraries = {"qvuia.dll"};
    bindPrinter(d);
    {
        Agent agent(testPrinter, answers());
        EXPECT_EQ(ui_->queryInstalledOptions(0), 1) << "a library answered";
        EXPECT_EQ(ui_->queryInstalledOptions(1), 0) << "no mapping asked";
    }
    // The agent went away with the block above, so this query fails before the libraries get their
    // turn.
    EXPECT_EQ(ui_->queryInstalledOptions(0), 602) << "no mapping after a failed query";
    std::ifstream log(state_->path() + "/qvuitest.log");
    std::string all((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    // Three queries ran but the log holds one line: only the first one both succeeded and asked
    // for the mapping.
    EXPECT_EQ(all, "qvuia config\n");
}

} // namespace
} // namespace drvuitest
