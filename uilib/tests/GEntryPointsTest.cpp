// The UI_* entry points: counting and building the pages into the host's
// array, the rule set, what UI_DESTROY deletes, and the copy of the
// installed options the printer reported.

#include "GAccessRule.h"
#include "GAttributeComposite.h"
#include "GClassIds.h"
#include "GDialogPage.h"
#include "GObjectIterator.h"
#include "GExclusiveOptionRule.h"
#include "GInstalledOptionsRule.h"
#include "GJobHoldRule.h"
#include "GOutputPaperRule.h"
#include "GOutputSizeRule.h"
#include "GPageCatalogue.h"
#include "GPagesPerSheetRule.h"
#include "GRangeAttribute.h"
#include "GResolutionRule.h"
#include "GResourceModule.h"
#include "GRuleCatalogue.h"
#include "GScalingRule.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"
#include "PageTestSupport.h"
#include "UiEntryPoints.h"
#include "UiTestHost.h"

#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using uitest::PageArray;

using drvtest::PrinterDescription;
using drvtest::PrinterFixture;

constexpr const char* kResources = "uilibtestres.dll";

// Takes the description by value, so the caller's fixture object stays unchanged and the edited
// copy is handed back.
PrinterDescription withResources(PrinterDescription d, const char* library = kResources)
{
    d.resourceLibrary = library;
    return d;
}

// The template field holds an integer resource id packed into the pointer, not the address of a
// string, so it is converted through an integer and cut to 16 bits. Reading it as text would
// follow an invalid address.
std::uint16_t templateOf(const PROPSHEETPAGEW& page)
{
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(page.pszTemplate));
}

// The use count of the resource module is static and so carries over from one test to the next. It
// is checked on both sides of each test, so a missing UI_DESTROY shows up in the test that caused
// it. A failed assertion in SetUp also keeps the test body from running.
class EntryPointsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        uilibTestResourcesLinked();
        ASSERT_EQ(GResourceModule::useCount(), 0) << "every test ends its uses";
    }
    void TearDown() override
    {
        EXPECT_EQ(GResourceModule::useCount(), 0);
        winshim::ui::reset();
    }
};

TEST_F(EntryPointsTest, InterfaceVersionAndSettingsToConfig)
{
    EXPECT_EQ(UI_INTERFACEVERSION(), 2u);
    drvtest::UiTestHost host(withResources(PrinterFixture::monochromePclXl()));
    EXPECT_EQ(UI_SETTINGSTOCONFIG(&host.context()), 0);
    // These three calls take no context at all and still have to answer 0.
    EXPECT_EQ(UI_INITIALIZE(nullptr, 0), 0);
    EXPECT_EQ(UI_DESTROY(nullptr), 0);
    EXPECT_EQ(UI_CONFIGTOSETTINGS(nullptr), 0);
}

