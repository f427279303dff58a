// The property pages as UI_INITIALIZE builds them: each page's and each
// sub-dialog's controls in order with their items, help ids and indicator
// keys; the quality details by printer language; every item present in its
// template; the device sheet's OK; the access note on every document page.

#include "GAddFontsControl.h"
#include "GAttributeComposite.h"
#include "GConflictIndicatorBinding.h"
#include "GConflictIndicatorControl.h"
#include "GCustomSizeDialog.h"
#include "GDeviceSettings.h"
#include "GDialogPage.h"
#include "GFontInstallerControl.h"
#include "GFontInstallerOpener.h"
#include "GJobIdentification.h"
#include "GOutputBin.h"
#include "GPrintQuality.h"
#include "GResourceModule.h"
#include "GSettingsSession.h"
#include "GValueAttribute.h"
#include "GWatermarkControls.h"
#include "PageTestSupport.h"
#include "TestLanguage.h"
#include "UiEntryPoints.h"
#include "UiTestHost.h"

#include "winshim/dialogdriver.h"
#include "winshim/propsheet.h"
#include "winshim/uicontrol.h"

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

// The text of the resource templates, which `templateSize` searches for the dialog headers.
extern "C" const char winshim_resource_source[];

namespace {

using uitest::PageArray;

using drvtest::PrinterDescription;
using drvtest::PrinterFixture;

// Takes the description by value, so the caller's copy stays as it was. The library named is the
// one the template test loads too.
PrinterDescription withResources(PrinterDescription d)
{
    d.resourceLibrary = "drvuires.dll";
    return d;
}

/// UI_INITIALIZE over a fixture printer; UI_DESTROY at the end.
class BuiltPages {
public:
    BuiltPages(const PrinterDescription& printer, std::uint32_t pageKinds, std::uint32_t accessBits = 0,
               const std::function<void(GAttributeComposite&)>& prepare = {})
        : host_(withResources(printer))
    {
        UI_CONTEXT& c = host_.context();
        // `prepare` runs before the first UI_INITIALIZE, so both the page count and the pages
        // built reflect the settings it changes.
        if (prepare)
            prepare(*c.settings);
        c.pageKinds = pageKinds;
        c.accessBits = accessBits;
        // Building takes two calls: the first gives the number of pages, the array is sized from
        // it, and the second fills the records. `built_` keeps the second result, which is what
        // the tests compare.
        const std::int16_t count = UI_INITIALIZE(&c, 0);
        array_ = std::make_unique<PageArray>(c, count);
        built_ = UI_INITIALIZE(&c, 0);
    }
    ~BuiltPages()
    {
        // Destruction starts here, while `array_` and `host_` are both alive, so the pages are
        // taken down with their records and context intact.
        UI_DESTROY(&host_.context());
        // `array_` is destroyed before `host_`, being declared after it, so the context must not
        // keep pointing at the page records.
        host_.context().pages = nullptr;
    }
    std::int16_t count() const { return built_; }
    // Returns null when no record holds a page of that template. Records without a page object are
    // passed over, so callers assert the result before using it.
    GPropertyPage* page(std::uint16_t templateId) const
    {
        for (const UI_PAGEDATA& r : array_->records)
            if (r.pageObject != nullptr && r.pageObject->templateId() == templateId)
                return r.pageObject;
        return nullptr;
    }
    drvtest::UiTestHost& host() { return host_; }
    PageArray& array() { return *array_; }

private:
    drvtest::UiTestHost host_;
    std::unique_ptr<PageArray> array_;
    std::int16_t built_ = 0;
};

std::string className(const GOptionControl& control)
{
    int status = 0;
    // `typeid` on a reference gives the control's actual class, not GOptionControl. The demangled
    // text is allocated with malloc, so it is copied into `out` and then freed; on failure the raw
    // type name is used, and freeing null does nothing.
    char* name = abi::__cxa_demangle(typeid(control).name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name != nullptr ? name : typeid(control).name();
    std::free(name);
    return out;
}

std::string hex(std::uint32_t v)
{
    // Sixteen bytes are ample: a 32-bit value needs at most 8 hex digits and the closing zero. No
    // "0x" is written, so the caller adds it where it is wanted.
    char text[16];
    std::snprintf(text, sizeof text, "%x", v);
    return text;
}

/// "Class id:help id ..." with "id" alone for help id none (-1) and the
/// indicator's keys and variant.
std::string describe(GOptionControl& control)
{
    std::string line = className(control);
    // The walk relies on the closing row with control id 0; a table without it would be read past
    // its end.
    for (const GControlTableEntry* e = control.controlTable(); e->controlId != 0; ++e) {
        line += " " + std::to_string(e->controlId);
        // Help ids up to 0xFFFF are written in decimal and larger ones in hex, so page 2000 has
        // both "2010:216" and "2056:0xa98673".
        if (e->helpId != 0xFFFFFFFFu)
            line += ":" + (e->helpId > 0xFFFF ? "0x" + hex(e->helpId) : std::to_string(e->helpId));
    }
    // Indicators share one class, so the keys and the variant tell them apart: "[40000049 4000004a
    // v1]" is the state key, the message key and variant 1.
    if (auto* indicator = dynamic_cast<GConflictIndicatorControl*>(&control)) {
        const GConflictIndicatorBinding& b = indicator->indicatorBinding();
        line += " [" + hex(b.stateKey()) + " " + hex(b.messageKey()) + " v" + std::to_string(indicator->variant()) + "]";
    }
    return line;
}

void describeDialog(GDialogPage& dialog, const std::string& indent, std::vector<std::string>& out);

/// The sub-dialog a control opens, if any.
GDialogPage* opened(GOptionControl& c)
{
    // Each button class has its own accessor for its dialog, some returning a pointer and some a
    // reference. A new kind of opening button needs a branch here, or its sub-dialog goes
    // undescribed. The pointer accessors may give null, which the caller treats as no sub-dialog.
    if (auto* x = dynamic_cast<GStapleOptionsButton*>(&c))
        return x->subDialog();
    if (auto* x = dynamic_cast<GQualityDetailsButton*>(&c))
        return x->subDialog();
    if (auto* x = dynamic_cast<GCustomSizeButton*>(&c))
        return &x->dialog();
    if (auto* x = dynamic_cast<GJobStorageButton*>(&c))
        return x->subDialog();
    if (auto* x = dynamic_cast<GSubDialogButton*>(&c))
        return x->subDialog();
    if (auto* x = dynamic_cast<GWatermarkEditButton*>(&c))
        return x->dialog();
    if (auto* x = dynamic_cast<GFontInstallerOpener*>(&c))
        return &x->installerDialog();
    return nullptr;
}

// Walks the controls depth first: a control's line, then a header for the dialog it opens, then
// that dialog's controls two spaces further in. For 7000 this goes through 7500 to 7100, whose
// controls are indented by four. The recursion ends because the dialogs form a tree.
void describeDialog(GDialogPage& dialog, const std::string& indent, std::vector<std::string>& out)
{
    for (const auto& control : dialog.controls()) {
        out.push_back(indent + describe(*control));
        if (GDialogPage* sub = opened(*control)) {
            // The header carries the template id and the help base, as in "[3500 help 65535]".
            out.push_back(indent + "  [" + std::to_string(sub->templateId()) + " help " +
                          std::to_string(sub->helpBaseId()) + "]");
            describeDialog(*sub, indent + "  ", out);
        }
        // The installer hands out its add-fonts control itself rather than a dialog, so that line
        // is added here, indented under the installer without a header.
        if (auto* installer = dynamic_cast<GFontInstallerControl*>(control.get()))
            out.push_back(indent + "  " + describe(installer->addFontsControl()));
    }
}

// ---- The expected contents, row by row ------------------------------------------------------

// Lines marked "9000|" or "13000|" belong to that quality template only.
const std::vector<std::string> kDocumentEnd = {
    "GAboutButton 11525",
    "GFinishingPreviewControl 1070:901",
    "GQuicksetControl 1011:902 1012:903",
    "GConflictIndicatorControl 1013 [40000049 4000004a v1]",
};

// Keyed by template id. Rows are compared as exact strings, so order, spacing and indentation all
// count. The long job identification row under 4000 is two adjacent literals that the compiler
// joins into one string; a comma between them would make two rows.
const std::map<std::uint16_t, std::vector<std::string>> kExpected = {
    {3000,
     {"GItemPlacementControl 3010 3030",
      "GCheckPairControl 3011:302 3012:303",
      "GConflictIndicatorControl 3013 [4000001c 4000001d v0]",
      "GBookletComboControl 3024:301 3025:301",
      "GConflictIndicatorControl 3026 [4000002e 4000002f v0]",
      "GConflictIndicatorControl 3037 [40000079 4000007a v0]",
      "GPagesPerSheetControl 3015:323 3016:323 3017:323 3019:324 3040 3041:325",
      "GConflictIndicatorControl 3018 [40000028 40000029 v0]",
      "GConflictIndicatorControl 3028 [4000003a 4000003b v0]",
      "GStaplingCheckBox 3027:305",
      "GBinderCheckBox 3036:343",
      "GStapleOptionsButton 3029:306",
      "  [3500 help 65535]",
      "  GStapleOptionControl 3502 3503 3504 3505 3506 3507",
      "  GFinishingPreviewControl 1070:901",
      "  GConflictIndicatorControl 1014 [4000007f 40000080 v0]",
      "GPrintQualityControl 3031:310 3032:315 3033:312",
      "GQualityDetailsButton 3034:321",
      "9000|  [9000 help 332]",
      "13000|  [13000 help 332]",
      "  GQualityModeText 9002",
      "  GPlainCheckBox 9030:346",
      "13000|  GHalftoneControl 9036:348 9037:349 9033 9028:350 9031:350 9034 9029:351 9032:351 9038",
      "9000|  GExclusiveOptionCheckBox 3021:313",
      "9000|  GConflictIndicatorControl 3023 [4000004c 4000004d v0]",
      "9000|  GTwoChoiceRadio 9005:316 9006:317 9025",
      "9000|  GFourChoiceRadio 9020 9021:335 9022:336 9023:337 9024:338",
      "  GValue277CheckBox 9016:331",
      "  GOptionalCheckBox 9035:629",
      "  GResolutionComboControl 9008:326 9009:326",
      "  GRadioPairControl 9014:329 9015:330",
      "GValueCheckBox 3035:314"}},
    {6000,
     {"GPictureControl 6019",
      "GScrollNumberControl 6021:505 6022:505 6023:506",
      "GConflictIndicatorControl 6025 [4000002b 4000002c v0]",
      "GOutputPaperControl 6024:507 6033:508 6034:509",
      "GConflictIndicatorControl 6026 [40000031 40000032 v0]",
      "GWatermarkModeCheckBox 6012:503",
      "GWatermarkSelectionControl 6011:501",
      "GConflictIndicatorControl 6014 [40000049 4000004a v0]",
      "GWatermarkEditButton 6013:502",
      "  [5000 help 522]",
      "  GWatermarkFontControl 5012:515 5014:516 5019:517 5027:523",
      "  GWatermarkListControl 5002:510 5003:511 5004:512 5006:521",
      "  GWatermarkSizeControl 5016:518 5017:518",
      "  GWatermarkAngleControl 5008:513 5009:514 5021:519 5022:520 5028:524",
      "  GConflictIndicatorControl 5020 [4000005e 4000005f v0]",
      "  GFinishingPreviewControl 1070:901"}},
    {2000,
     {"GSectionTabControl 2010:216 2011 2012",
      "GAlternateSourceCheckBox 2022:214 2023:214",
      "GBackCoverControl 2056:0xa98673 2057:0xa98671 2058:0xa98670 2059 2060 2013 2019 2017",
      "GPaperSizeControl 2015:202 2014:215",
      "GConflictIndicatorControl 2024 [40000046 40000047 v0]",
      "GCustomSizeButton 2016:206",
      "  [8000 help 219]",
      "  GCustomSizeNameControl 2050:218 2051:217 8 1",
      "  GCustomHeightControl 11421:211 11422:211 11431 11433",
      "  GCustomWidthControl 11411:212 11412:212 11430 11432",
      "  GCustomUnitControl 2052:213",
      "GMediaTypeControl 2018:203",
      "GPaperSourceControl 2020:205",
      "GPrinterPictureControl 2021:210",
      "GConflictIndicatorControl 2025 [40000049 4000004a v1]"}},
    {4000,
     {"GJobStorageButton 4017 4018:410 4019:411",
      "  [11000 help 412]",
      "  GJobIdentificationControl 11003:413 11004:421 11005:415 11006:416 11007:417 11018:420 11009:418 11010 "
      "11011:419 11019 11012 11013:414 11015 11017 11008 11016 11020",
      "GOutputBinControl 4009 4021 4022:402 4023 4024",
      "GPrinterPictureControl 2021:401"}},
    {6500,
     {"GPairedChoiceControl 6528 6514:802 6529 6515:803",
      "GChoiceAndFlagsControl 6527 6523:805 6531:808 6532:809",
      "GSubDialogButton 6530:817",
      "  [6700 help 816]",
      "  GConflictIndicatorControl 6707 [40000073 40000076 v0]",
      "  GFiveFlagsControl 6704:830 6705:831 6706:832 6701:828 6702:829"}},
    {1000,
     {"GNumericSpinControl 1021:101 1022:101 1024:101 1023:101",
      "GOrientationControl 1031:102 1032:103 1033:104",
      "GAboutOpenerControl 1050:105"}},
    {12000, {"GTrayMediaTypeControl 12003:701 12006:702 12008:703 12009:704", "GAboutButton 11525"}},
    {7000,
     {"GConflictIndicatorControl 7021 [4000003d 4000003e v0]",
      "GAccessoryFlagCheckBox 7022:601",
      "GValue918CheckBox 7039:632",
      "GValue310CheckBox 7024:609",
      "GDuplexUnitCheckBox 7023:607",
      "GOutputDeviceControl 7033:602 7036:603 7035:603",
      "GInputAccessoryControl 7037:604",
      "GSubDialogButton 7049:628",
      "  [7500 help 618]",
      "  GDecimalSpinControl 7041:608 7042:608",
      "  GDependentCheckPair 7046:610 7061:617",
      "  GValue451CheckBox 7062:307",
      "  GFontInstallerOpener 7071 7047:614 7048:615",
      "    [7100 help 616]",
      "    GFontInstallerControl 7105:620 7106:623 7109:621 7107:622 7110:619 1 2",
      "      GAddFontsControl 7204:626 7205:624 7201:625 1",
      "GConflictIndicatorControl 7051 [40000040 40000041 v0]",
      "GUpdateFromPrinterButton 7052:605",
      "GPrinterPictureControl 2021:606",
      "GAboutButton 11525"}},
};

// Builds the list for one page and one quality template. A row without a bar is kept for both
// templates; "9000|  [9000 help 332]" becomes "  [9000 help 332]" for "9000" and is dropped for
// "13000". The map's `at` throws for a page it does not know.
std::vector<std::string> expectedFor(std::uint16_t page, const std::string& quality)
{
    std::vector<std::string> lines;
    for (const std::string& line : kExpected.at(page)) {
        const auto bar = line.find('|');
        if (bar == std::string::npos)
            lines.push_back(line);
        else if (line.substr(0, bar) == quality)
            lines.push_back(line.substr(bar + 1));
    }
    // 12000 and 7000 are the device pages. They lack the shared document rows and list their own
    // About button in the table.
    if (page != 12000 && page != 7000)
        lines.insert(lines.end(), kDocumentEnd.begin(), kDocumentEnd.end());
    // The colour mode comes after the page's own rows.
    if (page == 3000)
        lines.push_back("GColourModeRadio 3042 3043");
    return lines;
}

class PageContentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        winshim::ui::reset();
        // Checked before each test, so a module use left over from earlier is not blamed on the
        // test about to run.
        ASSERT_EQ(GResourceModule::useCount(), 0);
    }
    void TearDown() override
    {
        // A test's local objects are gone by now, BuiltPages included, so a use still counted here
        // was never given back.
        EXPECT_EQ(GResourceModule::useCount(), 0);
        winshim::ui::reset();
    }
};

