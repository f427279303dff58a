// Every fixture printer profile, written as a driver data file and restored
// into a driver instance, answers what its description says.

#include "PrinterFixture.h"
#include "GAttributeComposite.h"
#include "GCommandRef.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GDriverInstance.h"
#include "GErrorCommand.h"
#include "GInputStreamHolder.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GOutputStreamHolder.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPeripheral.h"
#include "GPeripheralComposite.h"
#include "GPrinter.h"
#include "GProviderRegistry.h"
#include "GResourceMappingList.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "RecordingPeripheral.h"
#include "TempDir.h"
#include "TestDriverInstance.h"
#include "TestLanguage.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using drvtest::PrinterDescription;
using drvtest::PrinterFixture;
using drvtest::TestDriverInstance;
using drvtest::TestPlatformFactory;

namespace {

int collectMedium(GMedia* medium, GResourceMapping*, std::int32_t, void* user, std::int32_t* hitOut)
{
    static_cast<std::vector<std::string>*>(user)->push_back(medium->name().str());
    *hitOut = 1;
    return 1;
}

int collectTray(GTray* tray, GResourceMapping*, std::int32_t, void* user, std::int32_t* hitOut)
{
    static_cast<std::vector<std::string>*>(user)->push_back(tray->name().str());
    *hitOut = 1;
    return 1;
}

struct Profile {
    const char* label;
    PrinterDescription (*make)();
    RWClassID languageClass;
};

class PrinterProfiles : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override { platform_ = std::make_unique<TestPlatformFactory>(); }
    std::unique_ptr<TestPlatformFactory> platform_;
    drvtest::TestLanguageRegistration traceLanguage_;
};

TEST_P(PrinterProfiles, RestoreIntoADriverInstanceAsDescribed)
{
    const PrinterDescription d = GetParam().make();
    TestDriverInstance instance;
    ASSERT_TRUE(PrinterFixture::install(d, instance));
    instance.setStoredSettings(PrinterFixture::buildPrinterSettings(d));

    // Names and the chain.
    auto* printer = dynamic_cast<GPrinter*>(instance.printer());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->name(), RWCString(d.name.c_str()));
    EXPECT_NE(printer->pjl(), nullptr);
    GPeripheral* language = instance.printerLanguage();
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->isA(), GetParam().languageClass);
    EXPECT_EQ(language->name(), RWCString(d.languageName.c_str()));
    EXPECT_EQ(printer->language(), language);
    ASSERT_NE(instance.configuration(), nullptr);

    // Settings and capabilities.
    EXPECT_EQ(instance.colorCapability(), d.colorCapability);
    for (const std::uint16_t dpi : d.resolutions)
        EXPECT_EQ(
            instance.isResolutionSupported(static_cast<std::int16_t>(dpi), static_cast<std::int16_t>(dpi)),
            1);
    EXPECT_EQ(instance.isResolutionSupported(75, 75), 0);
    for (const auto& [key, value] : d.documentDefaults) {
        const auto* v =
            dynamic_cast<GValueAttribute*>(instance.modelPeripheral()->defaultState()->findByKey(key));
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(v->value(), value);
    }

    // Paper sizes at every resolution, in description order.
    std::vector<std::string> mapped;
    for (const auto& p : d.papers)
        if (p.systemCode != 0)
            mapped.push_back(p.name);
    for (const std::uint16_t dpi : d.resolutions) {
        std::vector<std::string> seen;
        std::int32_t count = 0;
        EXPECT_EQ(instance.enumeratePaperSizes(collectMedium, &seen, 0, dpi, 1, 0, count), 1);
        EXPECT_EQ(seen, mapped) << dpi;
    }
    for (const auto& p : d.papers) {
        std::int16_t code = 0;
        EXPECT_EQ(instance.driverPaperCode(p.systemCode, code), 1);
        EXPECT_EQ(code, p.driverCode);
        EXPECT_EQ(instance.isPaperAvailable(0, d.resolutions.front(), 1, p.systemCode), 1) << p.name;
    }

    // Bins: the trays of the installed input devices.
    std::vector<std::string> trays;
    for (const auto& device : d.devices)
        if (!device.output && device.installed)
            for (const auto& slot : device.slots) {
                trays.push_back(slot.name);
                EXPECT_EQ(instance.hasInputBin(slot.systemCode), 1) << slot.name;
            }
    std::vector<std::string> seenTrays;
    std::int32_t count = 0;
    instance.enumerateInputBins(collectTray, &seenTrays, 0, count);
    EXPECT_EQ(seenTrays, trays);

    // Media types, the printer's and the user's.
    instance.enumerateMediaTypes(nullptr, nullptr, 0, count);
    EXPECT_EQ(count, static_cast<std::int32_t>(d.mediaTypes.size() + d.userMediaTypes.size()));

    // Every paper at every resolution in both orientations, and the two
    // custom-size limits when the printer takes custom sizes.
    const std::size_t perResolution = d.papers.size() + (d.customMaxWidth > 0 ? 2 : 0);
    EXPECT_EQ(instance.mediaList()->entries(), static_cast<int>(perResolution * d.resolutions.size() * 2));

    // Custom sizes within the printer's limits.
    for (const auto& c : d.customSizes)
        EXPECT_EQ(instance.isPaperAvailable(0, d.resolutions.front(), 1, c.systemCode), 1) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fixture, PrinterProfiles,
                         ::testing::Values(Profile{"monoPclXl", &PrinterFixture::monochromePclXl, 767},
                                           Profile{"colourPcl5e", &PrinterFixture::colourPcl5e, 788},
                                           Profile{"postScript", &PrinterFixture::postScript, 768},
                                           Profile{"trace", &PrinterFixture::trace,
                                                   drvtest::TestLanguage::testClassId}),
                         [](const auto& info) { return std::string(info.param.label); });

