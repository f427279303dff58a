// Every fixture printer profile, written as a driver data file and restored
// into a driver instance, answers what its description says.

#include "PrinterFixture.h"
#include "GAttributeComposite.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDocumentEnd.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDitherMatrix.h"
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
#include "GPrinterLanguage.h"
#include "GProviderRegistry.h"
#include "GResourceMappingList.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GSpoolerProvider.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "MAssociationList.h"
#include "RecordingPeripheral.h"
#include "TempDir.h"
#include "TestDriverInstance.h"
#include "TestLanguage.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// Callback for enumeratePaperSizes. The user pointer must be a vector of strings, because the cast
// is unchecked. Returning 1 lets the enumeration go on; the test needs the names of all mapped
// papers, not just the first.
int collectMedium(GMedia* medium, GResourceMapping*, std::int32_t, void* user, std::int32_t* hitOut)
{
    static_cast<std::vector<std::string>*>(user)->push_back(medium->name().str());
    *hitOut = 1;
    return 1;
}

// The same contract as collectMedium, for enumerateInputBins: the name is appended in the order of
// the calls, so the test can compare order as well as content.
int collectTray(GTray* tray, GResourceMapping*, std::int32_t, void* user, std::int32_t* hitOut)
{
    static_cast<std::vector<std::string>*>(user)->push_back(tray->name().str());
    *hitOut = 1;
    return 1;
}

struct Profile {
    const char* label;
    // A function rather than a finished description, so the profile is built inside the running
    // test and not while the suite is being registered.
    PrinterDescription (*make)();
    // The class id that the restored language must report through isA.
    RWClassID languageClass;
};

class PrinterProfiles : public ::testing::TestWithParam<Profile> {
protected:
    // Created before the test body runs and kept by the fixture, so the platform outlives the
    // driver instance that the body declares.
    void SetUp() override { platform_ = std::make_unique<TestPlatformFactory>(); }
    std::unique_ptr<TestPlatformFactory> platform_;
    // Registered for the whole suite although only the trace profile uses it: its language can be
    // restored from a file only while its class is known.
    drvtest::TestLanguageRegistration traceLanguage_;
};

TEST_P(PrinterProfiles, RestoreIntoADriverInstanceAsDescribed)
{
    const PrinterDescription d = GetParam().make();
    TestDriverInstance instance;
    // Install writes the description to a file and loads it back. The checks below follow pointers
    // into the loaded printer, so a failure ends the test here.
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
    // Identity, not equality: the printer and the instance must refer to one and the same language
    // object.
    EXPECT_EQ(printer->language(), language);
    ASSERT_NE(instance.configuration(), nullptr);

    // Settings and capabilities.
    EXPECT_EQ(instance.colorCapability(), d.colorCapability);
    for (const std::uint16_t dpi : d.resolutions)
        EXPECT_EQ(
            instance.isResolutionSupported(static_cast<std::int16_t>(dpi), static_cast<std::int16_t>(dpi)),
            1);
    // Counter-check for the loop above, which a function that accepts any resolution would also
    // pass.
    EXPECT_EQ(instance.isResolutionSupported(75, 75), 0);
    for (const auto& [key, value] : d.documentDefaults) {
        const auto* v =
            dynamic_cast<GValueAttribute*>(instance.modelPeripheral()->defaultState()->findByKey(key));
        // The cast gives null both for a missing key and for an attribute of another type, so this
        // one check covers both.
        ASSERT_NE(v, nullptr) << key;
        EXPECT_EQ(v->value(), value);
    }

    // Paper sizes at every resolution, in description order.
    std::vector<std::string> mapped;
    // Papers with system code 0 are left out of the expectation, because the enumeration reports
    // only papers the system has a code for.
    for (const auto& p : d.papers)
        if (p.systemCode != 0)
            mapped.push_back(p.name);
    for (const std::uint16_t dpi : d.resolutions) {
        // A fresh list for each resolution, since the callback appends; reusing it would pile the
        // names of one resolution on top of another's.
        std::vector<std::string> seen;
        std::int32_t count = 0;
        EXPECT_EQ(instance.enumeratePaperSizes(collectMedium, &seen, 0, dpi, 1, 0, count), 1);
        EXPECT_EQ(seen, mapped) << dpi;
    }
    for (const auto& p : d.papers) {
        std::int16_t code = 0;
        EXPECT_EQ(instance.driverPaperCode(p.systemCode, code), 1);
        // The system's code and the driver's own code for a paper are separate numbers, and the
        // description holds both.
        EXPECT_EQ(code, p.driverCode);
        EXPECT_EQ(instance.isPaperAvailable(0, d.resolutions.front(), 1, p.systemCode), 1) << p.name;
    }

    // Bins: the trays of the installed input devices.
    std::vector<std::string> trays;
    // Output devices and input devices that are not installed contribute no bins. The remaining
    // slots are expected device by device, in the order of the description.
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
    // The enumeration above got no callback, so it only counts. The count variable still came from
    // the bins and must have been overwritten, not added to.
    EXPECT_EQ(count, static_cast<std::int32_t>(d.mediaTypes.size() + d.userMediaTypes.size()));

    // Every paper at every resolution in each turn: portrait, landscape
    // either way round, upside down where the printer offers it; and the two
    // custom-size limits when the printer takes custom sizes.
    const std::size_t perResolution = d.papers.size() + (d.customMaxWidth > 0 ? 2 : 0);
    // The search value is spelled as a 16-bit integer to match the element type. Only a printer
    // that lists 180 degrees gets the fourth turn.
    const bool upsideDown = std::find(d.orientationAngles.begin(), d.orientationAngles.end(), std::int16_t{180}) !=
                            d.orientationAngles.end();
    // For example, 5 papers and custom sizes at 2 resolutions give (5 + 2) * 2 * 3 = 42 media, or
    // 56 with the upside-down turn.
    EXPECT_EQ(instance.mediaList()->entries(),
              static_cast<int>(perResolution * d.resolutions.size() * (upsideDown ? 4 : 3)));

    // Custom sizes within the printer's limits.
    for (const auto& c : d.customSizes)
        EXPECT_EQ(instance.isPaperAvailable(0, d.resolutions.front(), 1, c.systemCode), 1) << c.name;
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Fixture, PrinterProfiles,
                         ::testing::Values(Profile{"monoPclXl", &PrinterFixture::monochromePclXl, 767},
                                           Profile{"colourPcl5e", &PrinterFixture::colourPcl5e, 788},
                                           Profile{"postScript", &PrinterFixture::postScript, 768},
                                           Profile{"trace", &PrinterFixture::trace,
                                                   drvtest::TestLanguage::testClassId}),
                         [](const auto& info) { return std::string(info.param.label); });

