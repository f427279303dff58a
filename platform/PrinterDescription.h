#pragma once
// What a printer has, in plain values: the tools' printers
// (PrinterProfiles) and the tests' fixture printers are descriptions, and
// PrinterBuilder turns one into the stored trees of the core's own classes:
//
//   driver data file (a persistent composite, binary stream format; an
//   attribute composite would refuse the mapping lists, which are not
//   attributes)
//     353  GPrinter "<name>"
//            106  GPJL
//             76  model peripheral (GPeripheralComposite), default state
//                 with document (246) and page (256) defaults, holding the
//                 chosen filters and the language back-end (101); its
//                 configuration carries
//                   339 colour capability, 189 media pool (195 alternate), 206
//                   resolutions,
//                   192 page-size table in the language's own terms, 228
//                   installed options (201, 202 memory range, 204, 226, 231,
//                   441, 313 status, 701 media names and the 90 device
//                   list), 98 holding a copy of the language (101), 369 presets, 326 and
//                   327 print-quality presets, 401 resource
//                   library, 374 help file, 375 option-set template, 915,
//                   and when asked 199 copy range, 501/502
//                   device margins, 331 custom-size margins and 330 dither
//                   matrices; the language back-end's own configuration
//                   holds its resident fonts 414 (one list, key 424)
//     191, 84, 194  paper-size, input-bin and media-type mappings
//
// and printer settings (settings 711, 713, the custom sizes 276, the media
// type names 701 and the device configuration 365).
//
// A test changes what it needs in a description before building; nothing
// assembles these trees by hand.

#include "RWCString.h"
#include "RWWString.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class GAttributeComposite;
class MPersistentComposite;
class GDriverInstance;
class GPeripheral;
class GPrinter;

namespace qvplatform {

/// One paper of the printer. Sizes and margins in hundredths of an inch;
/// a medium is made for each resolution, upright (0) and turned by 90
/// degrees (size and margins turned with it).
struct PaperDescription {
    std::string name;
    std::int16_t driverCode = 0;  ///< paper size code of the media
    std::uint16_t systemCode = 0; ///< Windows paper code; 0 leaves it unmapped
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t left = 25; ///< margins
    std::int32_t top = 25;
    std::int32_t right = 25;
    std::int32_t bottom = 25;
    std::string mediaType;       ///< media type name of the media
    bool pageSizeCommand = true; ///< listed in the page-size table 192
    /// What table 192 holds for the paper: PCL XL the MediaSize name the
    /// printer knows (a paper without one goes out as a custom size), PCL 5e
    /// the page-size command number n of "ESC & l n A" (0: custom size);
    /// other languages the paper's name.
    std::string xlMediaSize{};
    std::int16_t pclPageSize = 0;
};

/// One font resident in the printer, as the language selects it: PCL 5e a
/// selection template, PCL XL the 16-character font name, PostScript the
/// font's name (its face name is then a list, each name ended by a comma).
struct DeviceFontDescription {
    std::string faceName;
    std::string selection;
    std::uint16_t weight = 400;
    std::int32_t italic = 0;
    std::int32_t family = 0; ///< 0x10 roman, 0x20 swiss, 0x30 modern
    std::int32_t fixedPitch = 0;
    /// Encoding ids the font takes; the first is its default symbol set
    /// (4: Windows Latin 1).
    std::vector<std::int32_t> symbolSets{4};
};

/// One tray (input) or bin (output).
struct PaperSlotDescription {
    std::string name;
    std::int16_t id = 0;
    std::uint16_t systemCode = 0; ///< Windows bin code; 0 leaves a tray unmapped
};

/// One paper-handling device with a single variant (id 1) unless more
/// variant ids are given (every variant holds the same slots).
struct PaperDeviceDescription {
    std::string name;
    bool output = false;
    bool optional = false;
    bool installed = true;
    std::vector<PaperSlotDescription> slots;
    std::vector<std::uint16_t> variantIds{1};
};

struct MediaTypeDescription {
    std::string name;
    std::int16_t driverId = 0;
    std::uint16_t systemCode = 0;
};

struct PresetDescription {
    std::string name;
    std::vector<std::pair<std::uint32_t, std::int16_t>> values; ///< settings it installs
};

/// A print-quality preset of the capabilities (the first 326, the second
/// 327): the settings it installs, by preset key (218 resolution
/// enhancement for 250, 589 smoothing for 585, ...), and its resolution
/// (sub-group 222: 223, 224, 225).
struct QualityPresetDescription {
    std::vector<std::pair<std::uint32_t, std::int16_t>> values;
    std::int16_t xResolution = 600, yResolution = 600, depth = 1;
    /// String ids of its name (550) and of the caption the quality details
    /// show for it (551); none when 0. Only the second preset's are read.
    std::uint16_t nameId = 0, captionId = 0;
};

struct CustomSizeDescription {
    std::string name;
    std::int16_t id = 0;          ///< custom size id (16385 and up)
    std::uint16_t systemCode = 0; ///< Windows code mapped to the id; 0 none
    std::uint32_t width = 0;      ///< hundredths of an inch
    std::uint32_t height = 0;
};

/// One watermark definition of the default settings (an entry 380 of list
/// 378 of group 366).
struct WatermarkDescription {
    std::string name; ///< 384
    std::string text; ///< 385
    std::string face = "Arial";
    std::int16_t pointSize = 48;  ///< 390
    std::int16_t style = 1;       ///< 388
    std::int16_t angleMode = 0;   ///< 393
    std::int16_t angle = 0;       ///< 394
    std::int16_t shade = 0;       ///< 403 (0 black)
};

/// Everything a fixture printer has.
struct PrinterDescription {
    /// `supplied` is a back-end of the caller's: a copy of suppliedLanguage.
    enum class Language : std::uint8_t { pclXl, pcl5e, postScript, supplied, traceLog };