TEST_F(EntryPointsTest, CountAndFillTable)
{
    // Bits 0 and 1 of kinds each select the document pages and bit 2 the device pages. The
    // templates stand in the order the pages take in the host's array, and helpIds runs parallel
    // to them, so entry i of both describes the same page.
    struct Case {
        const char* name;
        PrinterDescription printer;
        std::uint32_t kinds;
        std::vector<std::uint16_t> templates;
        std::vector<std::uint16_t> helpIds;
    };
    // Kinds 1, 2 and 3 all give one set of document pages, not one set per bit. A PostScript
    // printer adds page 6500 just before 1000, but only among the document pages: with kinds 4 it
    // still has two pages. With kinds 7 the six document pages come first and the two device pages
    // follow, eight in all.
    const std::vector<Case> cases = {
        {"document pages", PrinterFixture::monochromePclXl(), 3, {3000, 6000, 2000, 4000, 1000},
         {300, 500, 200, 400, 100}},
        {"document pages, bit 0 alone", PrinterFixture::colourPcl5e(), 1, {3000, 6000, 2000, 4000, 1000},
         {300, 500, 200, 400, 100}},
        {"document pages with PostScript", PrinterFixture::postScript(), 2, {3000, 6000, 2000, 4000, 6500, 1000},
         {300, 500, 200, 400, 800, 100}},
        {"device pages", PrinterFixture::monochromePclXl(), 4, {12000, 7000}, {700, 600}},
        {"both with PostScript", PrinterFixture::postScript(), 7,
         {3000, 6000, 2000, 4000, 6500, 1000, 12000, 7000}, {300, 500, 200, 400, 800, 100, 700, 600}},
        {"device pages of a PostScript printer", PrinterFixture::postScript(), 4, {12000, 7000}, {700, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host(withResources(c.printer));
        UI_CONTEXT& context = host.context();
        context.pageKinds = c.kinds;
        const auto count = static_cast<std::int16_t>(c.templates.size());
        // The first call is made before the context has a page array, so it has to return the
        // number of pages and leave no session or module use behind. No UI_DESTROY is needed after
        // it.
        EXPECT_EQ(UI_INITIALIZE(&context, 0), count) << "counting";
        EXPECT_EQ(context.session, nullptr) << "counting builds nothing";
        EXPECT_EQ(GResourceModule::useCount(), 0) << "counting loads nothing";

        // The array is sized from the expected count, and the same call is then repeated to fill
        // it. Both calls must agree on the count, since a host allocates from the first and reads
        // back after the second.
        PageArray array(context, count);
        ASSERT_EQ(UI_INITIALIZE(&context, 0), count);
        // Fatal, because the rule checks further down dereference the session.
        ASSERT_NE(context.session, nullptr);
        EXPECT_EQ(GResourceModule::useCount(), 1);
        EXPECT_NE(GResourceModule::ownModule(), nullptr) << "the library's own module, kept at attach";
        for (std::size_t i = 0; i < c.templates.size(); ++i) {
            SCOPED_TRACE(i);
            const PROPSHEETPAGEW& page = array.pages[i];
            EXPECT_EQ(templateOf(page), c.templates[i]);
            EXPECT_EQ(page.dwSize, sizeof(PROPSHEETPAGEW)) << "the host's field";
            // The host sets the size and lParam before the call, and lParam leads to the record of
            // the same index. Filling the page must leave both as they were.
            EXPECT_EQ(page.lParam, reinterpret_cast<LPARAM>(&array.records[i])) << "the host's field";
            EXPECT_EQ(page.dwFlags, PSP_HASHELP);
            EXPECT_EQ(page.hInstance, GResourceModule::instance());
            EXPECT_EQ(page.pfnDlgProc, &GPropertyPage::dialogProcedure);
            EXPECT_EQ(page.pfnCallback, nullptr);
            ASSERT_NE(array.records[i].pageObject, nullptr);
            EXPECT_EQ(array.records[i].pageObject->templateId(), c.templates[i]);
            EXPECT_EQ(array.records[i].pageObject->helpBaseId(), c.helpIds[i]);
            // The pages share the one session of their context, so a page from another context
            // would show up here.
            EXPECT_EQ(&array.records[i].pageObject->session(), context.session);
        }

        // The rule set in evaluation order, the pages-per-sheet rule first
        // when the document pages are built.
        GSettingsSession& session = *context.session;
        // Position in the session's rule list. It moves on only when a rule is expected there, so
        // it can fall behind the position in the catalogue.
        std::size_t next = 0;
        if ((c.kinds & 3u) != 0) {
            EXPECT_NE(dynamic_cast<GPagesPerSheetRule*>(session.rule(next++)), nullptr);
        }
        for (const GRuleCatalogue::Entry& entry : GRuleCatalogue::ruleSet()) {
            // An entry without a create function adds no rule to the session, so it is skipped
            // without moving the index.
            if (entry.create == nullptr)
                continue;
            SCOPED_TRACE(entry.name);
            // A second rule of the same entry is created just to compare types. The test owns it
            // and frees it at the end of the pass; the rule count checked after the loop shows
            // that creating it does not register it with the session.
            const std::unique_ptr<GConstraintRule> probe(entry.create(session));
            // Named first, so typeid evaluates no call.
            const GConstraintRule* made = session.rule(next);
            ASSERT_NE(made, nullptr);
            const GConstraintRule& expected = *probe;
            // For a polymorphic object typeid gives the dynamic type, so this compares the
            // concrete rule classes. The null check has to come first, because typeid on a
            // dereferenced null pointer throws.
            EXPECT_EQ(typeid(*made), typeid(expected));
            ++next;
        }
        // Equality also rules out extra rules after the last expected one.
        EXPECT_EQ(session.ruleCount(), next);

        EXPECT_EQ(UI_DESTROY(&context), 0);
        EXPECT_EQ(context.session, nullptr);
        for (const UI_PAGEDATA& record : array.records)
            EXPECT_EQ(record.pageObject, nullptr);
        // The array ends with this pass before the host does, so the context must not keep
        // pointing at it.
        context.pages = nullptr;
    }
}

// Entries without a create function are listed here too, unlike in the walk of the session's
// rules. GPagesPerSheetRule is absent because it is no part of the catalogue, although it comes
// first in a session with document pages.
TEST_F(EntryPointsTest, RuleSetOrderNamesEveryRule)
{
    std::vector<std::string> names;
    for (const GRuleCatalogue::Entry& entry : GRuleCatalogue::ruleSet())
        names.emplace_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"GOutputSizeRule", "GOutputBinMediaRule", "GPaperSourceRule",
                                                "GDuplexRule", "GBookletRule", "GFinishingRule", "GResolutionRule",
                                                "GJobHoldRule", "GAccessRule", "GScalingRule", "GOutputPaperRule",
                                                "GInstalledOptionsRule", "GExclusiveOptionRule", "GBinderRule",
                                                "GFormToTrayMediaRule"}));
}

