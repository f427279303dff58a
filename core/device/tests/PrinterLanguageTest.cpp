// Installing back-ends into a printer, how the printer routes commands to
// its children, and what the printer-language base keeps for its
// back-ends: the memory budget, the raster-operation table, the device-font
// list and the stored form.

#include "CaptureChannel.h"
#include "GCommandRef.h"
#include "GConfiguration.h"
#include "GDeviceFontListComposite.h"
#include "GDocumentEnd.h"
#include "GDocumentStart.h"
#include "GPJL.h"
#include "GPageEnd.h"
#include "GPageStart.h"
#include "GPcl5e.h"
#include "GPostScript.h"
#include "GPrinter.h"
#include "GRangeAttribute.h"
#include "GSettingKeys.h"
#include "GZephrin.h"
#include "PrinterTestSupport.h"
#include "RecordingPeripheral.h"
#include "StoredForms.h"
#include "TestPlatformFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using drvtest::RecordingPeripheral;
using printertest::TestLanguage;

namespace {

std::vector<GPeripheral*> childrenWithKey(const GPrinter& printer, std::uint32_t key)
{
    std::vector<GPeripheral*> found;
    for (std::uint32_t i = 0; GPeripheral* child = printer.childAt(i); ++i)
        if (child->key() == key)
            found.push_back(child);
    return found;
}

std::string languageName(GPeripheral& peripheral)
{
    auto* name = dynamic_cast<GStringAttribute*>(peripheral.state()->findByKey(373));
    return name ? std::string(name->value().data()) : std::string("<none>");
}

} // namespace

// A back-end handed to the printer as an attribute is installed as a copy
// in place of the one it had; the given object stays the caller's.
TEST(PrinterInstall, BackEndReplacesTheLanguageChildByACopy)
{
    drvtest::TestPlatformFactory platform;
    GPrinter printer;
    printer.append(new GPJL(SettingKey::pjl));

    GZephrin xl("PCLXL", nullptr, nullptr, 0, 64, 6, 2);
    GPcl5e pcl("PCL", nullptr, nullptr, 0, 64, 6, 2);
    GPostScript ps("POSTSCRIPT", nullptr, nullptr, 0, 64, 6, 2);
    struct Step {
        GPrinterLanguage* given;
        RWClassID installed;
        const char* name;
    };
    for (const Step& step : {Step{&xl, GClassId::GZephrin, "PCLXL"}, Step{&pcl, GClassId::GPcl5e, "PCL"},
                             Step{&ps, GClassId::GPostScript, "POSTSCRIPT"}}) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.given->accept(&printer), 0);
        std::vector<GPeripheral*> languages = childrenWithKey(printer, SettingKey::printerLanguage);
        ASSERT_EQ(languages.size(), 1u);
        EXPECT_EQ(languages[0], printer.language());
        EXPECT_NE(languages[0], step.given);
        EXPECT_EQ(languages[0]->isA(), step.installed);
        EXPECT_TRUE(languages[0]->isKindOf(GClassId::GPrinterLanguage));
        EXPECT_EQ(printer.entries(), 2);
        EXPECT_EQ(languageName(*printer.pjl()), step.name);
    }

    // A PJL stage is installed the same way under its own key.
    GPJL pjl;
    EXPECT_EQ(printer.visitPJL(&pjl), 0);
    ASSERT_EQ(childrenWithKey(printer, SettingKey::pjl).size(), 1u);
    EXPECT_NE(printer.pjl(), &pjl);
    EXPECT_EQ(printer.entries(), 2);
}

// Each back-end's accept calls the visit reserved for its class.
TEST(PrinterInstall, BackEndsVisitTheirOwnOperation)
{
    GZephrin xl;
    GPcl5e pcl;
    GPostScript ps;
    const std::vector<std::pair<GPrinterLanguage*, std::string>> cases = {
        {&xl, "visitZephrin"}, {&pcl, "visitPcl5e"}, {&ps, "visitPostScript"}};
    for (const auto& [language, visit] : cases) {
        RecordingPeripheral recorder;
        language->accept(&recorder);
        EXPECT_EQ(recorder.operations(), std::vector<std::string>{visit});
    }
}