// What each back-end reads of the restored configuration, in its own terms:
// the page-size table (PCL XL media names the printer knows, PCL 5e page-size
// commands as templates, the PostScript back-end reads none), the resident
// fonts the language looks up, and the PCL 5e printer's dither matrices.
struct SizeEntryCase {
    const char* profile;
    // The value under which the table is searched.
    std::int16_t code;
    const char* text; ///< null: no entry, the paper goes out as a custom size
};

TEST(PrinterFixtureLanguages, TablesHoldWhatTheBackEndsSend)
{
    TestPlatformFactory platform;
    // Takes a std::string so that the comparisons look at the text and not at pointers. A name
    // other than "xl" or "5e" selects the PostScript profile.
    const auto profile = [](const std::string& name) {
        return name == "xl" ? PrinterFixture::monochromePclXl()
               : name == "5e" ? PrinterFixture::colourPcl5e()
                              : PrinterFixture::postScript();
    };
    for (const SizeEntryCase& c :
         {SizeEntryCase{"xl", 1, "LETTER"}, SizeEntryCase{"xl", 6, "LEGAL"}, SizeEntryCase{"xl", 23, "A4"},
          SizeEntryCase{"xl", 16384, nullptr}, SizeEntryCase{"5e", 1, "#1B&l2A"}, SizeEntryCase{"5e", 6, "#1B&l3A"},
          SizeEntryCase{"5e", 23, "#1B&l26A"}, SizeEntryCase{"5e", 16384, nullptr},
          SizeEntryCase{"ps", 23, "A4"}}) {
        SCOPED_TRACE(testing::Message() << c.profile << " " << c.code);
        // A new instance for each row, so that no table loaded for an earlier profile can answer.
        TestDriverInstance instance;
        ASSERT_TRUE(PrinterFixture::install(profile(c.profile), instance));
        const auto* table = dynamic_cast<const MAssociationList*>(
            instance.configuration()->findByKey(SettingKey::pageSizeTable));
        ASSERT_NE(table, nullptr);
        // The table finds an entry by comparing values, so a temporary attribute carrying the code
        // is enough as a search key.
        const GValueAttribute probe(c.code, 0);
        const GObject* entry = table->findValue(&probe);
        if (!c.text) {
            EXPECT_EQ(entry, nullptr);
            // A row without text is done here; the checks below need an entry to look into.
            continue;
        }
        ASSERT_NE(entry, nullptr);
        // The kind of entry depends on the back-end: PCL 5e keeps a command together with its
        // code, the others keep a plain name.
        if (std::string(c.profile) == "5e") {
            const auto* command = dynamic_cast<const GSelectionString*>(entry);
            ASSERT_NE(command, nullptr);
            // The text is a template in which "#1B" stands as three ordinary characters; the entry
            // does not hold the escape byte itself.
            EXPECT_EQ(command->text(), RWCString(c.text));
            EXPECT_LT(command->code(), 0x4000); // a standard size: no custom-size offsets
        } else {
            const auto* name = dynamic_cast<const GStringAttribute*>(entry);
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->value(), RWCString(c.text));
        }
    }

    // Resident fonts where the language looks for them, regular and bold.
    for (const char* name : {"xl", "5e", "ps"}) {
        SCOPED_TRACE(name);
        TestDriverInstance instance;
        ASSERT_TRUE(PrinterFixture::install(profile(name), instance));
        auto* language = dynamic_cast<GPrinterLanguage*>(instance.printerLanguage());
        ASSERT_NE(language, nullptr);
        GObject* lists = language->deviceFontList();
        ASSERT_NE(lists, nullptr);
        // The language holds a collection of lists, and the device fonts are the one under key
        // 424.
        const auto* list = dynamic_cast<const GDeviceFontList*>(lists->findByKey(424));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->entries(), 12);
        // Filled in by descriptionAt, which answers 1 when the index exists.
        GDeviceFontDescription first;
        ASSERT_EQ(list->descriptionAt(0, first), 1);
        EXPECT_EQ(first.weight(), 400);
        EXPECT_EQ(first.defaultSymbolSet(), 4);
        // Copied into a string within the same expression, so the comparison does not depend on
        // how long the view stays valid.
        const std::string selection(first.selectionString().view());
        // The same font is selected differently by each language: a name padded with blanks to 16
        // characters for PCL XL, an escape template with a #PITCH marker for PCL 5e, and the bare
        // name for PostScript.
        EXPECT_EQ(selection, std::string(name) == "xl"   ? "Courier         "
                             : std::string(name) == "5e" ? "#1B(s0p#PITCHh0s0b4099T"
                                                         : "Courier");
    }

    // One ordered dither per resolution: each grey prints its share of dots.
    TestDriverInstance instance;
    ASSERT_TRUE(PrinterFixture::install(PrinterFixture::colourPcl5e(), instance));
    for (const std::uint16_t dpi : {300, 600}) {
        // The matrix is searched for among those under key 330 of the restored configuration, with
        // the resolution given for both directions.
        const GDitherMatrix* matrix =
            findDitherMatrix(dpi, dpi, 0, 0, 0, instance.configuration()->findByKey(330));
        ASSERT_NE(matrix, nullptr) << dpi;
        ASSERT_EQ(matrix->width(), 16);
        ASSERT_EQ(matrix->height(), 16);
        // Both ends of the range, their neighbours and three values between them: an error of one
        // in the comparison shows most clearly at the ends.
        for (const int grey : {0, 1, 64, 128, 192, 254, 255}) {
            int printed = 0;
            // A cell prints when the grey is below its threshold, so 0 prints most and 255 cannot
            // print at all with 8-bit thresholds. Row comes before column in valueAt.
            for (std::uint8_t y = 0; y < 16; ++y)
                for (std::uint8_t x = 0; x < 16; ++x)
                    printed += grey < matrix->valueAt(y, x) ? 1 : 0;
            // The 256 cells are shared out in proportion to darkness, with integer division: grey
            // 0 expects 256 dots, 128 expects 127 * 256 / 255 = 127, and 255 expects none. Two
            // dots of tolerance leave room for rounding in the matrix.
            EXPECT_NEAR(printed, (255 - grey) * 256 / 255, 2) << "grey " << grey;
        }
    }
}