TEST_F(PageContentsTest, EveryPageAndSubDialogHoldsItsControlsInOrder)
{
    struct Case {
        const char* name;
        PrinterDescription printer;
        std::vector<std::uint16_t> pages;
        const char* quality;
    };
    // Only PostScript has page 6500, and only PostScript uses quality template 13000; the other
    // two use 9000.
    const Case cases[] = {
        {"PCL XL (767)", PrinterFixture::monochromePclXl(), {3000, 6000, 2000, 4000, 1000, 12000, 7000}, "9000"},
        {"PCL 5e (788)", PrinterFixture::colourPcl5e(), {3000, 6000, 2000, 4000, 1000, 12000, 7000}, "9000"},
        {"PostScript (768)", PrinterFixture::postScript(), {3000, 6000, 2000, 4000, 6500, 1000, 12000, 7000},
         "13000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Page kinds 7 builds the document and the device pages together. For PostScript that is 8
        // pages: the 6 that kinds 3 gives and the 2 of kinds 4.
        BuiltPages built(c.printer, 7);
        // This must stop the test on a mismatch, because the loop below indexes the records by the
        // expected count.
        ASSERT_EQ(built.count(), static_cast<std::int16_t>(c.pages.size()));
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            SCOPED_TRACE(c.pages[i]);
            GPropertyPage* page = built.array().records[i].pageObject;
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->templateId(), c.pages[i]);
            std::vector<std::string> actual;
            describeDialog(*page, "", actual);
            EXPECT_EQ(actual, expectedFor(c.pages[i], c.quality));
        }
    }
}

