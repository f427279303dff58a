#pragma once
// The keys of the stored trees: printer settings (groups 362 to 368 and what
// they hold), the document and page states the back-ends read, the printer
// configuration and its capabilities, and the user-interface state keys the
// property sheets write beside the settings. A key a part reads is added
// here and named from here; tools/setting-keys.py (drv.setting.keys) refuses
// a key constant spelled anywhere else.
//
// Plain constants, one copy per file, as in GDevModePrivate.h.

#include <cstdint>
#include <string_view>

namespace SettingKey {

// ---- Trees of the driver data file and of the printer settings --------------

/// A user-interface library of the default settings (list 63 of 359).
constexpr std::uint32_t uiLibraryList = 63;
/// The list of add-on peripherals of the printer.
constexpr std::uint32_t addOnList = 64;
/// The model peripheral of the printer; its configuration is the printer's.
constexpr std::uint32_t modelPeripheral = 76;
/// Input-bin mappings of the driver data file.
constexpr std::uint32_t inputBinMappings = 84;
/// The language's codes of the trays (tray id, code) in the back-end's configuration.
constexpr std::uint32_t paperSourceCodes = 85;
/// The list of paper-handling devices (trays, feeders, bins) of the configuration.
constexpr std::uint32_t paperHandlingDevices = 90;
/// The printer-language back-end among the peripherals.
constexpr std::uint32_t printerLanguage = 101;
/// The PJL peripheral of the printer.
constexpr std::uint32_t pjl = 106;
/// The media pool (the printer's papers, one medium per size and resolution).
constexpr std::uint32_t mediaPool = 189;
/// The default medium of a media pool.
constexpr std::uint32_t defaultMedium = 190;
/// Paper-size mappings (Windows paper code to driver code) of the driver data file.
constexpr std::uint32_t paperSizeMappings = 191;
/// The page-size table: each paper code in the language's own terms.
constexpr std::uint32_t pageSizeTable = 192;
/// Named sources: associations of a media-type id and a name.
constexpr std::uint32_t namedSources = 193;
/// Media-type mappings of the driver data file.
constexpr std::uint32_t mediaTypeMappings = 194;
/// The alternate media list, offered when setting 711 is on.
constexpr std::uint32_t alternateMediaList = 195;
/// The media-type table: each media type in the language's own terms.
constexpr std::uint32_t mediaTypeTable = 196;
/// A peripheral's configuration.
constexpr std::uint32_t configuration = 198;
/// Copy range the printer takes (1 to the maximum).
constexpr std::uint32_t copyRange = 199;
/// Printer memory (hundredths of a megabyte), also the installed-memory range.
constexpr std::uint32_t printerMemory = 202;
/// Duplex setting range the printer takes (0 to the maximum).
constexpr std::uint32_t duplexRange = 203;
/// Duplex unit: installed (1) or absent.
constexpr std::uint32_t duplexUnit = 204;
/// Supported orientation angles.
constexpr std::uint32_t orientationAngles = 205;
/// Resolution entries (each with 323, 324, 325 and optionally 902).
constexpr std::uint32_t resolutionList = 206;
/// Alternate colour optimisation, copied with 295.
constexpr std::uint32_t alternateColourOptimisation = 208;
/// Operating mode of a paper-handling device (an output device's mode entry).
constexpr std::uint32_t deviceMode = 213;
/// Resolution of a print-quality preset.
constexpr std::uint32_t presetResolution = 222;
/// Tintavo colour settings (the alternate of 295).
constexpr std::uint32_t alternateTintavo = 227;
/// Installed options the printer reported (memory, duplex unit, status, media names, devices).
constexpr std::uint32_t installedOptions = 228;
/// The model the network agent reported.
constexpr std::uint32_t agentModel = 229;
/// The models the driver accepts from the network agent.
constexpr std::uint32_t agentAcceptedModels = 230;
/// Collation supported (non-zero).
constexpr std::uint32_t collateSupport = 231;
/// Number range of devices the network agent reports.
constexpr std::uint32_t agentDeviceRange = 232;
/// Number range of inputs the network agent reports.
constexpr std::uint32_t agentInputRange = 233;
/// Number range of outputs the network agent reports.
constexpr std::uint32_t agentOutputRange = 234;
/// Number range of disks the network agent reports.
constexpr std::uint32_t agentDiskRange = 236;

// ---- Peripheral states ---------------------------------------------------------

/// A peripheral's default state.
constexpr std::uint32_t peripheralState = 243;
/// The graphic state (the graphic bundle) of a state.
constexpr std::uint32_t graphicState = 244;
/// The document state; as a printer's document defaults too.
constexpr std::uint32_t documentState = 246;
/// The page state; as a printer's page defaults too.
constexpr std::uint32_t pageState = 256;

// ---- Graphic bundle ------------------------------------------------------------

/// The brush of a graphic bundle.
constexpr std::uint32_t brush = 154;
/// The pen of a graphic bundle.
constexpr std::uint32_t pen = 160;
/// The line cap of a graphic bundle.
constexpr std::uint32_t lineCap = 166;
/// The line joint of a graphic bundle.
constexpr std::uint32_t lineJoint = 172;
/// The clip of a graphic bundle (the page clip by default).
constexpr std::uint32_t clip = 177;
/// The fill mode of a graphic bundle.
constexpr std::uint32_t fillMode = 182;
/// The raster operation of a graphic bundle.
constexpr std::uint32_t rasterOperation = 183;

// ---- Job settings --------------------------------------------------------------

/// PJL text inserted unchanged into the job header (the mailbox's output-bin processing).
constexpr std::uint32_t pjlText = 240;
/// Manual duplex mode: 0 off, 1 or 2 the face to plan for, 3 the output bin's face; PJL PRINTONBACKSIDE.
constexpr std::uint32_t manualDuplex = 245;
/// Job copies: PJL QTY and the PostScript copy count.
constexpr std::uint32_t jobCopies = 247;
/// Output bin (bin id).
constexpr std::uint32_t outputBin = 248;
/// Resolution group holding 323 (x dpi), 324 (y dpi), 325 and 902.
constexpr std::uint32_t resolution = 249;
/// Resolution enhancement: PJL RET 0 off, 1 light, 2 medium, 3 dark, 4 on; PostScript post-rendering enhance.
constexpr std::uint32_t resolutionEnhancement = 250;
/// Page protection: PJL PAGEPROTECT.
constexpr std::uint32_t pageProtect = 251;
/// Economy mode: 0 off, 1 on (PJL ECONOMODE).
constexpr std::uint32_t economyMode = 252;
/// Duplex: 0 off, 1 short-edge binding, 2 long-edge binding.
constexpr std::uint32_t duplex = 253;
/// Colour mode the job start asks: 1, 2 or 3.
constexpr std::uint32_t colourModeOption = 255;
/// Page copies the back-end sends.
constexpr std::uint32_t pageCopies = 257;
/// Paper source of the first pages (driver tray id); 19 names the source by 261.
constexpr std::uint32_t paperSource = 258;
/// The page's medium, put in place of the paper size at job start.
constexpr std::uint32_t medium = 259;
/// Paper size (driver code, `qvjob papers` lists them).
constexpr std::uint32_t paperSize = 260;
/// Media-type (source) name of the first pages (string).
constexpr std::uint32_t firstPagesMediaType = 261;
/// Media-type (source) name of the later pages (string).
constexpr std::uint32_t laterPagesMediaType = 262;
/// Paper source of the later pages (driver tray id).
constexpr std::uint32_t laterPaperSource = 263;
/// 1: the later pages take their own source (263, 262).
constexpr std::uint32_t useLaterPaperSource = 264;
/// Orientation angle: 0 portrait, 90 landscape, 180, 270.
constexpr std::uint32_t orientation = 265;
/// Pages per sheet (in group 329).
constexpr std::uint32_t pagesPerSheet = 266;
/// Pages-per-sheet borders: 0 none, 1 drawn (in group 329).
constexpr std::uint32_t pageBorders = 267;
/// Pages-per-sheet order, 0 to 3 (in group 329).
constexpr std::uint32_t pageOrder = 268;
/// Scale, percent of the page (100 none).
constexpr std::uint32_t scalePercent = 269;
/// Output paper: 1 fits the page on the output paper 272.
constexpr std::uint32_t outputPaperSwitch = 270;
/// Fit-to-size mode.
constexpr std::uint32_t fitMode = 271;
/// Output paper size (driver code) of the fit-to-size page.
constexpr std::uint32_t outputPaperSize = 272;
/// The medium the fit-to-size filter fits onto.
constexpr std::uint32_t fitTargetMedium = 273;
/// A fixed input device's entry (a tray always installed).
constexpr std::uint32_t fixedInputEntry = 274;
/// The envelope feeder's entry.
constexpr std::uint32_t envelopeFeeder = 275;
/// The custom paper sizes of the printer settings (list).
constexpr std::uint32_t customPaperSizes = 276;
/// Pattern scaling: 1 scales patterns with the resolution.
constexpr std::uint32_t patternScaling = 277;
/// Stapling: 0 none, else the staple position (PJL STAPLE).
constexpr std::uint32_t stapling = 278;
/// Booklet: 0 off, 1 on, 2 mirrors the order within each sheet side.
constexpr std::uint32_t booklet = 279;
/// Booklet paper size (driver code).
constexpr std::uint32_t bookletPaper = 280;
/// The booklet's sheet medium.
constexpr std::uint32_t bookletSheetMedium = 281;
/// Held job's name (string, PJL JOBNAME).
constexpr std::uint32_t holdJobName = 282;
/// The user-interface state group of the settings.
constexpr std::uint32_t uiStateGroup = 283;
/// Held job's PIN (string of four digits, PJL HOLDKEY).
constexpr std::uint32_t holdKey = 284;
/// Paper-size unit shown: 0 inches, 1 millimetres.
constexpr std::uint32_t paperSizeUnit = 285;
/// Job hold: 0 off, 1 public hold, 2 proof, 3 store (private with 290), 4 private hold (PJL HOLD).
constexpr std::uint32_t jobHold = 287;
/// Booklet order variant.
constexpr std::uint32_t bookletOrder = 288;
/// Staple option (PJL STAPLEOPTION).
constexpr std::uint32_t stapleOption = 289;
/// Private held job: 1 the job waits for its PIN (PJL HOLDTYPE=PRIVATE).
constexpr std::uint32_t privateHold = 290;
/// Copies (1 to the printer's maximum).
constexpr std::uint32_t copies = 291;
/// Collate: 0 off, 1 on.
constexpr std::uint32_t collate = 292;
/// Layout option allowed by capability bit 0 of 112/135; 1 sets the job start's flag A.
constexpr std::uint32_t layoutOption = 293;
/// Colour setting present (non-zero).
constexpr std::uint32_t colourSettingPresent = 294;
/// Colour optimisation (Tintavo colour settings).
constexpr std::uint32_t colourOptimisation = 295;
/// Colour mode: 0 colour, 1 grey on a colour printer, 3 monochrome printer.
constexpr std::uint32_t colourMode = 296;
/// Raster compression.
constexpr std::uint32_t rasterCompression = 297;
/// Colour matching: 1 on.
constexpr std::uint32_t colourMatching = 298;
/// Colour choice: the source of the colour treatment.
constexpr std::uint32_t colourChoice = 304;
/// Installed printer memory of the device configuration.
constexpr std::uint32_t deviceMemory = 307;
/// The device collates (configuration).
constexpr std::uint32_t deviceCollates = 310;
/// An output accessory is present.
constexpr std::uint32_t accessoryPresent = 311;
/// Installed-options status: 0 no agent, 1 an agent, 2 read from the printer.
constexpr std::uint32_t installedOptionsStatus = 313;
/// Names of the output bins.
constexpr std::uint32_t binNames = 314;
/// The installed input accessory (device name).
constexpr std::uint32_t inputAccessory = 315;
/// The installed output accessory (device name).
constexpr std::uint32_t outputAccessory = 316;
/// Fonts on the printer's mass storage (configuration).
constexpr std::uint32_t massStorageFonts = 317;
/// An input device's entry.
constexpr std::uint32_t inputEntry = 318;
/// Horizontal resolution, dots per inch (in group 249).
constexpr std::uint32_t resolutionX = 323;
/// Vertical resolution, dots per inch (in group 249).
constexpr std::uint32_t resolutionY = 324;
/// Resolution index; 2 asks two bits per pixel (pre-rendering enhance) and selects a dither matrix.
constexpr std::uint32_t bitsPerPixel = 325;
/// The first print-quality preset.
constexpr std::uint32_t firstQualityPreset = 326;
/// The second print-quality preset.
constexpr std::uint32_t secondQualityPreset = 327;
/// The custom print quality.
constexpr std::uint32_t customQuality = 328;
/// Pages-per-sheet group holding 266, 267 and 268.
constexpr std::uint32_t pagesPerSheetGroup = 329;
/// Dither matrices of the configuration.
constexpr std::uint32_t ditherMatrices = 330;
/// Custom-size margins group (332 to 335).
constexpr std::uint32_t customSizeMargins = 331;
/// Colour capability: 1 monochrome, 2 colour.
constexpr std::uint32_t colourCapability = 339;
/// Colour-matching method.
constexpr std::uint32_t colourMatchingMethod = 350;
/// Colour-matching intent.
constexpr std::uint32_t colourMatchingIntent = 351;
/// The printer in the driver data file.
constexpr std::uint32_t printer = 353;
/// The configuration's default settings.
constexpr std::uint32_t defaultSettings = 359;
/// The settings a preset installs; the settings root of the stored settings.
constexpr std::uint32_t presetSettings = 360;
/// Page-setup group of the settings (the document state's template).
constexpr std::uint32_t pageSetupGroup = 362;
/// Page-state template group of the settings.
constexpr std::uint32_t pageStateGroup = 363;
/// Job options group of the settings.
constexpr std::uint32_t jobGroup = 364;
/// Device configuration group of the settings.
constexpr std::uint32_t deviceGroup = 365;
/// Watermark group of the settings (the definitions 378).
constexpr std::uint32_t watermarkGroup = 366;
/// Settings group 367.
constexpr std::uint32_t group367 = 367;
/// Settings group 368.
constexpr std::uint32_t group368 = 368;
/// The presets of the configuration.
constexpr std::uint32_t presetList = 369;
/// A preset's name.
constexpr std::uint32_t presetName = 370;
/// The language's name (string).
constexpr std::uint32_t languageName = 373;
/// Help file name (string).
constexpr std::uint32_t helpFile = 374;
/// Option-set template: one item per settings key a saved set copies.
constexpr std::uint32_t optionSetTemplate = 375;
/// Name of the quick set chosen.
constexpr std::uint32_t quickSetName = 376;
/// Quick-set selection state.
constexpr std::uint32_t quickSetSelection = 377;

// ---- Watermarks ----------------------------------------------------------------

/// Watermark definitions (list, in group 366).
constexpr std::uint32_t watermarkList = 378;
/// Watermark selection group (in group 364).
constexpr std::uint32_t watermarkSelection = 379;
/// A watermark definition.
constexpr std::uint32_t watermarkDefinition = 380;
/// Index of the watermark chosen; 0 names it by 383.
constexpr std::uint32_t watermarkIndex = 381;
/// Watermark mode: 0 every page, 1 first page only, 2 none.
constexpr std::uint32_t watermarkMode = 382;
/// Name of the watermark chosen (string).
constexpr std::uint32_t watermarkSelectedName = 383;
/// A watermark's name (string).
constexpr std::uint32_t watermarkName = 384;
/// A watermark's text (string).
constexpr std::uint32_t watermarkText = 385;
/// A watermark's face name (string).
constexpr std::uint32_t watermarkFace = 386;
/// A watermark's character set.
constexpr std::uint32_t watermarkCharset = 387;
/// A watermark's style: outline or filled.
constexpr std::uint32_t watermarkStyle = 388;
/// A watermark's weight.
constexpr std::uint32_t watermarkWeight = 389;
/// A watermark's size, points.
constexpr std::uint32_t watermarkSize = 390;
/// Range of a watermark's size.
constexpr std::uint32_t watermarkSizeRange = 391;
/// A watermark's width.
constexpr std::uint32_t watermarkWidth = 392;
/// A watermark's angle mode: diagonal, horizontal or its own angle 394.
constexpr std::uint32_t watermarkAngleMode = 393;
/// A watermark's angle, degrees.
constexpr std::uint32_t watermarkAngle = 394;
/// A watermark's horizontal offset.
constexpr std::uint32_t watermarkOffsetX = 396;
/// A watermark's vertical offset.
constexpr std::uint32_t watermarkOffsetY = 397;
/// A watermark's red, 0 to 255.
constexpr std::uint32_t watermarkRed = 398;
/// A watermark's green, 0 to 255.
constexpr std::uint32_t watermarkGreen = 399;
/// A watermark's blue, 0 to 255.
constexpr std::uint32_t watermarkBlue = 400;
/// A watermark's shade (0 black).
constexpr std::uint32_t watermarkShade = 403;

// ---- Configuration, continued --------------------------------------------------

/// The resource library of the configuration.
constexpr std::uint32_t resourceLibrary = 401;
/// The stored state of a command composite on disk.
constexpr std::uint32_t storedState = 406;
/// The font-state file of a command composite on disk.
constexpr std::uint32_t fontStateFile = 407;
/// The session handle of a command composite on disk.
constexpr std::uint32_t sessionHandle = 408;
/// The device-font list of a language's configuration ("AddedFonts").
constexpr std::uint32_t deviceFontList = 414;
/// The resident fonts of a language (one list).
constexpr std::uint32_t residentFontList = 424;
/// The predefined quick sets.
constexpr std::uint32_t predefinedQuickSets = 431;
/// A predefined quick set's name id.
constexpr std::uint32_t predefinedQuickSetName = 432;
/// The printer value the key service reads.
constexpr std::uint32_t keyServicePrinterValue = 434;
/// User name of a held job (string, PJL USERNAME).
constexpr std::uint32_t userName = 440;
/// Extended print area: 1 prints to the page's edge (PJL EDGETOEDGE, PCL 5e logical page).
constexpr std::uint32_t extendedPrintArea = 442;
/// Check-box option 444 of the sheets: -1 (its default) hides it, 1 checked.
constexpr std::uint32_t checkOption444 = 444;
/// Value 512 a preset may install.
constexpr std::uint32_t presetValue512 = 512;
/// Third paired choice of the TrueType and device-font options (PostScript).
constexpr std::uint32_t pairedChoice3 = 572;
/// PostScript option 573.
constexpr std::uint32_t postScriptOption573 = 573;
/// Smoothing: a value no printer language has a command for.
constexpr std::uint32_t smoothing = 585;
/// The path of the printer's font device (string).
constexpr std::uint32_t fontDevicePath = 445;
/// The driver's files the about box names (group).
constexpr std::uint32_t aboutFiles = 450;
/// The form-to-tray database.
constexpr std::uint32_t formToTray = 510;
/// Halftones of the configuration.
constexpr std::uint32_t halftoneList = 533;
/// Colour maps of the configuration.
constexpr std::uint32_t colourMapList = 537;
/// Capability bit set of the job start's flag C (bit 0 clear).
constexpr std::uint32_t flagCCapability = 565;

// ---- PostScript ----------------------------------------------------------------

/// TrueType download mode (PostScript): 0 Type 42, 1 Type 1 outlines, 2 bitmaps.
constexpr std::uint32_t trueTypeMode = 570;
/// Device-font restriction (PostScript): 2 (the default) searches only the resident fonts 424.
constexpr std::uint32_t deviceFonts = 571;
/// Binary data (PostScript): 1 sends binary.
constexpr std::uint32_t binaryData = 574;
/// Mirror (PostScript): 1 mirrors the page.
constexpr std::uint32_t mirror = 575;
/// Negative (PostScript): 1 prints the page negative, also grey only.
constexpr std::uint32_t negative = 576;
/// Ctrl-D before the job (PostScript): 1 sends it.
constexpr std::uint32_t ctrlDAtStart = 577;
/// Ctrl-D after the job (PostScript): 1 sends it.
constexpr std::uint32_t ctrlDAtEnd = 578;
/// PJL switch: 1 sends the PJL job header.
constexpr std::uint32_t pjlSwitch = 579;
/// ASCII85 data (PostScript): 1 encodes data ASCII85.
constexpr std::uint32_t ascii85 = 580;
/// Error handler (PostScript): 1 sends one.
constexpr std::uint32_t errorHandler = 581;
/// Halftone: 1 keeps the printer's screen, else 583 and 584 set it (PostScript); the quality mode.
constexpr std::uint32_t halftoneMode = 582;
/// Screen frequency, lines per inch (PostScript); the first quality value.
constexpr std::uint32_t screenFrequency = 583;
/// Screen angle, degrees (PostScript); the second quality value.
constexpr std::uint32_t screenAngle = 584;
/// Range of the screen frequency.
constexpr std::uint32_t screenFrequencyRange = 590;
/// Range of the screen angle.
constexpr std::uint32_t screenAngleRange = 591;
/// Date and time of the job (PJL).
constexpr std::uint32_t dateTime = 596;
/// Application PostScript mode: non-zero sends no DSC structure (PostScript); 1 sets the job option flag.
constexpr std::uint32_t applicationPostScript = 600;
/// Coordinate switching for the whole job.
constexpr std::uint32_t coordinateSwitching = 601;
/// Ink set (PostScript).
constexpr std::uint32_t inkSet = 605;
/// Ink sets of the configuration (PostScript).
constexpr std::uint32_t inkSetList = 607;
/// Spot colour (PostScript).
constexpr std::uint32_t spotColour = 608;
/// Spot colours of the configuration (PostScript).
constexpr std::uint32_t spotColourList = 609;
/// Binding finisher: the binding chosen (PJL FINISHER).
constexpr std::uint32_t binding = 612;
/// A binder is present.
constexpr std::uint32_t binderPresent = 613;

// ---- Page filters and back-end values ------------------------------------------

/// Number range of media names the network agent reports.
constexpr std::uint32_t agentMediaRange = 700;
/// The user's media-type names (list).
constexpr std::uint32_t userMediaTypes = 701;
/// Cleaning page (PJL).
constexpr std::uint32_t cleaning = 703;
/// Reverse order: 1 prints the last page first.
constexpr std::uint32_t reverseOrder = 710;
/// Alternate media: 1 offers list 195 and emulates margins by scaling.
constexpr std::uint32_t alternateMedia = 711;
/// Centred media: 1 prints on the physical medium only.
constexpr std::uint32_t centredMedia = 713;
/// Front-panel message asking the user to turn the stack, between the manual duplex's halves.
constexpr std::uint32_t panelText = 800;
/// Front-panel wait of the manual duplex's message (PJL OPMSG).
constexpr std::uint32_t panelWait = 801;
/// Value sent with the vendor-unique command of the document start (PCL).
constexpr std::uint32_t vendorValue = 900;
/// Quality level: 0 medium, 1 high, other low; the PCL 5e print-quality command's value.
constexpr std::uint32_t qualityLevel = 901;
/// Quality code of a resolution entry.
constexpr std::uint32_t qualityCode = 902;
/// Flip pages up on the manual duplex.
constexpr std::uint32_t flipPages = 905;
/// Temperature names of the trays (PJL).
constexpr std::uint32_t temperatureNames = 906;
/// Tray temperature (PJL).
constexpr std::uint32_t trayTemperature = 907;
/// Extended dither selection; the extended print quality.
constexpr std::uint32_t ditherSelection2 = 910;
/// Dither selection code; the print-quality code.
constexpr std::uint32_t ditherSelection3 = 911;
/// Number of paper-source sections.
constexpr std::uint32_t sourceSectionCount = 919;
/// Back cover: 0 none, 1 from its own source 921.
constexpr std::uint32_t backCover = 920;
/// The back cover's paper source (tray id).
constexpr std::uint32_t backCoverSource = 921;
/// Named paper sources offered.
constexpr std::uint32_t namedPaperSources = 922;
/// The last value chosen in the source list (tray id or named-source id); a media type imposed.
constexpr std::uint32_t lastSourceChoice = 923;
/// A watermark's level.
constexpr std::uint32_t watermarkLevel = 924;
/// A notice to show once.
constexpr std::uint32_t notice = 926;
/// Non-zero: portrait and landscape keep the 90/270 rotation.
constexpr std::uint32_t keepRotation = 929;
/// Temperature prefixes of the trays (PJL).
constexpr std::uint32_t temperaturePrefixes = 930;
/// Copy of the first-section source choice; selects the temperature prefix (PJL).
constexpr std::uint32_t firstSectionSource = 931;
/// Kilobytes added to each font download estimate.
constexpr std::uint32_t downloadOverhead = 932;
/// Non-zero: sizes failing the custom-size limits may be taken unchecked.
constexpr std::uint32_t uncheckedPaperSizes = 915;
/// Installed-option associations: a value of group 365 and the printer value it is read from.
constexpr std::uint32_t optionAssociations = 950;

// ---- Capabilities (under 112 of the configuration) -----------------------------

/// The capability group of the configuration.
constexpr std::uint32_t capabilities = 112;
/// Bit 1: the device option.
constexpr std::uint32_t deviceOptionCapability = 113;
/// Bit 9: the device option's rule.
constexpr std::uint32_t deviceOptionRuleCapability = 120;
/// Layout bits: bit 0 allows 293; bit 1 (colour mode 1) or 4: no page scaling.
constexpr std::uint32_t layoutCapability = 135;
/// Colour modes the flags may ask (bits 1 and 2); the fallback capability set.
constexpr std::uint32_t colourModeCapability = 136;
/// Colour-matching bits.
constexpr std::uint32_t colourMatchingCapability = 137;

// ---- User-interface state keys (beside the settings, never sent) ---------------

/// The custom medium being edited.
constexpr std::uint32_t customMediumState = 0x40000017;
/// The custom size's name.
constexpr std::uint32_t customSizeNameState = 0x40000018;
/// The paper size being edited.
constexpr std::uint32_t editedSizeState = 0x40000019;
/// Duplex rule: state.
constexpr std::uint32_t duplexRuleState = 0x4000001C;
/// Duplex rule: message.
constexpr std::uint32_t duplexRuleMessage = 0x4000001D;
/// Exported options' state.
constexpr std::uint32_t exportedOptionsState = 0x4000001F;
/// Pages-per-sheet rule: state.
constexpr std::uint32_t pagesPerSheetRuleState = 0x40000028;
/// Pages-per-sheet rule: message.
constexpr std::uint32_t pagesPerSheetRuleMessage = 0x40000029;
/// Scaling rule: state.
constexpr std::uint32_t scalingRuleState = 0x4000002B;
/// Scaling rule: message.
constexpr std::uint32_t scalingRuleMessage = 0x4000002C;
/// Booklet rule: state.
constexpr std::uint32_t bookletRuleState = 0x4000002E;
/// Booklet rule: message.
constexpr std::uint32_t bookletRuleMessage = 0x4000002F;
/// Output-paper rule: state.
constexpr std::uint32_t outputPaperRuleState = 0x40000031;
/// Output-paper rule: message.
constexpr std::uint32_t outputPaperRuleMessage = 0x40000032;
/// Finishing rule: state (stapling forbidden).
constexpr std::uint32_t finishingRuleState = 0x4000003A;
/// Finishing rule: message.
constexpr std::uint32_t finishingRuleMessage = 0x4000003B;
/// Installed-options rule: reading state.
constexpr std::uint32_t optionsReadState = 0x4000003D;
/// Installed-options rule: message.
constexpr std::uint32_t optionsReadMessage = 0x4000003E;
/// Installed-options rule: network agent state.
constexpr std::uint32_t optionsAgentState = 0x40000040;
/// Installed-options rule: message.
constexpr std::uint32_t optionsAgentMessage = 0x40000041;
/// Output bin and media rule: state (accessory bins forbidden).
constexpr std::uint32_t binMediaRuleState = 0x40000043;
/// Output bin and media rule: message.
constexpr std::uint32_t binMediaRuleMessage = 0x40000044;
/// Output-size rule: state.
constexpr std::uint32_t outputSizeRuleState = 0x40000046;
/// Output-size rule: message.
constexpr std::uint32_t outputSizeRuleMessage = 0x40000047;
/// Access rule: state (a control disabled, a conflict).
constexpr std::uint32_t accessState = 0x40000049;
/// Access rule: message.
constexpr std::uint32_t accessMessage = 0x4000004A;
/// Exclusive-option rule: state.
constexpr std::uint32_t exclusiveOptionRuleState = 0x4000004C;
/// Exclusive-option rule: message.
constexpr std::uint32_t exclusiveOptionRuleMessage = 0x4000004D;
/// Resolution rule: state.
constexpr std::uint32_t resolutionRuleState = 0x4000004F;
/// Paper-source and form-to-tray media rules: state.
constexpr std::uint32_t paperSourceRuleState = 0x40000052;
/// Paper section shown (second source); output-size state.
constexpr std::uint32_t paperSectionState = 0x40000054;
/// Device code of the device settings.
constexpr std::uint32_t deviceCodeState = 0x40000058;
/// Bin state of the device settings.
constexpr std::uint32_t binState = 0x4000005A;
/// The quick-set pool.
constexpr std::uint32_t quickSetPool = 0x4000005C;
/// Watermark limit: state.
constexpr std::uint32_t watermarkLimitState = 0x4000005E;
/// Watermark limit: message.
constexpr std::uint32_t watermarkLimitMessage = 0x4000005F;
/// Printer picture drawing: low word.
constexpr std::uint32_t pictureDrawingLow = 0x40000065;
/// Printer picture drawing: high word.
constexpr std::uint32_t pictureDrawingHigh = 0x40000066;
/// Quick-set handle: high word.
constexpr std::uint32_t quickSetHandleHigh = 0x4000006A;
/// Quick-set handle: low word.
constexpr std::uint32_t quickSetHandleLow = 0x4000006B;
/// Watermark handle: high word.
constexpr std::uint32_t watermarkHandleHigh = 0x4000006D;
/// Watermark handle: low word.
constexpr std::uint32_t watermarkHandleLow = 0x4000006E;
/// Job-identification state.
constexpr std::uint32_t jobIdentificationState = 0x40000074;
/// Binder rule: state.
constexpr std::uint32_t binderRuleState = 0x40000079;
/// Binder rule: message.
constexpr std::uint32_t binderRuleMessage = 0x4000007A;
/// Finishing rule: option state.
constexpr std::uint32_t finishingOptionState = 0x4000007F;
/// Finishing rule: option message.
constexpr std::uint32_t finishingOptionMessage = 0x40000080;

// ---- Further keys of the core ----------------------------------------------------

// ---- Further keys of the user-interface rules and framework ---------------------

// ---- Further keys of the property pages -------------------------------------------

// ---- Further keys of the interface module ------------------------------------------

/// Source name (string): the source a DEVMODE's named source 19 stands for;
/// the render session reads it as the media-type name of the first pages.
constexpr std::uint32_t sourceName = 261;
/// The entry of the resolution list 206 a DEVMODE's resolution stands for;
/// the back-ends read the same key as bits per pixel.
constexpr std::uint32_t resolutionIndex = 325;
/// 1: query the installed options when the printer is initialised (group 364).
constexpr std::uint32_t queryOptionsAtInitialise = 306;

/// A key a job text's `set` line takes: its number, its name here and its
/// one-line meaning (values, range or choices where they are fixed), as
/// `qvjob keys` lists it.
struct Description {
    std::uint32_t key;
    std::string_view name;
    std::string_view meaning;
};

/// The settings a job text may set besides those the printer's settings hold
/// already: what the sheets write and what the driver core, its page
/// filters, its back-ends and the PJL header read of a job's settings.
/// Ordered by key. A key path to any other key names no setting of any
/// printer: the job-text reader refuses it.
constexpr Description jobSettings[] = {
    {pjlText, "pjlText",
     "PJL text inserted unchanged into the job header (the mailbox's output-bin processing)."},
    {jobCopies, "jobCopies", "Job copies: PJL QTY and the PostScript copy count."},
    {outputBin, "outputBin", "Output bin (bin id)."},
    {resolution, "resolution", "Resolution group holding 323 (x dpi), 324 (y dpi), 325 and 902."},
    {resolutionEnhancement, "resolutionEnhancement",
     "Resolution enhancement: PJL RET 0 off, 1 light, 2 medium, 3 dark, 4 on; PostScript post-rendering "
     "enhance."},
    {pageProtect, "pageProtect", "Page protection: PJL PAGEPROTECT."},
    {economyMode, "economyMode", "Economy mode: 0 off, 1 on (PJL ECONOMODE)."},
    {duplex, "duplex", "Duplex: 0 off, 1 short-edge binding, 2 long-edge binding."},
    {colourModeOption, "colourModeOption", "Colour mode the job start asks: 1, 2 or 3."},
    {pageCopies, "pageCopies", "Page copies the back-end sends."},
    {paperSource, "paperSource",
     "Paper source of the first pages (driver tray id); 19 names the source by 261."},
    {paperSize, "paperSize", "Paper size (driver code, `qvjob papers` lists them)."},
    {firstPagesMediaType, "firstPagesMediaType", "Media-type (source) name of the first pages (string)."},
    {laterPagesMediaType, "laterPagesMediaType", "Media-type (source) name of the later pages (string)."},
    {laterPaperSource, "laterPaperSource", "Paper source of the later pages (driver tray id)."},
    {useLaterPaperSource, "useLaterPaperSource", "1: the later pages take their own source (263, 262)."},
    {orientation, "orientation", "Orientation angle: 0 portrait, 90 landscape, 180, 270."},
    {pagesPerSheet, "pagesPerSheet", "Pages per sheet (in group 329)."},
    {pageBorders, "pageBorders", "Pages-per-sheet borders: 0 none, 1 drawn (in group 329)."},
    {pageOrder, "pageOrder", "Pages-per-sheet order, 0 to 3 (in group 329)."},
    {scalePercent, "scalePercent", "Scale, percent of the page (100 none)."},
    {outputPaperSwitch, "outputPaperSwitch", "Output paper: 1 fits the page on the output paper 272."},
    {fitMode, "fitMode", "Fit-to-size mode."},
    {outputPaperSize, "outputPaperSize", "Output paper size (driver code) of the fit-to-size page."},
    {fitTargetMedium, "fitTargetMedium", "The medium the fit-to-size filter fits onto."},
    {fixedInputEntry, "fixedInputEntry", "A fixed input device's entry (a tray always installed)."},
    {envelopeFeeder, "envelopeFeeder", "The envelope feeder's entry."},
    {patternScaling, "patternScaling", "Pattern scaling: 1 scales patterns with the resolution."},
    {stapling, "stapling", "Stapling: 0 none, else the staple position (PJL STAPLE)."},
    {booklet, "booklet", "Booklet: 0 off, 1 on, 2 mirrors the order within each sheet side."},
    {bookletPaper, "bookletPaper", "Booklet paper size (driver code)."},
    {bookletSheetMedium, "bookletSheetMedium", "The booklet's sheet medium."},
    {holdJobName, "holdJobName", "Held job's name (string, PJL JOBNAME)."},
    {holdKey, "holdKey", "Held job's PIN (string of four digits, PJL HOLDKEY)."},
    {jobHold, "jobHold",
     "Job hold: 0 off, 1 public hold, 2 proof, 3 store (private with 290), 4 private hold (PJL HOLD)."},
    {bookletOrder, "bookletOrder", "Booklet order variant."},
    {stapleOption, "stapleOption", "Staple option (PJL STAPLEOPTION)."},
    {privateHold, "privateHold", "Private held job: 1 the job waits for its PIN (PJL HOLDTYPE=PRIVATE)."},
    {copies, "copies", "Copies (1 to the printer's maximum)."},
    {collate, "collate", "Collate: 0 off, 1 on."},
    {layoutOption, "layoutOption",
     "Layout option allowed by capability bit 0 of 112/135; 1 sets the job start's flag A."},
    {colourOptimisation, "colourOptimisation", "Colour optimisation (Tintavo colour settings)."},
    {colourMode, "colourMode", "Colour mode: 0 colour, 1 grey on a colour printer, 3 monochrome printer."},
    {rasterCompression, "rasterCompression", "Raster compression."},
    {colourChoice, "colourChoice", "Colour choice: the source of the colour treatment."},
    {resolutionX, "resolutionX", "Horizontal resolution, dots per inch (in group 249)."},
    {resolutionY, "resolutionY", "Vertical resolution, dots per inch (in group 249)."},
    {bitsPerPixel, "bitsPerPixel",
     "Resolution index; 2 asks two bits per pixel (pre-rendering enhance) and selects a dither matrix."},
    {pagesPerSheetGroup, "pagesPerSheetGroup", "Pages-per-sheet group holding 266, 267 and 268."},
    {watermarkList, "watermarkList", "Watermark definitions (list, in group 366)."},
    {watermarkSelection, "watermarkSelection", "Watermark selection group (in group 364)."},
    {watermarkDefinition, "watermarkDefinition", "A watermark definition."},
    {watermarkIndex, "watermarkIndex", "Index of the watermark chosen; 0 names it by 383."},
    {watermarkMode, "watermarkMode", "Watermark mode: 0 every page, 1 first page only, 2 none."},
    {watermarkSelectedName, "watermarkSelectedName", "Name of the watermark chosen (string)."},
    {watermarkName, "watermarkName", "A watermark's name (string)."},
    {watermarkText, "watermarkText", "A watermark's text (string)."},
    {watermarkFace, "watermarkFace", "A watermark's face name (string)."},
    {watermarkCharset, "watermarkCharset", "A watermark's character set."},
    {watermarkStyle, "watermarkStyle", "A watermark's style: outline or filled."},
    {watermarkWeight, "watermarkWeight", "A watermark's weight."},
    {watermarkSize, "watermarkSize", "A watermark's size, points."},
    {watermarkWidth, "watermarkWidth", "A watermark's width."},
    {watermarkAngleMode, "watermarkAngleMode",
     "A watermark's angle mode: diagonal, horizontal or its own angle 394."},
    {watermarkAngle, "watermarkAngle", "A watermark's angle, degrees."},
    {watermarkOffsetX, "watermarkOffsetX", "A watermark's horizontal offset."},
    {watermarkOffsetY, "watermarkOffsetY", "A watermark's vertical offset."},
    {watermarkRed, "watermarkRed", "A watermark's red, 0 to 255."},
    {watermarkGreen, "watermarkGreen", "A watermark's green, 0 to 255."},
    {watermarkBlue, "watermarkBlue", "A watermark's blue, 0 to 255."},
    {watermarkShade, "watermarkShade", "A watermark's shade (0 black)."},
    {userName, "userName", "User name of a held job (string, PJL USERNAME)."},
    {extendedPrintArea, "extendedPrintArea",
     "Extended print area: 1 prints to the page's edge (PJL EDGETOEDGE, PCL 5e logical page)."},
    {checkOption444, "checkOption444",
     "Check-box option 444 of the sheets: -1 (its default) hides it, 1 checked."},
    {presetValue512, "presetValue512", "Value 512 a preset may install."},
    {trueTypeMode, "trueTypeMode",
     "TrueType download mode (PostScript): 0 Type 42, 1 Type 1 outlines, 2 bitmaps."},
    {deviceFonts, "deviceFonts",
     "Device-font restriction (PostScript): 2 (the default) searches only the resident fonts 424."},
    {pairedChoice3, "pairedChoice3",
     "Third paired choice of the TrueType and device-font options (PostScript)."},
    {postScriptOption573, "postScriptOption573", "PostScript option 573."},
    {binaryData, "binaryData", "Binary data (PostScript): 1 sends binary."},
    {mirror, "mirror", "Mirror (PostScript): 1 mirrors the page."},
    {negative, "negative", "Negative (PostScript): 1 prints the page negative, also grey only."},
    {ctrlDAtStart, "ctrlDAtStart", "Ctrl-D before the job (PostScript): 1 sends it."},
    {ctrlDAtEnd, "ctrlDAtEnd", "Ctrl-D after the job (PostScript): 1 sends it."},
    {pjlSwitch, "pjlSwitch", "PJL switch: 1 sends the PJL job header."},
    {ascii85, "ascii85", "ASCII85 data (PostScript): 1 encodes data ASCII85."},
    {errorHandler, "errorHandler", "Error handler (PostScript): 1 sends one."},
    {halftoneMode, "halftoneMode",
     "Halftone: 1 keeps the printer's screen, else 583 and 584 set it (PostScript); the quality mode."},
    {screenFrequency, "screenFrequency",
     "Screen frequency, lines per inch (PostScript); the first quality value."},
    {screenAngle, "screenAngle", "Screen angle, degrees (PostScript); the second quality value."},
    {smoothing, "smoothing", "Smoothing: a value no printer language has a command for."},
    {screenFrequencyRange, "screenFrequencyRange", "Range of the screen frequency."},
    {dateTime, "dateTime", "Date and time of the job (PJL)."},
    {applicationPostScript, "applicationPostScript",
     "Application PostScript mode: non-zero sends no DSC structure (PostScript); 1 sets the job option "
     "flag."},
    {coordinateSwitching, "coordinateSwitching", "Coordinate switching for the whole job."},
    {inkSet, "inkSet", "Ink set (PostScript)."},
    {inkSetList, "inkSetList", "Ink sets of the configuration (PostScript)."},
    {spotColour, "spotColour", "Spot colour (PostScript)."},
    {spotColourList, "spotColourList", "Spot colours of the configuration (PostScript)."},
    {binding, "binding", "Binding finisher: the binding chosen (PJL FINISHER)."},
    {reverseOrder, "reverseOrder", "Reverse order: 1 prints the last page first."},
    {alternateMedia, "alternateMedia", "Alternate media: 1 offers list 195 and emulates margins by scaling."},
    {centredMedia, "centredMedia", "Centred media: 1 prints on the physical medium only."},
    {panelText, "panelText", "Front-panel text shown while the manual duplex waits (string)."},
    {panelWait, "panelWait", "Front-panel message the manual duplex waits on (string)."},
    {vendorValue, "vendorValue", "Value sent with the vendor-unique command of the document start (PCL)."},
    {qualityLevel, "qualityLevel",
     "Quality level: 0 medium, 1 high, other low; the PCL 5e print-quality command's value."},
    {qualityCode, "qualityCode", "Quality code of a resolution entry."},
    {ditherSelection2, "ditherSelection2", "Extended dither selection; the extended print quality."},
    {ditherSelection3, "ditherSelection3", "Dither selection code; the print-quality code."},
    {backCover, "backCover", "Back cover: 0 none, 1 from its own source 921."},
    {backCoverSource, "backCoverSource", "The back cover's paper source (tray id)."},
    {downloadOverhead, "downloadOverhead", "Kilobytes added to each font download estimate."},
};

/// The description of `key` among jobSettings; null when a `set` line does
/// not take it.
constexpr const Description* findJobSetting(std::uint32_t key) noexcept
{
    for (const Description& d : jobSettings)
        if (d.key == key)
            return &d;
    return nullptr;
}

} // namespace SettingKey
