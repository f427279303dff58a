// The stored form of a peripheral: fields, exact sizes, observer links
// (also to a parent that is still being read), and damaged observer lists.

#include "GConfiguration.h"
#include "GCountedPtr.h"
#include "GState.h"
#include "GStoredFields.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using drvtest::RecordingPeripheral;

namespace {

// A peripheral that holds another one the way a chain holds its children:
// stored inside its own record, after the peripheral part.
class HoldingPeripheral : public RecordingPeripheral {
public:
    static constexpr RWClassID testClassId = 0x7E02;
    GCountedPtr child;

    RWCollectable* newSpecies() const override { return new HoldingPeripheral; }
    RWCollectable* copy() const override { return new HoldingPeripheral(*this); }
    RWClassID isA() const override { return testClassId; }
    std::uint32_t binaryStoreSize() const override
    {
        return RecordingPeripheral::binaryStoreSize() + child.recursiveStoreSize();
    }
    void saveGuts(RWvostream& s) const override
    {
        RecordingPeripheral::saveGuts(s);
        child.recursiveSaveOn(s);
    }
    void saveGuts(RWFile& f) const override
    {
        RecordingPeripheral::saveGuts(f);
        child.recursiveSaveOn(f);
    }
    void restoreGuts(RWvistream& s) override
    {
        RecordingPeripheral::restoreGuts(s);
        RWCollectable::recursiveRestoreFrom(s, &child);
    }
    void restoreGuts(RWFile& f) override
    {
        RecordingPeripheral::restoreGuts(f);
        RWCollectable::recursiveRestoreFrom(f, &child);
    }
    static RWCollectable* create() { return new HoldingPeripheral; }
};

class PeripheralStoredForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        RecordingPeripheral::registerWithFactory();
        GClassRegistration::add(&HoldingPeripheral::create, HoldingPeripheral::testClassId,
                                "HoldingPeripheral");
    }
    void TearDown() override
    {
        GClassRegistration::remove(HoldingPeripheral::testClassId, "HoldingPeripheral");
        RecordingPeripheral::unregisterFromFactory();
    }
};

RecordingPeripheral* configured()
{
    auto* p = new RecordingPeripheral(101);
    p->setName("PCL XL back-end");
    p->setAddOnListKey(65);
    p->setProxyKind(3);
    p->setProxyMode(1);
    p->deactivate(); // not stored: restores active
    p->activate();
    auto* defaults = new GState;
    defaults->append(new GValueAttribute(600, 323));
    p->setDefaultState(defaults);
    p->reset();
    p->state()->append(new GValueAttribute(1, 259));
    auto* configuration = new GConfiguration(198);
    configuration->append(new GValueAttribute(2, 90));
    p->setConfiguration(configuration);
    return p;
}

} // namespace

TEST_F(PeripheralStoredForm, RoundTripsWithExactSizesInEveryForm)
{
    std::unique_ptr<RecordingPeripheral> source(configured());
    source->setInPage(); // the job in progress is not stored
    std::string dir = drvtest::makeTempDir("device");
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        std::string bytes = drvtest::storeRecord(source.get(), format.format);
        if (format.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), source->recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<RecordingPeripheral*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->jobMode(), GPeripheral::idle);
        EXPECT_EQ(restored->name(), RWCString("PCL XL back-end"));
        EXPECT_EQ(restored->addOnListKey(), 65u);
        EXPECT_EQ(restored->proxyKind(), 3);
        EXPECT_EQ(restored->proxyMode(), 1);
        EXPECT_TRUE(restored->state()->equalTo(source->state()));
        EXPECT_TRUE(restored->defaultState()->equalTo(source->defaultState()));
        EXPECT_TRUE(restored->configuration()->equalTo(source->configuration()));
        EXPECT_EQ(drvtest::storeRecord(restored, format.format), bytes);
    }
    std::string fileBytes = drvtest::storeRecordInFile(source.get(), dir + "/p.rec");
    EXPECT_EQ(fileBytes.size(), source->recursiveStoreSize());
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecordFromFile(dir + "/p.rec", &ok));
    ASSERT_TRUE(ok);
    source->setIdle();
    EXPECT_TRUE(static_cast<GPeripheral*>(back.get())->equalTo(source.get()));
}

// A child stored inside its parent's record links back to the parent,
// which is still being read at that point: the link is restored.
TEST_F(PeripheralStoredForm, ObserverLinkToAParentBeingReadIsRestored)
{
    HoldingPeripheral parent;
    auto* child = new RecordingPeripheral(7);
    child->addObserver(&parent);
    parent.child = child;
    std::string bytes = drvtest::storeRecord(&parent);
    EXPECT_EQ(bytes.size(), parent.recursiveStoreSize());

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restoredParent = dynamic_cast<HoldingPeripheral*>(back.get());
    ASSERT_NE(restoredParent, nullptr);
    auto* restoredChild = dynamic_cast<RecordingPeripheral*>(restoredParent->child.get());
    ASSERT_NE(restoredChild, nullptr);
    EXPECT_EQ(restoredChild->observers(), std::vector<GPeripheral*>{restoredParent});
}