TEST_F(PageContentsTest, ALanguageOfAnotherClassGetsADisabledDetailsButton)
{
    // Declared before `built`, so the test language is registered before the pages are built and
    // outlives them.
    drvtest::TestLanguageRegistration languages;
    BuiltPages built(PrinterFixture::trace(), 3);
    GPropertyPage* page = built.page(3000);
    ASSERT_NE(page, nullptr);
    GQualityDetailsButton* details = nullptr;
    // The button is found by its class in the page's control list, since a missing control and a
    // disabled one are different results.
    for (const auto& control : page->controls())
        if (auto* button = dynamic_cast<GQualityDetailsButton*>(control.get()))
            details = button;
    ASSERT_NE(details, nullptr);

    UI_CONTEXT& context = built.host().context();
    // This only registers the script; it runs while CommonPropertySheetUIW below has the sheet up.
    // The captured `page` and `context` stay valid because `built` lives to the end of the test.
    winshim::ui::onSheet([&](winshim::PropertySheet& sheet) {
        ASSERT_TRUE(sheet.show(0));
        winshim::DialogDriver d = sheet.page(0);
        EXPECT_TRUE(d.visible(3034));
        EXPECT_FALSE(d.enabled(3034));
        // Even a click that reaches the page opens nothing and changes nothing.
        EXPECT_EQ(page->dispatchToItem(3034, WM_COMMAND, MAKEWPARAM(3034, BN_CLICKED), 0), 0);
        EXPECT_TRUE(d.enabled(3031)) << "the rest of the page works";
        sheet.cancel();
    });
    // A lambda without captures is needed for the callback's plain function pointer, so the
    // context travels in this struct through the LPARAM.
    struct Pages {
        UI_CONTEXT* context;
    } pages{&context};
    DWORD result = 0;
    static_cast<void>(CommonPropertySheetUIW(
        nullptr,
        [](PROPSHEETUI_INFO* info, LPARAM) -> LONG {
            auto* p = reinterpret_cast<Pages*>(info->lParamInit);
            // The callback is called for other reasons as well, so the page is added only at INIT.
            // Adding just the first record makes it page 0 of the sheet.
            if (info->Reason == PROPSHEETUI_REASON_INIT)
                info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                      reinterpret_cast<LPARAM>(&p->context->pages[0]), 0);
            return 1;
        },
        reinterpret_cast<LPARAM>(&pages), &result));
    EXPECT_TRUE(winshim::ui::incidents().empty());
}