// The PJL stage sees document starts and ends and page ends only; page
// starts go to the language alone.
TEST(PrinterRouting, PageStartReachesOnlyTheLanguage)
{
    drvtest::TestPlatformFactory platform;
    GPrinter printer;
    auto* pjl = new RecordingPeripheral(SettingKey::pjl);
    auto* language = new RecordingPeripheral(SettingKey::printerLanguage);
    printer.append(pjl);
    printer.append(language);
    drvtest::CaptureChannel channel;
    ASSERT_EQ(channel.startJob(u"", 0), 0);
    auto* start = new GDocumentStart(u"doc", u"", nullptr, 0);
    start->setOutputChannel(&channel);
    GCommandRef held(start);
    for (GCommand* command :
         std::vector<GCommand*>{start, new GPageStart(), new GPageEnd(), new GDocumentEnd()}) {
        GCommandRef in(command);
        GCommandRef out(printer.process(in.get()));
    }
    (void)start->takeOutputChannel();
    EXPECT_EQ(pjl->operations(),
              (std::vector<std::string>{"visitDocumentStart", "visitPageEnd", "visitDocumentEnd"}));
    EXPECT_EQ(language->operations(), (std::vector<std::string>{"visitDocumentStart", "visitPageStart",
                                                                "visitPageEnd", "visitDocumentEnd"}));
}

// Document start sets the printer-memory budget from configuration member
// 202 in units of 10485 bytes; nothing is used afterwards.
TEST(PrinterLanguageBase, MemoryBudgetFromConfiguration)
{
    struct Case {
        const char* name;
        std::optional<std::int16_t> units;
        std::uint32_t total;
    };
    const Case cases[] = {
        {"800 units", 800, 800u * 10485u},
        {"a negative figure counts as 0", -5, 0},
        {"without the member the total stays", std::nullopt, 1048576},
    };
    drvtest::TestPlatformFactory platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLanguage language("L", SettingKey::printerLanguage);
        auto* configuration = new GConfiguration(198);
        if (c.units)
            configuration->append(new GRangeAttribute(-100, 1000, 1, *c.units, 202));
        language.setConfiguration(configuration);
        language.reservePrinterMemory(1000);

        drvtest::CaptureChannel channel;
        ASSERT_EQ(channel.startJob(u"", 0), 0);
        auto* start = new GDocumentStart(u"doc", u"", nullptr, 0);
        start->setOutputChannel(&channel);
        GCommandRef held(start);
        EXPECT_EQ(language.GPrinterLanguage::visitDocumentStart(start), 0);
        (void)start->takeOutputChannel();
        EXPECT_EQ(language.memoryBudget().total(), c.total);
        EXPECT_EQ(language.memoryBudget().used(), 0u);
        EXPECT_EQ(language.isDocumentStarted(), 1);
    }
}

TEST(PrinterLanguageBase, RasterOperationTables)
{
    TestLanguage base;
    GZephrin xl;
    struct Case {
        std::int16_t mix;
        std::int16_t base;
        std::int16_t xl;
    };
    const Case cases[] = {
        {1, 0, 204},                    // first entry
        {13, 240, 252}, {15, 252, 252}, // 252, not 250
        {16, 255, 51},                  // last entry
        {17, 0, 204},                   // the index wraps
        {0, 255, 51},                   // (0 - 1) AND 15 is the last entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        EXPECT_EQ(base.ropFromMixMode(c.mix), c.base);
        EXPECT_EQ(xl.ropFromMixMode(c.mix), c.xl);
    }
}

