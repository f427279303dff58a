#pragma once
// What each property page and each sub-dialog a page control opens is made
// of: one constant table per page, a row per control in the order the page
// attaches, refreshes and broadcasts to them, and one builder that turns any
// table into controls.

#include "GOptionControl.h"
#include "GPageCatalogue.h"

#include <cstdint>
#include <span>

class GDialogPage;
class GSettingsSession;

namespace GPageContents {

/// The printer language the quality details follow.
using Language = GPageCatalogue::Language;

/// The control class of a row, with its binding. One value per pair of the
/// tables; the builder has one line making each.
enum class Make : std::uint8_t {
    itemPlacement,      ///< GItemPlacementControl on GItemPlacementBinding
    checkPair,          ///< GCheckPairControl on GDuplexBinding
    indicator,          ///< GConflictIndicatorControl on GConflictIndicatorBinding
    bookletCombo,       ///< GBookletComboControl on GBookletBinding
    pagesPerSheet,      ///< GPagesPerSheetControl on GPagesPerSheetBinding
    staplingCheckBox,   ///< GStaplingCheckBox on GStaplingBinding
    binderCheckBox,     ///< GBinderCheckBox on GBinderOptionBinding
    stapleOption,       ///< GStapleOptionControl on GStapleOptionBinding
    finishingPreview,   ///< GFinishingPreviewControl on GFinishingPreviewSource
    stapleOptionsButton, ///< GStapleOptionsButton on GStapleOptionsButtonBinding
    printQuality,       ///< GPrintQualityControl on GPrintQualityBinding
    qualityModeText,    ///< GQualityModeText on GPrintQualityBinding
    plainCheckBox,      ///< GPlainCheckBox on GPlainValueBinding
    halftone,           ///< GHalftoneControl on GHalftoneBinding
    exclusiveOption,    ///< GExclusiveOptionCheckBox on GExclusiveOptionBinding
    twoChoiceRadio,     ///< GTwoChoiceRadio on GTwoChoiceBinding
    fourChoiceRadio,    ///< GFourChoiceRadio on GFourChoiceBinding
    value277CheckBox,   ///< GValue277CheckBox on GValue277Binding
    optionalCheckBox,   ///< GOptionalCheckBox on GOptionalValueBinding
    resolutionCombo,    ///< GResolutionComboControl on GResolutionBinding
    radioPair,          ///< GRadioPairControl on GResolutionOptionBinding
    qualityDetails,     ///< GQualityDetailsButton on GPrintQualityBinding
    lightenCheckBox,    ///< GValueCheckBox on GLightenBinding
    colourMode,         ///< GColourModeRadio on GColourModeBinding
    aboutButton,        ///< GAboutButton on GAboutBinding
    quickset,           ///< GQuicksetControl on GQuicksetBinding
    picture,            ///< GPictureControl on GOptionBinding
    scrollNumber,       ///< GScrollNumberControl on GScaleBinding
    outputPaper,        ///< GOutputPaperControl on GOutputPaperSwitchBinding
    watermarkMode,      ///< GWatermarkModeCheckBox on GWatermarkModeBinding
    watermarkSelection, ///< GWatermarkSelectionControl on GWatermarkSelectionBinding
    watermarkFont,      ///< GWatermarkFontControl on GWatermarkBinding
    watermarkList,      ///< GWatermarkListControl on GWatermarkBinding
    watermarkSize,      ///< GWatermarkSizeControl on GWatermarkBinding
    watermarkAngle,     ///< GWatermarkAngleControl on GWatermarkBinding
    watermarkEdit,      ///< GWatermarkEditButton on GWatermarkBinding
    sectionTab,         ///< GSectionTabControl on GPaperSectionBinding
    alternateSource,    ///< GAlternateSourceCheckBox on GAlternateSourceBinding
    backCover,          ///< GBackCoverControl on GBackCoverBinding
    paperSize,          ///< GPaperSizeControl on GPaperSizeBinding
    customSizeName,     ///< GCustomSizeNameControl on GCustomPaperSizeBinding
    customHeight,       ///< GCustomHeightControl on GCustomPaperSizeBinding
    customWidth,        ///< GCustomWidthControl on GCustomPaperSizeBinding
    customUnit,         ///< GCustomUnitControl on GCustomPaperSizeBinding
    customSizeButton,   ///< GCustomSizeButton on GCustomPaperSizeBinding
    mediaType,          ///< GMediaTypeControl on GMediaTypeBinding
    paperSource,        ///< GPaperSourceControl on GPaperSourceBinding
    sourcePicture,      ///< GPrinterPictureControl on GPaperSourcePictureBinding, clickable
    jobIdentification,  ///< GJobIdentificationControl on GJobIdentificationBinding
    jobStorageButton,   ///< GJobStorageButton on GJobStorageBinding
    outputBin,          ///< GOutputBinControl on GOutputBinBinding
    binPicture,         ///< GPrinterPictureControl on GOutputBinPictureBinding, clickable
    pairedChoice,       ///< GPairedChoiceControl on GPairedChoiceBinding
    choiceAndFlags,     ///< GChoiceAndFlagsControl on GChoiceAndFlagsBinding
    fiveFlags,          ///< GFiveFlagsControl on GFiveFlagsBinding
    subDialogButton,    ///< GSubDialogButton on GOptionBinding
    copies,             ///< GNumericSpinControl on the copies binding
    orientation,        ///< GOrientationControl on GOrientationBinding
    aboutOpener,        ///< GAboutOpenerControl on GAboutBinding
    trayMediaType,      ///< GTrayMediaTypeControl on GTrayMediaTypeBinding
    accessoryFlag,      ///< GAccessoryFlagCheckBox on GAccessoryFlagBinding
    value918CheckBox,   ///< GValue918CheckBox on GValue918Binding
    value310CheckBox,   ///< GValue310CheckBox on GValue310Binding
    duplexUnit,         ///< GDuplexUnitCheckBox on GDuplexUnitBinding
    outputDevice,       ///< GOutputDeviceControl on GOutputDeviceBinding
    inputAccessory,     ///< GInputAccessoryControl on GInputAccessoryBinding
    decimalSpin,        ///< GDecimalSpinControl on GValue307RangeBinding
    dependentPair,      ///< GDependentCheckPair on GValue239Binding
    value451CheckBox,   ///< GValue451CheckBox on GValue451Binding
    fontInstallerOpener, ///< GFontInstallerOpener on GMassStorageBinding (makes sub-dialogs 7100-7300)
    updateFromPrinter,  ///< GUpdateFromPrinterButton on GPrinterQueryBinding
    printerPicture,     ///< GPrinterPictureControl on GPaperSourcePictureBinding, not clickable
};

/// Which quality details template a row is built with.
enum class Only : std::uint8_t { always, pclDetails, postScriptDetails };

/// Help id "none".
inline constexpr std::uint32_t none = 0xFFFFFFFFu;
/// Container of a row placed on the page itself.
inline constexpr std::uint16_t onPage = 0;
/// The nominal id of the quality details sub-dialog (13000 for PostScript).
inline constexpr std::uint16_t qualityDetails = 9000;
inline constexpr std::uint16_t postScriptQualityDetails = 13000;
/// Most entries a row's control table holds.
inline constexpr int maxItems = 17;

struct Row {
    std::uint16_t container;              ///< onPage, or the sub-dialog the control is added to
    Make make;
    GControlTableEntry items[maxItems + 1]; ///< the control table; unused entries end it
    std::uint16_t opens = 0;              ///< the sub-dialog the control opens, 0 none
    std::uint32_t stateKey = 0;           ///< indicators: the UI-state value shown
    std::uint32_t messageKey = 0;         ///< indicators: the UI-state message
    std::int16_t variant = 0;             ///< indicators: 1 the access-rights pictures
    Only only = Only::always;
};

struct SubDialog {
    std::uint16_t templateId; ///< qualityDetails stands for 9000 or 13000
    std::uint16_t page;
    std::uint16_t helpBaseId;
    /// Made, with its controls, by the control that opens it (not from a table).
    bool madeByOpener;
};

/// The rows of page `pageId` in order, sub-dialog rows included; empty for
/// a page this library does not build.
std::span<const Row> rows(std::uint16_t pageId) noexcept;
/// Every sub-dialog.
std::span<const SubDialog> subDialogs() noexcept;
/// The template the quality details use for `language`; 0 for none.
std::uint16_t qualityTemplate(Language language) noexcept;

/// Adds the controls of the table of `page` (by its template id) to it,
/// each sub-dialog built first and handed to the control that opens it.
/// With a language of no known class the quality details button comes
/// disabled and opens nothing.
void build(GDialogPage& page, GSettingsSession& session, Language language);

} // namespace GPageContents