// ---- Templates --------------------------------------------------------------------------------

// Every item the pages and sub-dialogs use, by template, listed apart from
// the page tables.
const std::map<std::uint16_t, std::vector<int>> kTemplateItems = {
    {1000, {1021, 1022, 1024, 1023, 1031, 1032, 1033, 1050, 11525, 1070, 1011, 1012, 1013}},
    {2000, {2010, 2011, 2012, 2022, 2023, 2056, 2057, 2058, 2059, 2060, 2013, 2019, 2017, 2015, 2014, 2024, 2016, 2018,
            2020, 2021, 2025, 11525, 1070, 1011, 1012, 1013}},
    {3000, {3010, 3030, 3011, 3012, 3013, 3024, 3025, 3026, 3037, 3015, 3016, 3017, 3019, 3040, 3041, 3018, 3028, 3027,
            3036, 3029, 3031, 3032, 3033, 3034, 3035, 3042, 3043, 11525, 1070, 1011, 1012, 1013}},
    {3500, {3502, 3503, 3504, 3505, 3506, 3507, 1070, 1014, 1, 2}},
    {4000, {4017, 4018, 4019, 4009, 4021, 4022, 4023, 4024, 2021, 11525, 1070, 1011, 1012, 1013}},
    {5000, {5012, 5014, 5019, 5027, 5002, 5003, 5004, 5006, 5016, 5017, 5008, 5009, 5021, 5022, 5028, 5020, 1070, 1, 2}},
    {6000, {6019, 6021, 6022, 6023, 6025, 6024, 6033, 6034, 6026, 6012, 6011, 6014, 6013, 11525, 1070, 1011, 1012, 1013}},
    {6500, {6528, 6514, 6529, 6515, 6527, 6523, 6531, 6532, 6530, 11525, 1070, 1011, 1012, 1013}},
    {6700, {6707, 6704, 6705, 6706, 6701, 6702, 1, 2}},
    {7000, {7021, 7022, 7039, 7024, 7023, 7033, 7036, 7035, 7037, 7049, 7051, 7052, 2021, 11525}},
    {7100, {7105, 7106, 7109, 7107, 7110, 1, 2}},
    {7200, {7204, 7205, 7201, 1}},
    {7300, {7303, 7306, 7309, 1}},
    {7500, {7041, 7042, 7046, 7061, 7062, 7071, 7047, 7048, 1, 2}},
    {8000, {2050, 2051, 8, 11421, 11422, 11431, 11433, 11411, 11412, 11430, 11432, 2052, 1, 2}},
    {9000, {9002, 9030, 3021, 3023, 9005, 9006, 9025, 9020, 9021, 9022, 9023, 9024, 9016, 9035, 9008, 9009, 9014,
            9015, 1, 2}},
    {11000, {11003, 11004, 11005, 11006, 11007, 11018, 11009, 11010, 11011, 11019, 11012, 11013, 11015, 11017, 11008,
             11016, 11020, 1, 2}},
    {12000, {12003, 12006, 12008, 12009, 11525}},
    {13000, {9002, 9030, 9036, 9037, 9033, 9028, 9031, 9034, 9029, 9032, 9038, 9016, 9035, 9008, 9009, 9014, 9015, 1,
             2}},
};

