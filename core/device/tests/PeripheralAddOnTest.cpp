// Add-on peripherals in a chain: the proxy's entry names and modes, the
// chain loading add-ons named in its configuration at document start and
// removing them at document end or abort (also a failed one), and a stored
// chain restored through the factory playing a job through the test add-on.

#include "AddOnProbe.h"
#include "GAttributeComposite.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GErrorCommand.h"
#include "GJobAbort.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheralComposite.h"
#include "GPeripheralProxy.h"
#include "GSettingKeys.h"
#include "GStringAttribute.h"
#include "JobCommands.h"
#include "RWFile.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using drvtest::RecordingPeripheral;
using Log = std::vector<std::string>;

namespace {

constexpr const char* addOnFile = "libchainaddon.so";

class AddOns : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform_ = std::make_unique<drvtest::TestPlatformFactory>();
        driverDirectory_ = platform_->driverHostDirectory();
        // Libraries are loaded from the driver directory only.
        std::filesystem::copy_file(DRV_TEST_ADDON_PATH, driverDirectory_ + "/" + addOnFile);
        std::filesystem::copy_file(DRV_TEST_ADDON_PROBE_PATH, driverDirectory_ + "/libnoentries.so");
        drvtest::addOnProbe().clear();
        RecordingPeripheral::registerWithFactory();
    }
    void TearDown() override
    {
        RecordingPeripheral::unregisterFromFactory();
        EXPECT_EQ(drvtest::addOnProbe().live(), 0u) << "every add-on went back to its library";
        EXPECT_EQ(drvtest::addOnProbe().badArguments, 0u);
        EXPECT_FALSE(addOnLoaded()) << "the add-on library was freed";
        platform_.reset();
    }

    bool addOnLoaded() const
    {
        void* handle = ::dlopen((driverDirectory_ + "/" + addOnFile).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            ::dlclose(handle);
        return handle != nullptr;
    }

    // The printer's configuration naming `libraries` as add-ons.
    static GConfiguration* addOnConfiguration(const std::vector<std::string>& libraries)
    {
        auto* list = new GAttributeComposite(SettingKey::addOnList);
        for (const std::string& name : libraries)
            list->append(new GStringAttribute(name.c_str(), 0));
        auto* configuration = new GConfiguration(SettingKey::configuration);
        configuration->append(list);
        return configuration;
    }

    // A chain in proxy mode 1 of the generic kind, with a recording printer.
    static std::unique_ptr<GPeripheralComposite> chainWithAddOns(const std::vector<std::string>& libraries)
    {
        auto chain = std::make_unique<GPeripheralComposite>();
        chain->setProxyKind(0);
        chain->setProxyMode(1);
        chain->setConfiguration(addOnConfiguration(libraries));
        chain->append(new RecordingPeripheral(101));
        return chain;
    }

    static int proxiesIn(const GPeripheralComposite& chain)
    {
        int count = 0;
        for (std::uint32_t i = 0; GPeripheral* child = chain.childAt(i); ++i)
            count += child->isA() == GClassId::GPeripheralProxy ? 1 : 0;
        return count;
    }

    // Plays the commands and returns the chain's result for the last one.
    static GCommandRef play(GPeripheral& chain, const std::string& commands)
    {
        std::istringstream in(commands);
        GCommandRef out;
        for (std::string token; in >> token;) {
            GCommandRef c(drvtest::jobCommand(token));
            out = GCommandRef(chain.process(c.get()));
        }
        return out;
    }

    std::unique_ptr<drvtest::TestPlatformFactory> platform_;
    std::string driverDirectory_;
};

// The whole path: a chain stored to a file and restored through the
// factory loads the add-on at document start, plays a two-page job through
// it into the printer, and lets it go at document end.
TEST_F(AddOns, StoredChainPlaysAJobThroughTheAddOn)
{
    const std::string path = platform_->rootHostDirectory() + "/chain.bin";
    {
        std::unique_ptr<GPeripheralComposite> chain = chainWithAddOns({addOnFile});
        (void)drvtest::storeRecordInFile(chain.get(), path);
    }
    bool ok = false;
    std::unique_ptr<RWCollectable> restored(drvtest::restoreRecordFromFile(path, &ok));
    ASSERT_TRUE(ok);
    auto* chain = dynamic_cast<GPeripheralComposite*>(restored.get());
    ASSERT_NE(chain, nullptr);
    auto* printer = dynamic_cast<RecordingPeripheral*>(chain->childAt(0));
    ASSERT_NE(printer, nullptr);

    GCommandRef out = play(*chain, "DS");
    EXPECT_EQ(out->isA(), GClassId::GDocumentStart);
    ASSERT_EQ(chain->entries(), 2);
    EXPECT_EQ(chain->childAt(0)->isA(), GClassId::GPeripheralProxy) << "the add-on goes first";
    EXPECT_EQ(chain->childAt(1), printer);
    EXPECT_EQ(drvtest::addOnProbe().created, 1u);
    EXPECT_TRUE(addOnLoaded());

    out = play(*chain, "PS PE PS PE DE");
    EXPECT_EQ(out->isA(), GClassId::GDocumentEnd);
    EXPECT_EQ(drvtest::addOnProbe().processed, 6u) << "every command went through the add-on once";
    EXPECT_EQ(drvtest::addOnProbe().destroyed, 1u);
    EXPECT_EQ(chain->entries(), 1);
    EXPECT_FALSE(addOnLoaded());
    EXPECT_EQ(printer->operations(), (Log{"visitDocumentStart", "visitPageStart", "visitPageEnd",
                                          "visitPageStart", "visitPageEnd", "visitDocumentEnd"}));
}