TEST_F(EntryPointsTest, NoPageKindsAnswersZeroAndRegistersNoRules)
{
    drvtest::UiTestHost host(withResources(PrinterFixture::postScript()));
    UI_CONTEXT& context = host.context();
    context.pageKinds = 0;
    EXPECT_EQ(UI_INITIALIZE(&context, 0), 0);
    EXPECT_EQ(context.session, nullptr);
    PageArray array(context, 1);
    EXPECT_EQ(UI_INITIALIZE(&context, 0), 0);
    // With an array present, a return of 0 does not mean that nothing was started: a session
    // without rules exists and UI_DESTROY still has to end it. The refused calls in the next test
    // also return 0 but leave no session.
    ASSERT_NE(context.session, nullptr);
    EXPECT_EQ(context.session->ruleCount(), 0u);
    EXPECT_EQ(array.records[0].pageObject, nullptr);
    EXPECT_EQ(array.pages[0].pfnDlgProc, nullptr);
    EXPECT_EQ(UI_DESTROY(&context), 0);
    EXPECT_EQ(context.session, nullptr);
    EXPECT_EQ(GResourceModule::useCount(), 0);
    context.pages = nullptr;
}

TEST_F(EntryPointsTest, FirstPageMustLeaveRoomForEveryPage)
{
    drvtest::UiTestHost host(withResources(PrinterFixture::monochromePclXl()));
    UI_CONTEXT& context = host.context();
    context.pageKinds = 4;
    {
        PageArray array(context, 7);
        // Two device pages starting at index 5 need entries 5 and 6, which fits seven entries
        // exactly.
        ASSERT_EQ(UI_INITIALIZE(&context, 5), 2);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(array.pages[static_cast<std::size_t>(i)].hInstance, nullptr) << i;
            EXPECT_EQ(array.pages[static_cast<std::size_t>(i)].pfnDlgProc, nullptr) << i;
            EXPECT_EQ(array.records[static_cast<std::size_t>(i)].pageObject, nullptr) << i;
        }
        EXPECT_EQ(templateOf(array.pages[5]), 12000);
        EXPECT_EQ(templateOf(array.pages[6]), 7000);
        UI_DESTROY(&context);
        // The start index is not passed to UI_DESTROY, yet the records at the offset have to be
        // cleared, not those at the front of the array.
        EXPECT_EQ(array.records[5].pageObject, nullptr);
        EXPECT_EQ(array.records[6].pageObject, nullptr);
    }
    struct Refused {
        const char* name;
        int entries;
        std::int16_t firstPage;
    };
    // A start index is accepted only if it is not negative and index plus page count stays within
    // the array. One entry short means 6 + 2 = 8 against 7 entries. The largest index guards the
    // addition: in 16 bits 32767 + 2 would wrap to -32767 and seem to fit.
    const Refused refused[] = {
        {"the host's single-page request", 1, 30874},
        {"one entry short", 7, 6},
        {"a negative index", 7, -1},
        {"the most negative index", 7, INT16_MIN},
        {"the largest index", 7, INT16_MAX},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        PageArray array(context, r.entries);
        EXPECT_EQ(UI_INITIALIZE(&context, r.firstPage), 0);
        EXPECT_EQ(context.session, nullptr);
        EXPECT_EQ(GResourceModule::useCount(), 0);
        for (const PROPSHEETPAGEW& page : array.pages)
            EXPECT_EQ(page.pfnDlgProc, nullptr);
        // A refused call left no session, and destroying after it must still be harmless.
        EXPECT_EQ(UI_DESTROY(&context), 0);
    }
    context.pages = nullptr;
}