// Items that share a place on purpose: only one of each pair shows at a
// time (singular and plural, inch and millimetre labels, the section's
// source labels) or one holds the other (a group and its boxes).
// Items whose control reads a check state, a radio state or draws them.
const std::set<int> kCheckBoxes = {1033, 2022, 3011, 3012, 3019, 3021, 3027, 3035, 3036, 3503, 6012, 6024, 6034, 6531,
                                   6532, 6701, 6702, 6704, 6705, 6706, 7022, 7023, 7024, 7039, 7046, 7047, 7061, 7062,
                                   9016, 9030, 9035, 11004};
// Like the check boxes, these ids are one set for all templates: each id is tested in whichever
// template holds it.
const std::set<int> kRadios = {1031, 1032, 2056, 2057, 2058, 3031, 3032, 3033, 3042, 3043, 3502, 3504, 3505, 3506, 3507, 5008,
                               5009, 5021, 9005, 9006, 9014, 9015, 9021, 9022, 9023, 9024, 9036, 9037, 11003, 11005,
                               11006, 11007, 11013};
// The conflict indicators and the About button 11525, which must be owner-drawn buttons in their
// templates.
const std::set<int> kOwnerDrawn = {1013, 1014, 2024, 2025, 3013, 3018, 3023, 3026, 3028, 3037, 5020, 6014,
                                   6025, 6026, 6707, 7021, 7051, 11525};