struct FailedEndCase {
    const char* name;
    const char* end;   // the command that ends the first job
    const char* visit; // the printer's visit that fails it
};

class AddOnsAfterAFailedEnd : public AddOns, public ::testing::WithParamInterface<FailedEndCase> {};

// A job whose end fails still lets its add-ons go, so the next job has one
// proxy per add-on and plays each command through it once.
TEST_P(AddOnsAfterAFailedEnd, NextJobSeesOneProxyPerAddOn)
{
    const FailedEndCase& c = GetParam();
    std::unique_ptr<GPeripheralComposite> chain = chainWithAddOns({addOnFile});
    auto* printer = static_cast<RecordingPeripheral*>(chain->childAt(0));
    printer->answerOperation(c.visit, 5);

    GCommandRef out = play(*chain, std::string("DS PS PE ") + c.end);
    ASSERT_EQ(out->isA(), GClassId::GErrorCommand);
    EXPECT_EQ(static_cast<GErrorCommand*>(out.get())->errorCode(), 5);
    EXPECT_EQ(proxiesIn(*chain), 0);
    EXPECT_TRUE(chain->jobChildren().empty());
    EXPECT_EQ(drvtest::addOnProbe().live(), 0u);

    drvtest::addOnProbe().processed = 0;
    out = play(*chain, "DS");
    EXPECT_EQ(proxiesIn(*chain), 1);
    out = play(*chain, "PS PE DE");
    EXPECT_EQ(drvtest::addOnProbe().processed, 4u);
    EXPECT_EQ(proxiesIn(*chain), 0);
}

const FailedEndCase failedEndCases[] = {
    {"DocumentEnd", "DE", "visitDocumentEnd"},
    {"JobAbort", "AB", "visitJobAbort"},
};

INSTANTIATE_TEST_SUITE_P(Chain, AddOnsAfterAFailedEnd, ::testing::ValuesIn(failedEndCases),
                         [](const ::testing::TestParamInfo<FailedEndCase>& info) { return info.param.name; });

// Of three listed libraries only the one that loads and has the entries
// gives a proxy, placed before the chain's own children.
TEST_F(AddOns, LibrariesThatFailGiveNoProxy)
{
    std::unique_ptr<GPeripheralComposite> chain =
        chainWithAddOns({addOnFile, "libmissing.so", "libnoentries.so", "../libchainaddon.so"});
    auto* printer = chain->childAt(0);
    GCommandRef out = play(*chain, "DS");
    ASSERT_EQ(chain->entries(), 2);
    EXPECT_EQ(chain->childAt(0)->isA(), GClassId::GPeripheralProxy);
    EXPECT_EQ(chain->childAt(1), printer);
    out = play(*chain, "PS PE DE");
    EXPECT_EQ(drvtest::addOnProbe().processed, 4u);
    EXPECT_EQ(drvtest::addOnProbe().created, 1u);
}

// Chains in mode 2 (the default) never load what their configuration names.
TEST_F(AddOns, ModeTwoChainLoadsNothing)
{
    std::unique_ptr<GPeripheralComposite> chain = chainWithAddOns({addOnFile});
    chain->setProxyMode(2);
    GCommandRef out = play(*chain, "DS PS PE DE");
    EXPECT_EQ(drvtest::addOnProbe().created, 0u);
    EXPECT_EQ(chain->entries(), 1);
}

struct KindCase {
    std::int32_t kind;
    const char16_t* create;
    const char16_t* destroy;
};

TEST_F(AddOns, EntryNamesFollowTheKind)
{
    const KindCase cases[] = {
        {0, u"_C_GENERIC_ADDON", u"_D_GENERIC_ADDON"},
        {1, u"_C_PCLXL_ADDON", u"_D_PCLXL_ADDON"},
        {2, u"_C_PCL_ADDON", u"_D_PCL_ADDON"},
        {3, u"_C_PS_ADDON", u"_D_PS_ADDON"},
        {4, u"_C_PJL_ADDON", u"_D_PJL_ADDON"},
        {6, u"", u""},
        {7, u"", u""}, // names nothing: never an add-on, even from a good library
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        GPeripheralProxy proxy(RWWString(u"libchainaddon.so"), c.kind, 1);
        EXPECT_EQ(proxy.createEntryName(), RWWString(c.create));
        EXPECT_EQ(proxy.destroyEntryName(), RWWString(c.destroy));
        EXPECT_EQ(proxy.hasAddOn(), c.kind == 0 ? 1 : 0) << "the test library has the generic entries only";
    }
    EXPECT_EQ(drvtest::addOnProbe().created, 1u);
}