// The restored trace printer plays a job: the PJL header naming its
// language, the recording language's bytes, the trailer.
TEST(PrinterFixtureJob, TracePrinterPlaysAJobIntoAFile)
{
    TestPlatformFactory platform;
    drvtest::TestLanguageRegistration language;
    GSpoolerProvider provider;
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider, "fixture-test"), 0);
    const std::string directory = drvtest::makeTempDir("fixture");
    {
        TestDriverInstance instance;
        ASSERT_TRUE(PrinterFixture::install(PrinterFixture::trace(), instance));
        const std::string path = directory + "/job.prn";
        auto* state = new GState(246);
        for (GCommand* command : std::vector<GCommand*>{
                 new GDocumentStart(u"Trace", TestPlatformFactory::systemPath(path), nullptr, state, 0),
                 new GPageStart(), new GPageEnd(), new GDocumentEnd()}) {
            GCommandRef in(command);
            GCommandRef out(instance.printer()->process(in.get()));
            EXPECT_EQ(dynamic_cast<GErrorCommand*>(out.get()), nullptr);
        }
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        EXPECT_NE(text.find("@PJL ENTER LANGUAGE=TRACE\r\nSTART\nPAGE\n\fEND\n"), std::string::npos) << text;
    }
    GProviderRegistry::instance().unregisterProvider("fixture-test");
    std::filesystem::remove_all(directory);
}

TEST(PrinterFixtureChain, ChosenFiltersComeBeforeTheLanguageInTheModelPeripheral)
{
    TestPlatformFactory platform;
    drvtest::TestLanguageRegistration language;
    drvtest::RecordingPeripheral::registerWithFactory();
    PrinterDescription d = PrinterFixture::trace();
    d.filters = {std::make_shared<drvtest::RecordingPeripheral>(5u),
                 std::make_shared<drvtest::RecordingPeripheral>(6u)};
    TestDriverInstance instance;
    ASSERT_TRUE(PrinterFixture::install(d, instance));
    auto* model = dynamic_cast<GPeripheralComposite*>(instance.modelPeripheral());
    ASSERT_NE(model, nullptr);
    std::vector<std::uint32_t> keys;
    for (std::uint32_t i = 0; GPeripheral* child = model->childAt(i); ++i)
        keys.push_back(child->key());
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{5, 6, 101}));
    EXPECT_EQ(model->childAt(0)->isA(), drvtest::RecordingPeripheral::testClassId);
    EXPECT_EQ(model->childAt(2), instance.printerLanguage());
    drvtest::RecordingPeripheral::unregisterFromFactory();
}

TEST(PrinterFixtureFiles, AFileWithoutAPrinterOrWithDamageLoadsNothing)
{
    TestPlatformFactory platform;
    TestDriverInstance instance;
    const RWWString path = platform.dataFilePath(&instance);
    const std::string host = platform.hostPath(path);

    // No file at all, then an empty one.
    EXPECT_FALSE(PrinterFixture::load(instance, path));
    {
        std::ofstream(host, std::ios::binary);
    }
    EXPECT_FALSE(PrinterFixture::load(instance, path));

    // A composite holding mappings but no printer.
    {
        GAttributeComposite root(0);
        root.append(new GResourceMappingList(191));
        std::unique_ptr<GOutputStreamHolder> out(platform.openOutputFile(path, 1));
        *out->stream() << static_cast<const RWCollectable*>(&root);
    }
    EXPECT_FALSE(PrinterFixture::load(instance, path));
    EXPECT_EQ(instance.printer(), nullptr);

    // Every cut of a real file either loads nothing or loads a printer.
    ASSERT_TRUE(PrinterFixture::write(PrinterFixture::trace(), path));
    const auto size = std::filesystem::file_size(host);
    std::vector<char> bytes(size);
    std::ifstream(host, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    drvtest::TestLanguageRegistration language;
    for (std::size_t cut = 0; cut < size; cut += 97) {
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(cut));
        TestDriverInstance fresh;
        if (PrinterFixture::load(fresh, path)) {
            EXPECT_NE(fresh.printer(), nullptr);
        }
    }
    std::filesystem::remove(host);
}

} // namespace