// Each pair is entered once in either order, so lookups must try both: {1024, 1023} has the larger
// id first, while the loops meet the smaller first. Sharing does not carry over, so 2013, 2059 and
// 2060 need all three pairs.
const std::set<std::pair<int, int>> kSharedPlaces = {
    {1024, 1023}, {2013, 2059}, {2013, 2060}, {2059, 2060}, {11430, 11432}, {11431, 11433},
    // Stapling and binding: one output accessory offers one of them.
    {3027, 3036}, {3029, 3036}, {3028, 3037},
};

/// The size of a template in dialog units, from the library's source.
std::pair<int, int> templateSize(std::uint16_t id)
{
    const std::string source = winshim_resource_source;
    // The closing space keeps a shorter id from matching the start of a longer one, such as 700 in
    // "dialog 7000 ".
    const std::string head = "dialog " + std::to_string(id) + " ";
    const auto at = source.find(head);
    // Only the first match is looked at, and it must start a line. Otherwise the size is 0 x 0,
    // which makes the bounds check fail for an item of any width or height.
    if (at == std::string::npos || (at > 0 && source[at - 1] != '\n'))
        return {0, 0};
    int w = 0;
    int h = 0;
    // Width and height are read as the two numbers right after the id. If they cannot be read,
    // both stay 0.
    std::sscanf(source.c_str() + at + head.size(), "%d %d", &w, &h);
    return {w, h};
}

bool overlap(const RECT& a, const RECT& b)
{
    // Edges that only touch do not count: spans 0 to 10 and 10 to 20 stay apart because 10 < 10 is
    // false.
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(PageContentsTest, EveryItemExistsInItsTemplateWithinItAndApartFromTheOthers)
{
    // Loading takes one use of the module and the release at the end gives it back, which brings
    // the count to the zero TearDown expects.
    ASSERT_TRUE(GResourceModule::load(u"drvuires.dll"));
    HINSTANCE module = GResourceModule::instance();
    for (const auto& [id, expected] : kTemplateItems) {
        SCOPED_TRACE(id);
        const auto items = winshim::ui::templateItems(module, id);
        ASSERT_TRUE(items.has_value());
        // The map points into `items`, so it must not outlive this pass of the loop.
        std::map<int, const winshim::ui::TemplateItem*> byId;
        for (const winshim::ui::TemplateItem& item : *items)
            byId[item.id] = &item;
        // Only missing ids are reported. A template may hold further items, such as labels, that
        // the list does not name.
        for (int want : expected) {
            EXPECT_TRUE(byId.count(want) != 0) << "item " << want << " is missing";
        }
        for (const winshim::ui::TemplateItem& item : *items) {
            if (kCheckBoxes.count(item.id) != 0) {
                EXPECT_TRUE(item.kind == u"autocheckbox" || item.kind == u"checkbox") << item.id << " is no check box";
            }
            if (kRadios.count(item.id) != 0) {
                EXPECT_TRUE(item.kind == u"autoradiobutton" || item.kind == u"radiobutton") << item.id << " is no radio";
            }
            if (kOwnerDrawn.count(item.id) != 0) {
                EXPECT_EQ(item.kind, u"ownerdrawbutton") << item.id;
            }
        }
        const auto [width, height] = templateSize(id);
        for (const winshim::ui::TemplateItem& a : *items) {
            const RECT& r = a.dialogUnits;
            // The right and bottom edges may equal the template's size, since they lie just past
            // the item's last unit.
            EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height)
                << "item " << a.id << " leaves the " << width << " x " << height << " template";
            for (const winshim::ui::TemplateItem& b : *items) {
                // Requiring a.id < b.id visits each pair once and never compares an item with
                // itself. Group boxes are left out because they enclose other items.
                if (a.id >= b.id || a.kind == u"groupbox" || b.kind == u"groupbox" ||
                    kSharedPlaces.count({a.id, b.id}) != 0 || kSharedPlaces.count({b.id, a.id}) != 0)
                    continue;
                EXPECT_FALSE(overlap(a.dialogUnits, b.dialogUnits)) << "items " << a.id << " and " << b.id << " overlap";
            }
        }
    }
    // The printer illustration is drawn whole: 200 x 190 pixels.
    for (const std::uint16_t page : {2000, 4000, 7000}) {
        const auto items = winshim::ui::templateItems(module, page);
        ASSERT_TRUE(items.has_value());
        for (const winshim::ui::TemplateItem& item : *items) {
            if (item.id != 2021)
                continue;
            RECT pixels = item.dialogUnits;
            // Dialog units become pixels at 6/4 across and 12/8 down, rounded down. An item 134
            // units wide gives 201 and passes, while 133 gives 199 and fails; down, 127 units give
            // 190 and 126 give 189.
            EXPECT_GE((pixels.right - pixels.left) * 6 / 4, 200) << page;
            EXPECT_GE((pixels.bottom - pixels.top) * 12 / 8, 190) << page;
        }
    }
    GResourceModule::release();
}