// Mode 0 makes an add-on for each command and lets it go again; mode 2
// lets commands pass without loading anything.
TEST_F(AddOns, ProxyModes)
{
    GPeripheralProxy perCommand(RWWString(u"libchainaddon.so"), 0, 0);
    EXPECT_EQ(perCommand.hasAddOn(), 0);
    GCommandRef out = play(perCommand, "DS PS PE");
    EXPECT_EQ(out->isA(), GClassId::GPageEnd);
    EXPECT_EQ(drvtest::addOnProbe().created, 3u);
    EXPECT_EQ(drvtest::addOnProbe().destroyed, 3u);
    EXPECT_EQ(drvtest::addOnProbe().processed, 3u);
    EXPECT_FALSE(addOnLoaded());

    GPeripheralProxy passing(RWWString(u"libchainaddon.so"), 0, 2);
    GCommandRef page(new GPageStart);
    out = GCommandRef(passing.process(page.get()));
    EXPECT_EQ(out.get(), page.get());
    EXPECT_EQ(drvtest::addOnProbe().created, 3u);

    // A copy shares the add-on; the first to go gives back a copy of it, the
    // last the add-on itself.
    {
        GPeripheralProxy kept(RWWString(u"libchainaddon.so"), 0, 1);
        GPeripheralProxy copy(kept);
        EXPECT_EQ(copy.addOn(), kept.addOn());
        EXPECT_TRUE(copy.equalTo(&kept));
    }
    EXPECT_EQ(drvtest::addOnProbe().copied, 1u);
    EXPECT_EQ(drvtest::addOnProbe().destroyed, 5u);
}

// Restoring a proxy gives back the add-on it held through the library's
// entry and takes the stored holder (here none: the add-on's class is not
// registered). Reading stored data loads no library, whatever the mode.
TEST_F(AddOns, ProxyRestoreLetsGoOfWhatItHeldAndLoadsNothing)
{
    for (std::int32_t storedMode : {0, 1, 2}) {
        SCOPED_TRACE(storedMode);
        GPeripheralProxy stored(RWWString(u"libchainaddon.so"), 0, storedMode);
        std::string bytes = drvtest::storeRecord(&stored);
        EXPECT_EQ(bytes.size(), stored.recursiveStoreSize());

        GPeripheralProxy target(RWWString(u"libchainaddon.so"), 0, 1);
        ASSERT_EQ(target.hasAddOn(), 1);
        const std::uint32_t createdBefore = drvtest::addOnProbe().created;
        const std::uint32_t destroyedBefore = drvtest::addOnProbe().destroyed;
        EXPECT_TRUE(drvtest::restoreInto(bytes, target));
        EXPECT_EQ(drvtest::addOnProbe().created - createdBefore, 0u);
        EXPECT_EQ(drvtest::addOnProbe().destroyed - destroyedBefore, 1u) << "the held add-on went back";
        EXPECT_EQ(target.hasAddOn(), 0);
        EXPECT_EQ(target.mode(), storedMode);
        EXPECT_FALSE(target.library().isLoaded());

        bool ok = false;
        std::unique_ptr<RWCollectable> fresh(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        EXPECT_EQ(drvtest::addOnProbe().created - createdBefore, 0u);
    }
}

// The proxy's own fields go out as library, names, mode, then kind, and
// the add-on holder last.
TEST(ProxyStoredForm, FieldsInStoredOrder)
{
    const std::uint32_t counter = GObject::serialCounter();
    GObject::setSerialCounter(2000);
    GPeripheralProxy proxy(RWWString(u"libaddon.so"), 1, 2);
    GObject::setSerialCounter(counter);

    std::string bytes = drvtest::storeRecord(&proxy);
    ASSERT_EQ(bytes.size(), proxy.recursiveStoreSize());
    // Mode, kind, and the holder's record around the null record (no add-on).
    const std::string tail =
        drvtest::LeBytes{}.u32(2).u32(1).object(GClassId::GCountedPtr, drvtest::LeBytes{}.nil().out).out;
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    const std::string names = drvtest::LeBytes{}.wide(u"_C_PCLXL_ADDON").wide(u"_D_PCLXL_ADDON").out;
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size() - names.size(), names.size()), names);
    EXPECT_TRUE(drvtest::matchesGoldenFile("core/device/tests/golden/proxy.kind1-mode2.bin",
                                           drvtest::toBytes(bytes)));

    bool ok = false;
    std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
    ASSERT_TRUE(ok);
    auto* restored = dynamic_cast<GPeripheralProxy*>(back.get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->kind(), 1);
    EXPECT_EQ(restored->mode(), 2);
    EXPECT_EQ(restored->library().name(), RWWString(u"libaddon.so"));
    EXPECT_FALSE(restored->library().isLoaded());
}

} // namespace
