/*
 * Turns constant tables of rows into the controls of a property page and of the sub-dialogs opened
 * from it. build picks the table by the page's template id, and addRows walks it, keeping the rows
 * of one container that fit the language. Where a row names a dialog to open, makeSubDialog builds
 * that dialog first, calling addRows again for the dialog's own rows. makeControl then creates the
 * control with that dialog handed to it, and the target page receives the control. The tables are
 * constant and shared by pages and sub-dialogs alike.
 */
#include "GPageContents.h"

#include "GAboutDialog.h"
#include "GConflictIndicatorBinding.h"
#include "GConflictIndicatorControl.h"
#include "GCustomSizeDialog.h"
#include "GDeviceControls.h"
#include "GDeviceSettings.h"
#include "GDialogPage.h"
#include "GFinishingPreview.h"
#include "GFontInstallerOpener.h"
#include "GFrameworkPageControls.h"
#include "GJobIdentification.h"
#include "GMediaType.h"
#include "GOptionFamilies.h"
#include "GOrientationCopies.h"
#include "GOutputBin.h"
#include "GPage6500Options.h"
#include "GPageLayout.h"
#include "GPaperSize.h"
#include "GPaperSource.h"
#include "GPrintQuality.h"
#include "GPrinterPicture.h"
#include "GQuicksetControl.h"
#include "GScaleOutputPaper.h"
#include "GSectionTab.h"
#include "GSettingKeys.h"
#include "GTrayMediaType.h"
#include "GWatermarkControls.h"

#include <algorithm>
#include <memory>