// ---- In the sheet ------------------------------------------------------------------------------

/// Adds every page the context holds to the sheet.
LONG allPages(PROPSHEETUI_INFO* info, LPARAM)
{
    auto* context = reinterpret_cast<UI_CONTEXT*>(info->lParamInit);
    // Pages are added only at INIT and in record order, so index i in the sheet is record i in the
    // context. The tests rely on this when they pick a page by number.
    if (info->Reason == PROPSHEETUI_REASON_INIT)
        for (std::int16_t i = 0; i < context->pageCount; ++i)
            info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                  reinterpret_cast<LPARAM>(&context->pages[i]), 0);
    return 1;
}

void runSheet(UI_CONTEXT& context, std::function<void(winshim::PropertySheet&)> script)
{
    // The script has to be registered first, because the next call runs the whole sheet and
    // returns only once it has closed.
    winshim::ui::onSheet(std::move(script));
    DWORD result = 0;
    static_cast<void>(CommonPropertySheetUIW(nullptr, &allPages, reinterpret_cast<LPARAM>(&context), &result));
}

// Looks up `key` inside group 365. Null settings, a missing group, a missing key or an attribute
// of another type all give -999, which cannot be taken for the 0 or 1 the tests expect.
std::int16_t deviceValue(GAttributeComposite* settings, std::uint32_t key)
{
    const auto* group = settings != nullptr ? dynamic_cast<GAttributeComposite*>(settings->findByKey(365)) : nullptr;
    const auto* value = group != nullptr ? dynamic_cast<GValueAttribute*>(group->findByKey(key)) : nullptr;
    return value != nullptr ? value->value() : -999;
}

/// What the device value 308 (the duplex unit) was in the settings the host holds at each
/// PSN_APPLY it was handed, the point where the host stores the groups.
std::vector<std::int16_t> appliedDuplexUnit;

std::intptr_t recordApply(HWND__*, std::uint32_t message, std::uintptr_t, std::intptr_t lParam, UI_CONTEXT* context)
{
    // The cast is harmless for other messages, because the header is read only once the message is
    // known to be WM_NOTIFY; for those alone lParam points to an NMHDR.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (message == WM_NOTIFY && header != nullptr && header->code == PSN_APPLY)
        appliedDuplexUnit.push_back(deviceValue(context->settings, 308));
    return 0;
}

TEST_F(PageContentsTest, TheDeviceSheetsOkHandsTheHostTheChangedDeviceGroups)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // SetUp runs once for the whole test, so each pass clears the user interface state and the
        // recorded values itself.
        winshim::ui::reset();
        appliedDuplexUnit.clear();
        // A duplex unit the printer has not reported: the user says whether
        // it is installed.
        BuiltPages built(PrinterFixture::monochromePclXl(), 4, 0, [](GAttributeComposite& settings) {
            auto* group = dynamic_cast<GAttributeComposite*>(settings.findByKey(365));
            ASSERT_NE(group, nullptr);
            // The value is added as 0, so the click on the check box makes a visible change to 1.
            group->append(new GValueAttribute(0, 308));
        });
        ASSERT_EQ(built.count(), 2);
        UI_CONTEXT& context = built.host().context();
        context.pageHook = &recordApply;
        // Shows that the starting value is there and is 0, so the 1 found later can only come from
        // the click.
        ASSERT_EQ(deviceValue(context.settings, 308), 0);
        const std::int16_t changed = 1;
        runSheet(context, [&](winshim::PropertySheet& sheet) {
            // Page kinds 4 gives two pages, and the check box 7023 is on the second. The first is
            // shown afterwards so that both have been created before the sheet closes.
            ASSERT_TRUE(sheet.show(1));
            winshim::DialogDriver d = sheet.page(1);
            ASSERT_TRUE(d.click(7023)) << d.dump();
            EXPECT_TRUE(d.checked(7023));
            ASSERT_TRUE(sheet.show(0));
            if (ok) {
                ASSERT_TRUE(sheet.ok());
            } else {
                sheet.cancel();
            }
        });
        // Both pages were made, so both tell the host to apply.
        const std::vector<std::int16_t> expected = ok ? std::vector<std::int16_t>(2, changed) : std::vector<std::int16_t>();
        EXPECT_EQ(appliedDuplexUnit, expected);
        // The click writes to the settings at once, so the value is 1 after Cancel too. What sets
        // OK apart is the apply notification, not the value in the context.
        EXPECT_EQ(deviceValue(context.settings, 308), changed);
        EXPECT_TRUE(winshim::ui::incidents().empty());
    }
}