TEST_F(EntryPointsTest, MissingResourceLibraryAnswersZeroWithNoSession)
{
    for (const char* library : {"", "nosuchres.dll"}) {
        SCOPED_TRACE(library);
        drvtest::UiTestHost host(withResources(PrinterFixture::monochromePclXl(), library));
        UI_CONTEXT& context = host.context();
        PageArray array(context, 5);
        EXPECT_EQ(UI_INITIALIZE(&context, 0), 0);
        EXPECT_EQ(context.session, nullptr);
        EXPECT_EQ(array.records[0].pageObject, nullptr);
        // The use is given back inside the failing call itself, before UI_DESTROY runs. The second
        // check, after UI_DESTROY, shows that it is not given back twice.
        EXPECT_EQ(GResourceModule::useCount(), 0) << "the failed use is ended";
        EXPECT_EQ(UI_DESTROY(&context), 0);
        EXPECT_EQ(GResourceModule::useCount(), 0);
        context.pages = nullptr;
    }
    // A later sheet still loads: the count did not stay raised.
    drvtest::UiTestHost host(withResources(PrinterFixture::monochromePclXl()));
    PageArray array(host.context(), 5);
    EXPECT_EQ(UI_INITIALIZE(&host.context(), 0), 5);
    UI_DESTROY(&host.context());
    host.context().pages = nullptr;
}