    std::string name;
    Language language = Language::pclXl;
    std::string languageName;               ///< the back-end's peripheral name
    std::int16_t colorCapability = 1;       ///< 1 monochrome, 2 colour
    std::vector<std::uint16_t> resolutions; ///< square resolutions, dpi
    std::vector<PaperDescription> papers;
    /// Papers of the alternate media list 195 (none when empty).
    std::vector<PaperDescription> alternatePapers;
    /// Custom size limits (hundredths of an inch): pool entries 17385
    /// ("MinSize") and 17384 ("MaxSize"); none when max is 0.
    std::int32_t customMinWidth = 0, customMinHeight = 0, customMaxWidth = 0, customMaxHeight = 0;
    std::vector<PaperDeviceDescription> devices;
    std::vector<MediaTypeDescription> mediaTypes;
    std::vector<PresetDescription> presets;
    /// The print-quality presets (at most two; none when empty).
    std::vector<QualityPresetDescription> qualityPresets;
    std::string resourceLibrary;
    /// Help file name, string item 374 (none when empty).
    std::string helpFile = "qvprint.hlp";
    /// Option-set template 375: one value item per settings key a saved set
    /// copies (none when empty).
    std::vector<std::uint32_t> optionSetTemplate{260, 265, 291, 292};
    /// Instead of those: the template holds every document setting of the
    /// defaults (the document defaults, the job group's defaults, the
    /// resolution group and the paper size), each at its default.
    bool optionSetFromDefaults = false;
    /// Installed-option group 228: memory range (hundredths of a megabyte) and the values 201,
    /// 204, 226, 231, 441.
    std::int16_t memoryMinimum = 0, memoryMaximum = 0, memory = 0;
    std::int16_t optionValue201 = 0, optionValue204 = 0, duplexUnit = 0, collate = 0, optionValue441 = 0;
    /// Installed-options status 313 (0 no agent, 1 an agent, 2 read from the
    /// printer): what the printer reported (in 228) and what the device
    /// configuration 365 of the printer settings holds.
    std::int16_t reportedOptionsStatus = 0, installedOptionsStatus = 0;
    /// The user's media names the printer reported: list 701 of 228.
    std::vector<std::string> reportedMediaNames;
    /// The user-interface libraries of the default settings (list 63 of 359).
    std::vector<std::string> uiLibraries;
    /// The network agent's items of group 228: the model it reported (229),
    /// the models the driver accepts (list 230), and the number ranges of
    /// devices 232, inputs 233, outputs 234, disks 236 and media names 700
    /// (minimum, maximum; an item only when the maximum is above 0).
    std::string agentModel;
    std::vector<std::string> agentAcceptedModels;
    std::array<std::int16_t, 2> agentDevices{}, agentInputs{}, agentOutputs{}, agentDisks{}, agentMedia{};
    /// Manual duplex mode: configuration value 245 when non-zero.
    std::int16_t manualDuplex = 0;
    /// The back-end of Language::supplied (copied on build), with the key
    /// SettingKey::printerLanguage.
    std::shared_ptr<GPeripheral> suppliedLanguage;
    /// What the language calls each tray (tray id, code): PCL XL media
    /// sources, PCL 5 paper sources, PostScript media positions. List 85 of
    /// the back-end's configuration; none when empty (the language's default
    /// source).
    std::vector<std::pair<std::int16_t, std::int16_t>> trayCodes;
    /// Filters put in the model peripheral before the back-end (adopted
    /// copies are made on build; the description keeps its own).
    std::vector<std::shared_ptr<GPeripheral>> filters;
    /// Copy limit: range item 199 (1 to maxCopies) when above 0.
    std::int16_t maxCopies = 0;
    /// Scale percent limits: range item 200 (minimum to maximum by 1, 100
    /// the default) when the maximum is above 0.
    std::array<std::int16_t, 2> scaleRange{};
    /// Device margins 501 (x) and 502 (y), ten-thousandths of an inch; items
    /// present when either is non-zero.
    std::int16_t deviceMarginX = 0, deviceMarginY = 0;
    /// Custom-size margins: group 331 with 332-335 (left, top, right,
    /// bottom; ten-thousandths of an inch) when any is non-zero.
    std::int16_t customMarginLeft = 0, customMarginTop = 0, customMarginRight = 0, customMarginBottom = 0;
    /// Dither matrices 330: a 16 x 16 ordered dither for every resolution.
    bool ditherMatrices = false;
    /// The back-end's capability bits (item 112); none when empty.
    std::vector<std::uint32_t> capabilities;
    /// Resident fonts 414; none when empty.
    std::vector<DeviceFontDescription> deviceFonts;
    /// Quality codes 902 of the resolution entries, one per resolution
    /// (entries carry none when empty); every entry has its index 325.
    std::vector<std::int16_t> qualityCodes;
    /// Supported orientation angles 205.
    std::vector<std::int16_t> orientationAngles{0, 90};
    /// Duplex setting range 203 (0 to duplexMaximum).
    std::int16_t duplexMaximum = 0;
    /// Colour setting present 294, colour matching 298 with its method 350
    /// and intent 351, and 929 (portrait and landscape keep the 180-degree turn).
    std::int16_t colorSetting = 0, colorMatching = 0, colorMatchingMethod = 0, colorMatchingIntent = 0;
    std::int16_t keepRotation = 0;
    /// Capability group 112 with layout bits 135 and colour-matching bits
    /// 137 (none when both are empty; not made when `capabilities` holds the
    /// back-end's own 112).
    std::vector<std::uint32_t> layoutBits, colorMatchingBits;
    /// Named sources 193: media-type id and name.
    std::vector<std::pair<std::int16_t, std::string>> namedSources;
    /// Form-to-tray assignments 510 (tray, form, media type), in the
    /// configuration and in the device configuration 365.
    std::vector<std::array<std::int16_t, 3>> formToTray;
    /// Document (246) and page (256) defaults of the model peripheral.
    std::vector<std::pair<std::uint32_t, std::int16_t>> documentDefaults;
    /// The colour mode of the document defaults (296: 0 colour, 1 grey);
    /// none when negative (a printer without the setting prints grey).
    std::int16_t colourModeDefault = -1;
    std::vector<std::pair<std::uint32_t, std::int16_t>> pageDefaults;
    /// Texts of the document defaults (e.g. the held job's names).
    std::vector<std::pair<std::uint32_t, std::string>> documentTextDefaults;
    /// Groups of values inside the document defaults (e.g. the N-up group
    /// 329); none when empty.
    std::vector<std::pair<std::uint32_t, std::vector<std::pair<std::uint32_t, std::int16_t>>>> documentDefaultGroups;
    /// Further values and texts of the job group 364 of the default
    /// settings 359 (e.g. the media type names).
    std::vector<std::pair<std::uint32_t, std::int16_t>> jobDefaults;
    std::vector<std::pair<std::uint32_t, std::string>> jobTextDefaults;
    /// Further values of the device group 365 of the default settings 359.
    std::vector<std::pair<std::uint32_t, std::int16_t>> deviceDefaults;
    /// The watermark definitions of the default settings (group 366).
    std::vector<WatermarkDescription> watermarks;