TEST_F(PageContentsTest, WithAccessBitTwoEveryDocumentPageShowsTheAccessNote)
{
    // Kinds 3 builds the document pages only, which for PostScript are 6 of its 8. The last
    // argument sets the access bits to 2.
    BuiltPages built(PrinterFixture::postScript(), 3, 2);
    ASSERT_EQ(built.count(), 6);
    UI_CONTEXT& context = built.host().context();
    runSheet(context, [&](winshim::PropertySheet& sheet) {
        for (int i = 0; i < sheet.pageCount(); ++i) {
            SCOPED_TRACE(built.array().records[static_cast<std::size_t>(i)].pageObject->templateId());
            ASSERT_TRUE(sheet.show(i));
            winshim::DialogDriver d = sheet.page(i);
            // Item 1013 is the indicator that ends each document page, so one id serves for the
            // whole loop.
            ASSERT_TRUE(d.visible(1013));
            // Message boxes add up over the loop, so the count before the click is kept and
            // exactly one more is required after it.
            const std::size_t shown = winshim::ui::messageBoxes().size();
            ASSERT_TRUE(d.click(1013));
            const auto boxes = winshim::ui::messageBoxes();
            ASSERT_EQ(boxes.size(), shown + 1);
            EXPECT_EQ(boxes.back().text, u"You do not have permission to change some of these settings.");
            EXPECT_EQ(boxes.back().caption, u"Why is this option unavailable?");
        }
        sheet.cancel();
    });
    EXPECT_TRUE(winshim::ui::incidents().empty());
}

TEST_F(PageContentsTest, PageThreeThousandKeepsItsItemsApartAsTheAccessoriesMoveThem)
{
    // The finishing group's rows close up over those hidden without the
    // duplex unit (308), the finishing accessory (311) or the binder (613):
    // what shows never overlaps.
    struct Case {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::int16_t>> device;
    };
    // The accessories are tried one at a time and then together, since each hidden row changes
    // where the rows after it stand.
    const Case cases[] = {
        {"nothing installed", {}},
        {"duplex unit", {{308, 1}}},
        {"finisher", {{311, 1}}},
        {"binder", {{613, 1}}},
        {"everything", {{308, 1}, {311, 1}, {613, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        winshim::ui::reset();
        BuiltPages built(PrinterFixture::monochromePclXl(), 3, 0, [&](GAttributeComposite& settings) {
            // The device values are changed before the pages are built, so the layout starts from
            // the accessories of this case.
            auto* group = dynamic_cast<GAttributeComposite*>(settings.findByKey(365));
            ASSERT_NE(group, nullptr);
            for (const auto& [key, value] : c.device) {
                // The old value is taken out and deleted before the new one is appended, so the
                // key is not in the group twice. A key that was not there costs nothing, as
                // deleting null has no effect.
                delete group->removeByKey(key);
                group->append(new GValueAttribute(value, key));
            }
        });
        runSheet(built.host().context(), [&](winshim::PropertySheet& sheet) {
            ASSERT_TRUE(sheet.show(0));
            winshim::DialogDriver d = sheet.page(0);
            std::vector<int> shown;
            // Only visible items matter here: hidden ones may keep a place that another row has
            // moved into.
            for (int id : kTemplateItems.at(3000))
                if (id != 3010 && d.visible(id))
                    shown.push_back(id);
            // Starting `b` after `a` compares each pair once. The rectangles come from the running
            // dialog, so they show where the items stand after the page has moved them, not where
            // the template put them.
            for (std::size_t a = 0; a < shown.size(); ++a)
                for (std::size_t b = a + 1; b < shown.size(); ++b) {
                    // Pairs meant to share a place are skipped in both orders, as in the template
                    // test.
                    if (kSharedPlaces.count({shown[a], shown[b]}) != 0 || kSharedPlaces.count({shown[b], shown[a]}) != 0)
                        continue;
                    EXPECT_FALSE(overlap(d.rect(shown[a]), d.rect(shown[b])))
                        << "items " << shown[a] << " and " << shown[b] << " overlap\n" << d.dump();
                }
            sheet.cancel();
        });
    }
}

} // namespace