// The restored trace printer plays a job: the PJL header naming its
// language, the recording language's bytes, the trailer.
TEST(PrinterFixtureJob, TracePrinterPlaysAJobIntoAFile)
{
    TestPlatformFactory platform;
    drvtest::TestLanguageRegistration language;
    GSpoolerProvider provider;
    // The registry is handed the address of a local object, so the provider has to be unregistered
    // before this function returns.
    ASSERT_EQ(GProviderRegistry::instance().registerProvider(&provider, "fixture-test"), 0);
    const std::string directory = drvtest::makeTempDir("fixture");
    {
        // The inner block ends the instance and closes the file stream before the provider is
        // unregistered and the directory removed. Some systems cannot delete a file that is still
        // open.
        TestDriverInstance instance;
        ASSERT_TRUE(PrinterFixture::install(PrinterFixture::trace(), instance));
        const std::string path = directory + "/job.prn";
        auto* state = new GState(246);
        // The order matters: the document start opens the job and names the output file, the page
        // commands lie between, and the document end finishes it.
        for (GCommand* command : std::vector<GCommand*>{
                 new GDocumentStart(u"Trace", TestPlatformFactory::systemPath(path), nullptr, state, 0),
                 new GPageStart(), new GPageEnd(), new GDocumentEnd()}) {
            GCommandRef in(command);
            GCommandRef out(instance.printer()->process(in.get()));
            // A failure comes back as an error command rather than as an exception. Any other
            // result, including none, passes.
            EXPECT_EQ(dynamic_cast<GErrorCommand*>(out.get()), nullptr);
        }
        // Read as binary so that the carriage returns and line feeds are compared as they were
        // written.
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        // Searched for rather than compared whole, since other PJL lines may come before and the
        // trailer follows. The PJL line ends in CR LF, the recording language's own lines in LF
        // alone.
        EXPECT_NE(text.find("@PJL ENTER LANGUAGE=TRACE\r\nSTART\nPAGE\n\fEND\n"), std::string::npos) << text;
    }
    GProviderRegistry::instance().unregisterProvider("fixture-test");
    std::filesystem::remove_all(directory);
}