    // Printer settings.
    std::int16_t alternateMedia = 0; ///< setting 711
    std::int16_t centredMedia = 0;   ///< setting 713
    std::vector<CustomSizeDescription> customSizes;
    std::vector<std::string> userMediaTypes; ///< list 701

    // Stored settings: the configuration's default settings 359 (list 276
    // of the custom sizes, resolution group 249 of the first resolution,
    // job group 364, groups 366 and 368, and a device
    // group 365 with the form-to-tray database and the installed-option
    // values below), its installed-option associations 950, collation 310
    // and the mass-storage font file 317/445; the printer-data "Base" names
    // the preset the defaults start from (none when empty; written by the
    // interface module's test state).
    std::int16_t collation = 1; ///< configuration value 310
    /// Association list 950: a value in device group 365 and the printer-data
    /// value it is read from.
    std::vector<std::pair<std::uint32_t, std::string>> optionValueNames{
        {226, "DuplexUnitInstalled"}, {202, "InstalledMemory"}, {315, "InputAccessory"}};
    std::int16_t massStorageFonts = 0; ///< configuration value 317
    /// Font DIMMs the font installer fills: configuration values 237 and 568
    /// of 1 (none when false).
    bool fontDimms = false;
    std::string fontDevicePath;        ///< configuration string 445 (none when empty)
    std::string basePreset;            ///< printer-data "Base"
    /// What the about box names, as display strings of the configuration:
    /// model 515 and 516, driver 517, and the driver's files (group 450,
    /// one entry each); an item only when its text is not empty.
    std::string aboutModel, aboutModelDetail, aboutDriver;
    std::vector<std::string> aboutFiles;
};

/// The job's settings groups of the printer settings: 362 page setup, 363
/// page-state template, 364 job options; device values go into 365.
struct JobSettingsDescription {
    std::int16_t orientation = 0;    ///< 265, degrees: 0 portrait, 90 landscape
    std::int16_t paperSizeCode = 1;  ///< 260
    std::int16_t resolution = 300;   ///< 249 (323 and 324)
    std::int16_t firstSource = 1;    ///< 258
    std::int16_t laterSource = 2;    ///< 263
    std::int16_t useLaterSource = 0; ///< 264
    std::string firstMediaType;      ///< 261; none when empty
    std::string laterMediaType;      ///< 262; none when empty
    std::int16_t copies = 1;         ///< 291
    std::int16_t collate = 0;        ///< 292
    std::int16_t colorMode = 0;      ///< 255; absent when 0
    std::int16_t colourChoice = -1;  ///< 296 of 362 (0 colour, 1 grey); absent when negative
    /// Further values of group 364 (key, value), e.g. 293, 570, 571.
    std::vector<std::pair<std::uint32_t, std::int16_t>> jobValues;
    /// Named entries: list 378 of group 366 (one entry per name, string 384)
    /// and the selection 379 in 364 (382 mode, 381 index, 383 name) when
    /// selectedEntry is not empty.
    std::vector<std::string> namedEntries;
    std::string selectedEntry;
    std::int16_t selectionMode = 1;
    std::int16_t selectionIndex = 0;
    std::int16_t deviceCollates = 0;    ///< 310 of 365
    std::int16_t forceDeviceCopies = 0; ///< 451 of 365
};

} // namespace qvplatform