// Two peripherals that observe each other, the one held in the other's
// default state: the stored links form a cycle. The link that closes it is
// dropped on restore, so a configuration change ends.
TEST_F(PeripheralStoredForm, ObserverLinkThatClosesACycleIsDropped)
{
    RecordingPeripheral outer(1);
    auto* inner = new RecordingPeripheral(2);
    outer.defaultState()->append(inner);
    inner->addObserver(&outer);
    outer.addObserver(inner);
    const std::string bytes = drvtest::storeRecord(&outer);

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restoredOuter = dynamic_cast<RecordingPeripheral*>(back.get());
    ASSERT_NE(restoredOuter, nullptr);
    auto* restoredInner = dynamic_cast<RecordingPeripheral*>(restoredOuter->defaultState()->at(0));
    ASSERT_NE(restoredInner, nullptr);
    EXPECT_EQ(restoredInner->observers(), std::vector<GPeripheral*>{restoredOuter});
    EXPECT_TRUE(restoredOuter->observers().empty());
    restoredInner->setConfiguration(new GConfiguration(198));
}

// An observer outside the stored tree is not stored as an object of its
// own: the link is written as a null record and restores as no observer.
TEST_F(PeripheralStoredForm, ObserverOutsideTheStoredTreeIsNotStored)
{
    RecordingPeripheral outsider;
    RecordingPeripheral p(3);
    p.addObserver(&outsider);
    RecordingPeripheral alone(3);
    // One link more costs exactly one six-byte record.
    EXPECT_EQ(p.binaryStoreSize(), alone.binaryStoreSize() + 6);
    std::string bytes = drvtest::storeRecord(&p);
    EXPECT_EQ(bytes.size(), p.recursiveStoreSize());
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(static_cast<RecordingPeripheral*>(back.get())->observers().empty());
}

// A broken observer list fails the restore: no half-read peripheral is
// handed out.
TEST_F(PeripheralStoredForm, BrokenObserverListFailsTheRestore)
{
    RecordingPeripheral p(3);
    p.setName("n");
    const std::string bytes = drvtest::storeRecord(&p);
    // From the end: tag, count, name (4 + 1), add-on key, kind, mode.
    const std::size_t tagAt = bytes.size() - (5 + 5 + 12);
    ASSERT_EQ(bytes[tagAt], ':');

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string sharedList = bytes;
    sharedList[tagAt] = '@';
    std::string badTag = bytes;
    badTag[tagAt] = 'X';
    // One observer record that claims to carry an object.
    std::string objectRecord = bytes.substr(0, tagAt + 1);
    objectRecord += drvtest::LeBytes().u32(1).u16(1).u32(0).out + bytes.substr(tagAt + 5);
    // One reference to an object the input never had.
    std::string dangling = bytes.substr(0, tagAt + 1);
    dangling += drvtest::LeBytes().u32(1).u16(2).u32(99).out + bytes.substr(tagAt + 5);
    // A null record that carries a number.
    std::string badNull = bytes.substr(0, tagAt + 1);
    badNull += drvtest::LeBytes().u32(1).u16(0).u32(5).out + bytes.substr(tagAt + 5);
    const Case cases[] = {
        {"list stored before", sharedList},
        {"unknown tag", badTag},
        {"observer stored as an object", objectRecord},
        {"reference to nothing", dangling},
        {"null record with a number", badNull},
        {"cut inside the list", bytes.substr(0, tagAt + 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keep the outer record length right for the edited body.
        std::string edited = c.bytes;
        const std::uint32_t length = static_cast<std::uint32_t>(edited.size() - 8);
        for (int i = 0; i < 4; ++i)
            edited[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        bool ok = true;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(edited, RWStreamFormat::binary, &ok));
        EXPECT_FALSE(ok);
        EXPECT_EQ(back, nullptr);
        // Damaged input is a failed source, never an exception, also for a
        // caller that restores a peripheral outside a record.
        std::istringstream is(edited.substr(RWCollectable::objectHeaderSize));
        const std::unique_ptr<RWvistream> in = drvtest::openInput(is, RWStreamFormat::binary);
        RecordingPeripheral into(0);
        EXPECT_NO_THROW(into.restoreGuts(*in));
        EXPECT_FALSE(in->good());
    }
}

TEST_F(PeripheralStoredForm, RefusedVersionKeepsTheConstructedPeripheral)
{
    RecordingPeripheral p(3);
    p.setName("kept out");
    std::string bytes = drvtest::storeRecord(&p);
    // The peripheral's version word follows the header (12), the GObject
    // part (12) and the GAttribute part (8).
    bytes[12 + 12 + 8] = 2;
    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = static_cast<RecordingPeripheral*>(back.get());
    EXPECT_EQ(restored->key(), 3u);
    EXPECT_TRUE(restored->name().isNull());
    EXPECT_EQ(restored->state()->key(), 243u);
}