TEST_F(EntryPointsTest, DestroyEndsOnlyWhatItsInitialiseStarted)
{
    // Two sheets of one printer: a second context with settings of its own.
    drvtest::UiTestHost host(withResources(PrinterFixture::monochromePclXl()));
    UI_CONTEXT& first = host.context();
    // The copy is taken before any session exists, so the two contexts start without one. It still
    // shares the settings pointer, which is why a deep copy replaces it: the two sheets must not
    // work on the same settings tree.
    UI_CONTEXT second = first;
    // The context holds a plain pointer, so this object owns the copy and has to outlive the
    // second session.
    const std::unique_ptr<GAttributeComposite> secondSettings(
        static_cast<GAttributeComposite*>(first.settings->deepCopy()));
    second.settings = secondSettings.get();

    // After a counting call there is nothing to destroy.
    EXPECT_EQ(UI_INITIALIZE(&first, 0), 5);
    EXPECT_EQ(UI_DESTROY(&first), 0);
    EXPECT_EQ(GResourceModule::useCount(), 0);

    // Another library's use of the resource module stays.
    uitest::ResourceUse other;
    ASSERT_TRUE(other.loaded());
    PageArray firstPages(first, 5);
    PageArray secondPages(second, 5);
    ASSERT_EQ(UI_INITIALIZE(&first, 0), 5);
    ASSERT_EQ(UI_INITIALIZE(&second, 0), 5);
    // One use for the other library and one for each of the two sheets.
    EXPECT_EQ(GResourceModule::useCount(), 3);
    GSettingsSession* secondSession = second.session;
    ASSERT_NE(secondSession, first.session);

    EXPECT_EQ(UI_DESTROY(&first), 0);
    EXPECT_EQ(first.session, nullptr);
    EXPECT_EQ(GResourceModule::useCount(), 2);
    // The session pointer was cleared by the first call, so a repeated call must find nothing to
    // end. If it lowered the count again, it would take away the use of the second sheet or of the
    // other library.
    EXPECT_EQ(UI_DESTROY(&first), 0) << "a second call";
    EXPECT_EQ(GResourceModule::useCount(), 2);
    EXPECT_NE(GResourceModule::instance(), nullptr);

    // The other context's pages and session are untouched and still work.
    EXPECT_EQ(second.session, secondSession);
    ASSERT_NE(secondPages.records[4].pageObject, nullptr);
    EXPECT_EQ(&secondPages.records[4].pageObject->session(), secondSession);
    // No result is checked. The rules merely have to run on the second session after the first one
    // has been deleted, which would go wrong if the two shared objects.
    secondSession->evaluateRules(true);
    EXPECT_EQ(UI_DESTROY(&second), 0);
    EXPECT_EQ(UI_DESTROY(&second), 0);
    EXPECT_EQ(second.session, nullptr);
    // What remains is the use held by the local object, which ends before TearDown checks for
    // zero.
    EXPECT_EQ(GResourceModule::useCount(), 1);
    first.pages = nullptr;
}

// ---- Installed options ------------------------------------------------------------------

GAttributeComposite* deviceGroup(drvtest::UiTestHost& host)
{
    return dynamic_cast<GAttributeComposite*>(host.settings()->findByKey(365));
}

// Answers -999 both for a missing key and for an attribute that is not a plain value, so a value
// stored under the wrong type fails the comparison too.
std::int16_t deviceValue(drvtest::UiTestHost& host, std::uint32_t key)
{
    const auto* value = dynamic_cast<const GValueAttribute*>(deviceGroup(host)->findByKey(key));
    return value != nullptr ? value->value() : -999;
}

// The marker keeps a missing string apart from one that is present but empty. The installed
// options need that difference: with no optional device the string 315 exists and is empty.
std::string deviceString(drvtest::UiTestHost& host, std::uint32_t key)
{
    const auto* text = dynamic_cast<const GStringAttribute*>(deviceGroup(host)->findByKey(key));
    return text != nullptr ? std::string(text->value().data()) : "<absent>";
}

// Collects the strings below a key in list order and skips children of other types. A missing list
// gives the marker as its single entry, while an existing empty list gives no entries.
std::vector<std::string> listNames(drvtest::UiTestHost& host, std::uint32_t key)
{
    std::vector<std::string> names;
    const GObject* list = deviceGroup(host)->findByKey(key);
    if (list == nullptr)
        return {"<absent>"};
    // The caller owns the new iterator. Calling it steps to the next child and answers 0 at the
    // end, so it has to be called before the first key is read.
    std::unique_ptr<GObjectIterator> it(list->newIterator());
    while (it && (*it)() != 0)
        if (const auto* text = dynamic_cast<const GStringAttribute*>(it->key()))
            names.emplace_back(text->value().data());
    return names;
}

// By default a device is optional and installed, which is the combination the copy records. A case
// passes false for one of the two to have the device left out.
drvtest::PaperDeviceDescription device(const char* name, bool output, bool optional = true, bool installed = true,
                                       std::vector<drvtest::PaperSlotDescription> slots = {},
                                       std::vector<std::uint16_t> variants = {1})
{
    return {name, output, optional, installed, std::move(slots), std::move(variants)};
}