namespace GPageContents {
namespace {

using M = Make;
// Short form of onPage for the tables. In build the parameter of the same name hides it, so onPage
// is spelled out there.
constexpr std::uint16_t page = onPage;

// The rows every document page ends with. The Quickset rows are repeated in
// each table rather than shared so that each table reads whole.
constexpr Row kPage3000[] = {
    {page, M::itemPlacement, {{3010, none}, {3030, none}}},
    {page, M::checkPair, {{3011, 302}, {3012, 303}}},
    {page, M::indicator, {{3013, none}}, 0, 0x4000001C, 0x4000001D},
    {page, M::bookletCombo, {{3024, 301}, {3025, 301}}},
    {page, M::indicator, {{3026, none}}, 0, 0x4000002E, 0x4000002F},
    {page, M::indicator, {{3037, none}}, 0, 0x40000079, 0x4000007A},
    {page, M::pagesPerSheet, {{3015, 323}, {3016, 323}, {3017, 323}, {3019, 324}, {3040, none}, {3041, 325}}},
    {page, M::indicator, {{3018, none}}, 0, 0x40000028, 0x40000029},
    {page, M::indicator, {{3028, none}}, 0, 0x4000003A, 0x4000003B},
    {page, M::staplingCheckBox, {{3027, 305}}},
    {page, M::binderCheckBox, {{3036, 343}}},
    {3500, M::stapleOption, {{3502, none}, {3503, none}, {3504, none}, {3505, none}, {3506, none}, {3507, none}}},
    {3500, M::finishingPreview, {{1070, 901}}},
    {3500, M::indicator, {{1014, none}}, 0, 0x4000007F, 0x40000080},
    {page, M::stapleOptionsButton, {{3029, 306}}, 3500},
    {page, M::printQuality, {{3031, 310}, {3032, 315}, {3033, 312}}},
    {qualityDetails, M::qualityModeText, {{9002, none}}},
    {qualityDetails, M::plainCheckBox, {{9030, 346}}},
    {qualityDetails, M::halftone,
     {{9036, 348}, {9037, 349}, {9033, none}, {9028, 350}, {9031, 350}, {9034, none}, {9029, 351}, {9032, 351},
      {9038, none}},
     0, 0, 0, 0, Only::postScriptDetails},
    {qualityDetails, M::exclusiveOption, {{3021, 313}}, 0, 0, 0, 0, Only::pclDetails},
    {qualityDetails, M::indicator, {{3023, none}}, 0, 0x4000004C, 0x4000004D, 0, Only::pclDetails},
    {qualityDetails, M::twoChoiceRadio, {{9005, 316}, {9006, 317}, {9025, none}}, 0, 0, 0, 0, Only::pclDetails},
    {qualityDetails, M::fourChoiceRadio, {{9020, none}, {9021, 335}, {9022, 336}, {9023, 337}, {9024, 338}}, 0, 0, 0,
     0, Only::pclDetails},
    {qualityDetails, M::value277CheckBox, {{9016, 331}}},
    {qualityDetails, M::optionalCheckBox, {{9035, 629}}},
    {qualityDetails, M::resolutionCombo, {{9008, 326}, {9009, 326}}},
    {qualityDetails, M::radioPair, {{9014, 329}, {9015, 330}}},
    {page, M::qualityDetails, {{3034, 321}}, qualityDetails},
    {page, M::lightenCheckBox, {{3035, 314}}},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
    // Last, so that the rows before keep their order.
    {page, M::colourMode, {{3042, none}, {3043, none}}},
};

// Rows of container 5000 stand among the page's own rows, but addRows selects by container, so
// only the order among rows of the same container has an effect. The 5000 rows are reached through
// the watermarkEdit row, which names 5000 as the dialog it opens; without that entry none of them
// would be built.
constexpr Row kPage6000[] = {
    {page, M::picture, {{6019, none}}},
    {page, M::scrollNumber, {{6021, 505}, {6022, 505}, {6023, 506}}},
    {page, M::indicator, {{6025, none}}, 0, 0x4000002B, 0x4000002C},
    {page, M::outputPaper, {{6024, 507}, {6033, 508}, {6034, 509}}},
    {page, M::indicator, {{6026, none}}, 0, 0x40000031, 0x40000032},
    {page, M::watermarkMode, {{6012, 503}}},
    {page, M::watermarkSelection, {{6011, 501}}},
    {page, M::indicator, {{6014, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 0},
    {5000, M::watermarkFont, {{5012, 515}, {5014, 516}, {5019, 517}, {5027, 523}}},
    {5000, M::watermarkList, {{5002, 510}, {5003, 511}, {5004, 512}, {5006, 521}}},
    {5000, M::watermarkSize, {{5016, 518}, {5017, 518}}},
    {5000, M::watermarkAngle, {{5008, 513}, {5009, 514}, {5021, 519}, {5022, 520}, {5028, 524}}},
    {5000, M::indicator, {{5020, none}}, 0, 0x4000005E, 0x4000005F},
    {5000, M::finishingPreview, {{1070, 901}}},
    {page, M::watermarkEdit, {{6013, 502}}, 5000},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
};

// Control ids need to be unique only within one dialog: 2021 is used here, on page 4000 and on
// page 7000, each time with another help id (210, 401 and 606).
constexpr Row kPage2000[] = {
    {page, M::sectionTab, {{2010, 216}, {2011, none}, {2012, none}}},
    {page, M::alternateSource, {{2022, 214}, {2023, 214}}},
    {page, M::backCover,
     {{2056, 0xA98673}, {2057, 0xA98671}, {2058, 0xA98670}, {2059, none}, {2060, none}, {2013, none}, {2019, none},
      {2017, none}}},
    {page, M::paperSize, {{2015, 202}, {2014, 215}}},
    {page, M::indicator, {{2024, none}}, 0, 0x40000046, 0x40000047},
    {8000, M::customSizeName, {{2050, 218}, {2051, 217}, {8, none}, {1, none}}},
    {8000, M::customHeight, {{11421, 211}, {11422, 211}, {11431, none}, {11433, none}}},
    {8000, M::customWidth, {{11411, 212}, {11412, 212}, {11430, none}, {11432, none}}},
    {8000, M::customUnit, {{2052, 213}}},
    {page, M::customSizeButton, {{2016, 206}}, 8000},
    {page, M::mediaType, {{2018, 203}}},
    {page, M::paperSource, {{2020, 205}}},
    {page, M::sourcePicture, {{2021, 210}}},
    {page, M::indicator, {{2025, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
};

// The jobIdentification row holds 17 items, exactly maxItems, which leaves the one spare entry
// that ends its table. An eighteenth item would take that end away, so maxItems has to grow before
// this row does.
constexpr Row kPage4000[] = {
    {11000, M::jobIdentification,
     {{11003, 413}, {11004, 421}, {11005, 415}, {11006, 416}, {11007, 417}, {11018, 420}, {11009, 418},
      {11010, none}, {11011, 419}, {11019, none}, {11012, none}, {11013, 414}, {11015, none}, {11017, none},
      {11008, none}, {11016, none}, {11020, none}}},
    {page, M::jobStorageButton, {{4017, none}, {4018, 410}, {4019, 411}}, 11000},
    {page, M::outputBin, {{4009, none}, {4021, none}, {4022, 402}, {4023, none}, {4024, none}}},
    {page, M::binPicture, {{2021, 401}}},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
};

// These rows carry no language mark because the choice is made for the whole page:
// GPageCatalogue::isBuilt accepts 6500 only with PostScript.
constexpr Row kPage6500[] = {
    {page, M::pairedChoice, {{6528, none}, {6514, 802}, {6529, none}, {6515, 803}}},
    {page, M::choiceAndFlags, {{6527, none}, {6523, 805}, {6531, 808}, {6532, 809}}},
    {6700, M::indicator, {{6707, none}}, 0, 0x40000073, 0x40000076},
    {6700, M::fiveFlags, {{6704, 830}, {6705, 831}, {6706, 832}, {6701, 828}, {6702, 829}}},
    {page, M::subDialogButton, {{6530, 817}}, 6700},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
};

constexpr Row kPage1000[] = {
    {page, M::copies, {{1021, 101}, {1022, 101}, {1024, 101}, {1023, 101}}},
    {page, M::orientation, {{1031, 102}, {1032, 103}, {1033, 104}}},
    {page, M::aboutOpener, {{1050, 105}}},
    {page, M::aboutButton, {{11525, none}}},
    {page, M::finishingPreview, {{1070, 901}}},
    {page, M::quickset, {{1011, 902}, {1012, 903}}},
    {page, M::indicator, {{1013, none}}, 0, SettingKey::accessState, SettingKey::accessMessage, 1},
};

// Device pages close with the aboutButton row alone; the finishing preview and Quickset rows
// belong to the document pages.
constexpr Row kPage12000[] = {
    {page, M::trayMediaType, {{12003, 701}, {12006, 702}, {12008, 703}, {12009, 704}}},
    {page, M::aboutButton, {{11525, none}}},
};

// Sub-dialogs 7100 to 7300 are made by the font installer's opener and the
// controls inside them; their controls are listed with those classes.
constexpr Row kPage7000[] = {
    {page, M::indicator, {{7021, none}}, 0, 0x4000003D, 0x4000003E},
    {page, M::accessoryFlag, {{7022, 601}}},
    {page, M::value918CheckBox, {{7039, 632}}},
    {page, M::value310CheckBox, {{7024, 609}}},
    {page, M::duplexUnit, {{7023, 607}}},
    {page, M::outputDevice, {{7033, 602}, {7036, 603}, {7035, 603}}},
    {page, M::inputAccessory, {{7037, 604}}},
    {7500, M::decimalSpin, {{7041, 608}, {7042, 608}}},
    {7500, M::dependentPair, {{7046, 610}, {7061, 617}}},
    {7500, M::value451CheckBox, {{7062, 307}}},
    {7500, M::fontInstallerOpener, {{7071, none}, {7047, 614}, {7048, 615}}, 7100},
    {page, M::subDialogButton, {{7049, 628}}, 7500},
    {page, M::indicator, {{7051, none}}, 0, 0x40000040, 0x40000041},
    {page, M::updateFromPrinter, {{7052, 605}}},
    {page, M::printerPicture, {{2021, 606}}},
    {page, M::aboutButton, {{11525, none}}},
};

// makeSubDialog looks a dialog up here by its nominal id, so an id that a row opens but that has
// no entry gives no dialog. An entry marked madeByOpener has the same result on purpose: the
// fontInstallerOpener row names 7100, yet nothing is built for it here.
constexpr SubDialog kSubDialogs[] = {
    {3500, 3000, GDialogPage::noPageHelp, false},
    {qualityDetails, 3000, 332, false},
    {8000, 2000, 219, false},
    {11000, 4000, 412, false},
    {6700, 6500, 816, false},
    {5000, 6000, 522, false},
    {7500, 7000, 618, false},
    {7100, 7000, 616, true},
    {7200, 7000, GDialogPage::noPageHelp, true},
    {7300, 7000, GDialogPage::noPageHelp, true},
};

/// The details button of a printer language without a details dialog:
/// shown, disabled, opening nothing.
class GUnavailableDetailsButton final : public GQualityDetailsButton {
public:
    // The dialog given to the base is bare: it does not pass through addRows and so holds no
    // controls from the tables. 332 repeats the help base of the qualityDetails entry in
    // kSubDialogs.
    GUnavailableDetailsButton(GSettingsSession& session, const GControlTableEntry* table)
        : GQualityDetailsButton(session, table, new GSubDialog(qualityDetails, session, 1, 332))
    {
    }
    // State 1 whatever the settings say, so that no refresh can enable the button.
    void updateState() override { setState(1); }
    // Reports every message as not handled and leaves the base class out, so a click cannot reach
    // the code that opens the dialog.
    int onMessage(std::uint32_t, std::uintptr_t, std::intptr_t) override { return 0; }
};

// Creates the control for one row, or returns null for a Make value without a case, which addRows
// skips. `sub` still belongs to the caller during the call and may be null. Once a control comes
// back, addRows gives up the dialog, so a row that opens a table-built dialog needs a case that
// passes `sub` on; otherwise nobody would own it. The cases doing so are stapleOptionsButton,
// qualityDetails, watermarkEdit, customSizeButton, jobStorageButton and subDialogButton.
GOptionControl* makeControl(const Row& row, GSettingsSession& s, GSubDialog* sub)
{
    // Controls get a pointer into the row itself. The rows are static constants, so it stays valid
    // for as long as any control lives; a row built on the stack would not do.
    const GControlTableEntry* t = row.items;
    switch (row.make) {
    case M::itemPlacement: return new GItemPlacementControl(new GItemPlacementBinding(s), t);
    case M::checkPair: return new GCheckPairControl(new GDuplexBinding(s), t);
    case M::indicator:
        return new GConflictIndicatorControl(new GConflictIndicatorBinding(s, row.stateKey, row.messageKey), t,
                                             row.variant);
    case M::bookletCombo: return new GBookletComboControl(s, t);
    case M::pagesPerSheet: return new GPagesPerSheetControl(s, t);
    case M::staplingCheckBox: return new GStaplingCheckBox(s, t);
    case M::binderCheckBox: return new GBinderCheckBox(s, t);
    case M::stapleOption: return new GStapleOptionControl(s, t);
    case M::finishingPreview: return new GFinishingPreviewControl(new GFinishingPreviewSource(s), t);
    case M::stapleOptionsButton: return new GStapleOptionsButton(new GStapleOptionsButtonBinding(s), sub, t);
    case M::printQuality: return new GPrintQualityControl(s, t);
    case M::qualityModeText: return new GQualityModeText(s, t);
    case M::plainCheckBox: return new GPlainCheckBox(s, t);
    case M::halftone: return new GHalftoneControl(s, t);
    case M::exclusiveOption: return new GExclusiveOptionCheckBox(s, t);
    case M::twoChoiceRadio: return new GTwoChoiceRadio(s, t);
    case M::fourChoiceRadio: return new GFourChoiceRadio(s, t);
    case M::value277CheckBox: return new GValue277CheckBox(s, t);
    case M::optionalCheckBox: return new GOptionalCheckBox(s, t);
    case M::resolutionCombo: return new GResolutionComboControl(s, t);
    case M::radioPair: return new GRadioPairControl(s, t);
    case M::qualityDetails:
        // `sub` is null here when makeSubDialog found no template for the language, as with
        // Language::other.
        return sub != nullptr ? new GQualityDetailsButton(s, t, sub) : new GUnavailableDetailsButton(s, t);
    case M::lightenCheckBox: return makeLightenCheckBox(s, t);
    case M::colourMode: return new GColourModeRadio(s, t);
    case M::aboutButton: return new GAboutButton(new GAboutBinding(s), t);
    case M::quickset: return new GQuicksetControl(s, t);
    case M::picture: return new GPictureControl(s, t);
    case M::scrollNumber: return new GScrollNumberControl(new GScaleBinding(s), t);
    case M::outputPaper: return new GOutputPaperControl(s, t);
    case M::watermarkMode: return new GWatermarkModeCheckBox(new GWatermarkModeBinding(s), t);
    case M::watermarkSelection: return new GWatermarkSelectionControl(s, t);
    case M::watermarkFont: return new GWatermarkFontControl(s, t);
    case M::watermarkList: return new GWatermarkListControl(s, t);
    case M::watermarkSize: return new GWatermarkSizeControl(s, t);
    case M::watermarkAngle: return new GWatermarkAngleControl(s, t);
    case M::watermarkEdit: return new GWatermarkEditButton(s, sub, t);
    case M::sectionTab: return new GSectionTabControl(s, t);
    case M::alternateSource: return new GAlternateSourceCheckBox(s, t);
    case M::backCover: return new GBackCoverControl(s, t);
    case M::paperSize: return new GPaperSizeControl(s, t);
    case M::customSizeName: return new GCustomSizeNameControl(s, t);
    case M::customHeight: return new GCustomHeightControl(s, t);
    case M::customWidth: return new GCustomWidthControl(s, t);
    case M::customUnit: return new GCustomUnitControl(s, t);
    case M::customSizeButton: return new GCustomSizeButton(s, t, sub);
    case M::mediaType: return new GMediaTypeControl(s, t);
    case M::paperSource: return new GPaperSourceControl(s, t);
    case M::sourcePicture: return new GPrinterPictureControl(new GPaperSourcePictureBinding(s), t, 1);
    case M::jobIdentification: return new GJobIdentificationControl(s, t);
    case M::jobStorageButton: return new GJobStorageButton(s, sub, t, 1);
    case M::outputBin: return new GOutputBinControl(s, t);
    case M::binPicture: return new GPrinterPictureControl(new GOutputBinPictureBinding(s), t, 1);
    case M::pairedChoice: return new GPairedChoiceControl(s, t);
    case M::choiceAndFlags: return new GChoiceAndFlagsControl(s, t);
    case M::fiveFlags: return new GFiveFlagsControl(s, t);
    case M::subDialogButton: return new GSubDialogButton(new GOptionBinding(s), sub, t);
    case M::copies: return new GNumericSpinControl(s, t);
    case M::orientation: return new GOrientationControl(s, t);
    case M::aboutOpener: return new GAboutOpenerControl(new GAboutBinding(s), t);
    case M::trayMediaType: return new GTrayMediaTypeControl(s, t);
    case M::accessoryFlag: return new GAccessoryFlagCheckBox(s, t);
    case M::value918CheckBox: return new GValue918CheckBox(s, t);
    case M::value310CheckBox: return new GValue310CheckBox(s, t);
    case M::duplexUnit: return new GDuplexUnitCheckBox(s, t);
    case M::outputDevice: return new GOutputDeviceControl(s, t);
    case M::inputAccessory: return new GInputAccessoryControl(s, t);
    case M::decimalSpin: return new GDecimalSpinControl(s, t);
    case M::dependentPair: return new GDependentCheckPair(s, t);
    case M::value451CheckBox: return new GValue451CheckBox(s, t);
    case M::fontInstallerOpener: return new GFontInstallerOpener(s); // its table is the row's
    case M::updateFromPrinter: return new GUpdateFromPrinterButton(s, t);
    case M::printerPicture: return new GPrinterPictureControl(new GPaperSourcePictureBinding(s), t, 0);
    }
    return nullptr;
}

// What stays the same through one run of build, passed down the recursion while target and
// container change. It refers to the session without owning it and lives only as long as the call.
struct Build {
    std::span<const Row> rows;
    GSettingsSession& session;
    Language language;
};

// Tests the language mark of a row. Language::other matches neither marked kind, so only rows
// marked always would pass for it.
bool applies(const Row& row, Language language)
{
    switch (row.only) {
    case Only::always:
        return true;
    case Only::pclDetails:
        return language == Language::pcl;
    case Only::postScriptDetails:
        return language == Language::postScript;
    }
    return false;
}

// Declared ahead because makeSubDialog and addRows call each other. The recursion ends only
// because no dialog opens itself or one that leads back to it. The deepest chain in the tables is
// page 7000, then 7500, whose opener row names 7100, where makeSubDialog returns null.
void addRows(const Build& b, GDialogPage& target, std::uint16_t container);

/// The sub-dialog `id` with its controls; null when the opener makes its own
/// or, for the quality details, when the language has none.
std::unique_ptr<GSubDialog> makeSubDialog(const Build& b, std::uint16_t id)
{
    const auto* entry = std::find_if(std::begin(kSubDialogs), std::end(kSubDialogs),
                                     [id](const SubDialog& d) { return d.templateId == id; });
    if (entry == std::end(kSubDialogs) || entry->madeByOpener)
        return nullptr;
    std::uint16_t templateId = id;
    // Only the quality details have a template that depends on the language: PostScript turns 9000
    // into 13000, and 0 means that there is no dialog to build.
    if (id == qualityDetails) {
        templateId = qualityTemplate(b.language);
        if (templateId == 0)
            return nullptr;
    }
    auto dialog = std::make_unique<GSubDialog>(templateId, b.session, 1, entry->helpBaseId);
    // Passes the nominal id, not templateId: the rows are filed under 9000 for both languages, so
    // looking for 13000 would find none and leave the PostScript dialog empty.
    addRows(b, *dialog, id);
    return dialog;
}

void addRows(const Build& b, GDialogPage& target, std::uint16_t container)
{
    // Counts the rows by container alone, before the language test, so the figure is an upper
    // bound. For the quality details it is 11, of which 10 are added with PCL and 7 with
    // PostScript.
    target.reserveControls(static_cast<std::size_t>(
        std::count_if(b.rows.begin(), b.rows.end(), [container](const Row& row) { return row.container == container; })));
    for (const Row& row : b.rows) {
        if (row.container != container || !applies(row, b.language))
            continue;
        // Built before the control because the control's constructor takes the pointer. Until the
        // control exists the dialog is owned here.
        std::unique_ptr<GSubDialog> sub = row.opens != 0 ? makeSubDialog(b, row.opens) : nullptr;
        std::unique_ptr<GOptionControl> control(makeControl(row, b.session, sub.get()));
        // Leaving the iteration here destroys a dialog already built for the row, as it has not
        // been released yet.
        if (control == nullptr)
            continue;
        static_cast<void>(sub.release()); // adopted by the control
        target.addControl(control.release());
    }
}

} // namespace

// The span refers to static tables and stays valid for the whole run. For an unknown page id it is
// empty, so build adds nothing and reports no error. A new page needs a case here as well as its
// entry in GPageCatalogue.
std::span<const Row> rows(std::uint16_t pageId) noexcept
{
    switch (pageId) {
    case 3000: return kPage3000;
    case 6000: return kPage6000;
    case 2000: return kPage2000;
    case 4000: return kPage4000;
    case 6500: return kPage6500;
    case 1000: return kPage1000;
    case 12000: return kPage12000;
    case 7000: return kPage7000;
    }
    return {};
}

std::span<const SubDialog> subDialogs() noexcept
{
    return kSubDialogs;
}

// The 0 for Language::other travels through makeSubDialog as a null dialog and ends in makeControl
// as a GUnavailableDetailsButton.
std::uint16_t qualityTemplate(Language language) noexcept
{
    switch (language) {
    case Language::pcl: return qualityDetails;
    case Language::postScript: return postScriptQualityDetails;
    case Language::other: return 0;
    }
    return 0;
}

void build(GDialogPage& page, GSettingsSession& session, Language language)
{
    // The table follows from the dialog's own template id, so a page must be created with one of
    // the ids that rows() knows.
    const Build b{rows(page.templateId()), session, language};
    addRows(b, page, onPage);
}

} // namespace GPageContents