TEST(PrinterFixtureChain, ChosenFiltersComeBeforeTheLanguageInTheModelPeripheral)
{
    TestPlatformFactory platform;
    drvtest::TestLanguageRegistration language;
    // The filters travel through the data file, so the factory must know their class before
    // install reads them back.
    drvtest::RecordingPeripheral::registerWithFactory();
    PrinterDescription d = PrinterFixture::trace();
    d.filters = {std::make_shared<drvtest::RecordingPeripheral>(5u),
                 std::make_shared<drvtest::RecordingPeripheral>(6u)};
    TestDriverInstance instance;
    ASSERT_TRUE(PrinterFixture::install(d, instance));
    auto* model = dynamic_cast<GPeripheralComposite*>(instance.modelPeripheral());
    ASSERT_NE(model, nullptr);
    std::vector<std::uint32_t> keys;
    // The loop stops at the first index that has no child, so it needs no separate count.
    for (std::uint32_t i = 0; GPeripheral* child = model->childAt(i); ++i)
        keys.push_back(child->key());
    // Filters keep the order in which the description lists them, and the language, with key 101,
    // comes last.
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{5, 6, 101}));
    EXPECT_EQ(model->childAt(0)->isA(), drvtest::RecordingPeripheral::testClassId);
    EXPECT_EQ(model->childAt(2), instance.printerLanguage());
    // The factory is shared by the tests of this program, so the extra class is taken out again.
    drvtest::RecordingPeripheral::unregisterFromFactory();
}

TEST(PrinterFixtureFiles, AFileWithoutAPrinterOrWithDamageLoadsNothing)
{
    TestPlatformFactory platform;
    TestDriverInstance instance;
    const RWWString path = platform.dataFilePath(&instance);
    // The driver's form of the path goes to the fixture and platform calls, the host form to the
    // standard file functions; both name the same file.
    const std::string host = platform.hostPath(path);

    // No file at all, then an empty one.
    EXPECT_FALSE(PrinterFixture::load(instance, path));
    {
        // The temporary stream creates the file and closes it at once, leaving it with a length of
        // 0.
        std::ofstream(host, std::ios::binary);
    }
    EXPECT_FALSE(PrinterFixture::load(instance, path));

    // A composite holding mappings but no printer.
    {
        GAttributeComposite root(0);
        root.append(new GResourceMappingList(191));
        // The holder lives only in this block, so the file is finished and closed before load
        // opens it.
        std::unique_ptr<GOutputStreamHolder> out(platform.openOutputFile(path, 1));
        *out->stream() << static_cast<const RWCollectable*>(&root);
    }
    EXPECT_FALSE(PrinterFixture::load(instance, path));
    // A refused file must not leave a half-built printer behind in the instance.
    EXPECT_EQ(instance.printer(), nullptr);

    // Every cut of a real file either loads nothing or loads a printer.
    ASSERT_TRUE(PrinterFixture::write(PrinterFixture::trace(), path));
    const auto size = std::filesystem::file_size(host);
    std::vector<char> bytes(size);
    std::ifstream(host, std::ios::binary).read(bytes.data(), static_cast<std::streamsize>(size));
    drvtest::TestLanguageRegistration language;
    // Starts with an empty file and stays below the full size. The step of 97 is odd, so the cuts
    // fall at changing offsets within 2-, 4- and 8-byte fields.
    for (std::size_t cut = 0; cut < size; cut += 97) {
        // Truncation leaves exactly cut bytes in the file, and the temporary stream is closed
        // before load runs.
        std::ofstream(host, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(cut));
        TestDriverInstance fresh;
        // Either outcome is allowed, because a cut may fall behind the part that holds the
        // printer. What must not happen is a success without a printer.
        if (PrinterFixture::load(fresh, path)) {
            EXPECT_NE(fresh.printer(), nullptr);
        }
    }
    std::filesystem::remove(host);
}

} // namespace