// Status 2 is what makes UI_CONFIGTOSETTINGS copy more than the status itself. The other values
// come back in group 365 under different keys: the memory of 1200 is expected at 307, and the two
// media names at 701.
PrinterDescription reportingPrinter(std::vector<drvtest::PaperDeviceDescription> devices)
{
    PrinterDescription d = PrinterFixture::monochromePclXl();
    d.reportedOptionsStatus = 2;
    d.memory = 1200;
    d.optionValue204 = 1;
    d.collate = 1;
    d.duplexUnit = 1;
    d.reportedMediaNames = {"Letterhead", "Card stock"};
    d.devices = std::move(devices);
    return d;
}

// Keys 315 and 316 are written even if no device qualifies, and are then empty. Keys 213 and 314
// stay absent unless an output device was recorded.
TEST_F(EntryPointsTest, ConfigToSettingsTable)
{
    struct Case {
        const char* name;
        PrinterDescription printer;
        std::string input;  // 315
        std::int16_t envelope; // 275
        std::string output; // 316
        std::int16_t outputMode; // 213 (-999 absent)
        std::vector<std::string> bins; // 314
    };
    // Numbers on both sides of the accepted range: 2 and 18 fall outside, while 4 and 17 are its
    // ends and are kept.
    const std::vector<drvtest::PaperSlotDescription> bins = {
        {"Bin 2", 2}, {"Bin 4", 4}, {"Bin 17", 17}, {"Bin 18", 18}};
    // The first qualifying device of each direction wins, so R6102 stays when R6105 follows. R6106
    // sets 275 to 1 and does not take the input place, so the R6104 after it is still recorded. Of
    // the two output devices, Mailbox supplies the name and the bins, and Bin 5 of Stapler is not
    // added although 5 lies in the range.
    const std::vector<Case> cases = {
        {"nothing optional", reportingPrinter({device("Trays", false, false)}), "", 0, "", -999, {"<absent>"}},
        {"R6105 is recorded as R6103", reportingPrinter({device("R6105", false)}), "R6103", 0, "", -999,
         {"<absent>"}},
        {"a second input device does not overwrite the first",
         reportingPrinter({device("R6102", false), device("R6105", false)}), "R6102", 0, "", -999, {"<absent>"}},
        {"R6106 is the envelope feeder", reportingPrinter({device("R6106", false), device("R6104", false)}), "R6104",
         1, "", -999, {"<absent>"}},
        {"not installed, not optional: left out",
         reportingPrinter({device("R6101", false, true, false), device("Stacker", true, false)}), "", 0, "", -999,
         {"<absent>"}},
        {"bins 4 to 17 of the first output device",
         reportingPrinter({device("Mailbox", true, true, true, bins, {2, 3}),
                           device("Stapler", true, true, true, {{"Bin 5", 5}})}),
         "", 0, "Mailbox", 2, {"Bin 4", "Bin 17"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host(c.printer);
        EXPECT_EQ(UI_CONFIGTOSETTINGS(&host.context()), 0);
        EXPECT_EQ(deviceValue(host, 313), 2);
        EXPECT_EQ(deviceValue(host, 307), 1200);
        EXPECT_EQ(deviceValue(host, 308), 1);
        EXPECT_EQ(deviceValue(host, 310), 1);
        EXPECT_EQ(deviceValue(host, 239), 1);
        EXPECT_EQ(deviceString(host, 315), c.input);
        EXPECT_EQ(deviceValue(host, 275), c.envelope);
        EXPECT_EQ(deviceString(host, 316), c.output);
        EXPECT_EQ(deviceValue(host, 213), c.outputMode);
        EXPECT_EQ(listNames(host, 314), c.bins);
        const GObject* names = deviceGroup(host)->findByKey(701);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->entries(), 2);
    }
}

TEST_F(EntryPointsTest, ConfigToSettingsCopiesOnlyTheStatusUnlessReadFromThePrinter)
{
    // The neighbours of status 2 on both sides. The status is written in each case, but the other
    // keys must not appear, not even as zeros or empty strings.
    for (const std::int16_t status : {0, 1, 3}) {
        SCOPED_TRACE(status);
        PrinterDescription d = reportingPrinter({device("R6102", false)});
        d.reportedOptionsStatus = status;
        drvtest::UiTestHost host(d);
        UI_CONFIGTOSETTINGS(&host.context());
        EXPECT_EQ(deviceValue(host, 313), status);
        EXPECT_EQ(deviceValue(host, 307), -999);
        EXPECT_EQ(deviceString(host, 315), "<absent>");
    }
}

// Each case breaks one child of the installed options, and the copy must then write nothing, not
// even the status. So all parts have to be checked before the first write; checking while copying
// would leave the group half updated.
TEST_F(EntryPointsTest, DamagedInstalledOptionsChangeNothing)
{
    struct Case {
        const char* name;
        void (*damage)(GObject& options);
    };
    const Case cases[] = {
        {"memory range missing", [](GObject& o) { delete o.removeByKey(202); }},
        {"value 204 a string",
         [](GObject& o) {
             delete o.removeByKey(204);
             // The key is still present but holds another type, so testing for the key alone would
             // not be enough.
             o.append(new GStringAttribute("1", 204));
         }},
        {"value 226 missing", [](GObject& o) { delete o.removeByKey(226); }},
        {"value 231 missing", [](GObject& o) { delete o.removeByKey(231); }},
        {"media names missing", [](GObject& o) { delete o.removeByKey(701); }},
        {"device list missing", [](GObject& o) { delete o.removeByKey(90); }},
        {"status a range",
         [](GObject& o) {
             delete o.removeByKey(313);
             o.append(new GRangeAttribute(0, 2, 1, 2, 313));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        drvtest::UiTestHost host(reportingPrinter({device("R6102", false)}));
        GObject* options = host.capabilities()->findByKey(228);
        ASSERT_NE(options, nullptr);
        c.damage(*options);
        // Taken after the damage, which touches the capabilities and not the settings, so the
        // comparison covers just what the call changes.
        const std::unique_ptr<GObject> before(deviceGroup(host)->deepCopy());
        // The answer is 0 for damaged options as well as for a full copy, so the unchanged group
        // is the real evidence.
        EXPECT_EQ(UI_CONFIGTOSETTINGS(&host.context()), 0);
        EXPECT_EQ(before->equalTo(deviceGroup(host)), 1) << "nothing was written";
    }
    // Without the installed options at all, or without group 365.
    drvtest::UiTestHost host(reportingPrinter({device("R6102", false)}));
    delete host.settings()->removeByKey(365);
    EXPECT_EQ(UI_CONFIGTOSETTINGS(&host.context()), 0);
    // The missing group must not be created by the call.
    EXPECT_EQ(host.settings()->findByKey(365), nullptr);
    delete host.capabilities()->removeByKey(228);
    // By now both the group and the installed options are gone.
    EXPECT_EQ(UI_CONFIGTOSETTINGS(&host.context()), 0);
}

TEST_F(EntryPointsTest, DeviceListToleratesForeignChildren)
{
    drvtest::UiTestHost host(reportingPrinter({device("R6102", false)}));
    GObject* list = host.capabilities()->findByKey(228)->findByKey(90);
    ASSERT_NE(list, nullptr);
    // A string before the device.
    GObject* unit = list->removeByClassId(GClassId::GPaperHandlingDevice);
    ASSERT_NE(unit, nullptr);
    list->append(new GStringAttribute("not a device", 0));
    list->append(unit);
    UI_CONFIGTOSETTINGS(&host.context());
    EXPECT_EQ(deviceString(host, 315), "R6102");
}

// Here the session is built directly, without pages or UI_INITIALIZE. The result has to follow the
// same mapping as UI_CONFIGTOSETTINGS, R6105 becoming R6103, and the session must afterwards count
// as pending.
TEST_F(EntryPointsTest, UpdateFromPrinterCopiesTheInstalledOptions)
{
    drvtest::UiTestHost host(reportingPrinter({device("R6105", false)}));
    GSettingsSession session(host.context());
    EXPECT_EQ(session.updateFromPrinter(), 1);
    EXPECT_EQ(deviceString(host, 315), "R6103");
    EXPECT_EQ(session.isPending(), 1);
}

} // namespace