// Without configuration member 414 the language makes a list of its own
// and keeps it (the leak check sees that it is freed); with one, that one.
TEST(PrinterLanguageBase, DeviceFontList)
{
    TestLanguage language("L", SettingKey::printerLanguage);
    GObject* own = language.deviceFontList();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->isA(), GClassId::GDeviceFontListComposite);
    EXPECT_EQ(language.deviceFontList(), own);

    auto* configuration = new GConfiguration(198);
    auto* configured = new GDeviceFontListComposite();
    configuration->append(configured);
    language.setConfiguration(configuration);
    EXPECT_EQ(language.deviceFontList(), configured);
    EXPECT_EQ(language.currentDeviceFontList(), configured);
}

// The printer's mode word and the back-ends' fields survive a store; the
// restored printer binds its children again.
TEST(PrinterStoredForm, RoundTripBindsChildren)
{
    drvtest::TestPlatformFactory platform;
    GPrinter printer;
    printer.setModeWord(1);
    printer.append(new GPJL(SettingKey::pjl));
    printer.append(new GPcl5e("PCL", nullptr, nullptr, SettingKey::printerLanguage, 64, 6, 2));
    for (const drvtest::StreamFormat& format : drvtest::allStreamFormats) {
        SCOPED_TRACE(format.name);
        const std::string bytes = drvtest::storeRecord(&printer, format.format);
        if (format.format == RWStreamFormat::binary) {
            EXPECT_EQ(bytes.size(), printer.recursiveStoreSize());
        }
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, format.format, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GPrinter*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->modeIsOne(), 1);
        ASSERT_NE(restored->pjl(), nullptr);
        ASSERT_NE(restored->language(), nullptr);
        EXPECT_EQ(restored->pjl()->isA(), GClassId::GPJL);
        EXPECT_EQ(restored->language()->isA(), GClassId::GPcl5e);
        EXPECT_EQ(restored->language()->name(), printer.language()->name());
        EXPECT_EQ(restored->state(), restored->pjl()->state());
        EXPECT_EQ(drvtest::storeRecord(restored, format.format), bytes);
    }
}

// Each back-end's own part closes its record with the version word and its
// fields in their stored order and widths; the record restores to an equal
// back-end of the same class and stores again to the same bytes.
TEST(PrinterStoredForm, BackEndPartsRoundTrip)
{
    GZephrin xl;
    GPcl5e pcl;
    GPostScript ps;
    struct Case {
        const char* name;
        GPrinterLanguage* language;
        RWClassID id;
        std::string tail; // version word, then the fields with their initial values
    };
    const Case cases[] = {
        {"PCL XL", &xl, GClassId::GZephrin,
         std::string("\x01\0\0\0"
                     "\x01\0"
                     "\0\0"
                     "\x01\0\0\0"
                     "\0\0"
                     "\0\0"
                     "\0\0\0\0",
                     20)},
        {"PCL 5e", &pcl, GClassId::GPcl5e,
         std::string("\x01\0\0\0"
                     "\x01\0"
                     "\0\0"
                     "\x01\0\0\0"
                     "\x58\x02"
                     "\x58\x02"
                     "\x02\0\0\0"
                     "\x02\0\0\0",
                     24)},
        {"PostScript", &ps, GClassId::GPostScript,
         std::string("\x01\0\0\0"
                     "\x01\0"
                     "\0\0"
                     "\x01\0\0\0"
                     "\0\0"
                     "\0\0"
                     "\0\0\0\0",
                     20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = drvtest::storeRecord(c.language);
        EXPECT_EQ(bytes.size(), c.language->recursiveStoreSize());
        ASSERT_GE(bytes.size(), c.tail.size());
        EXPECT_EQ(bytes.substr(bytes.size() - c.tail.size()), c.tail);
        bool ok = false;
        std::unique_ptr<RWCollectable> back(drvtest::restoreRecord(bytes, RWStreamFormat::binary, &ok));
        ASSERT_TRUE(ok);
        auto* restored = dynamic_cast<GPrinterLanguage*>(back.get());
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->isA(), c.id);
        EXPECT_EQ(restored->equalTo(c.language), 1);
        EXPECT_EQ(drvtest::storeRecord(restored), bytes);
    }
}
