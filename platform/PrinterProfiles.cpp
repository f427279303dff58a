#include "PrinterProfiles.h"

#include "PrinterBuilder.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace qvplatform {

namespace {

PaperDescription paper(const char* name, std::int16_t driverCode, std::uint16_t systemCode,
                       std::int32_t width, std::int32_t height)
{
    PaperDescription p;
    p.name = name;
    p.driverCode = driverCode;
    p.systemCode = systemCode;
    p.width = width;
    p.height = height;
    return p;
}

PaperDescription officePaper(const char* name, std::int16_t driverCode, std::uint16_t systemCode,
                             std::int32_t width, std::int32_t height, const char* xlMediaSize,
                             std::int16_t pclPageSize)
{
    PaperDescription p = paper(name, driverCode, systemCode, width, height);
    p.xlMediaSize = xlMediaSize;
    p.pclPageSize = pclPageSize;
    return p;
}

// Letter, Legal and A4 under the driver codes 1, 6 and 23 and their Windows codes.
std::vector<PaperDescription> officePapers()
{
    return {officePaper("Letter", 1, 1, 850, 1100, "LETTER", 2), officePaper("Legal", 6, 5, 850, 1400, "LEGAL", 3),
            officePaper("A4", 23, 9, 827, 1169, "A4", 26)};
}

// The envelopes an envelope feeder takes (the manual slot takes them too),
// under the spooler's form names and their Windows codes.
std::vector<PaperDescription> envelopePapers()
{
    return {officePaper("Envelope #10", 8, 20, 413, 950, "COM10", 81),
            officePaper("Envelope Monarch", 13, 37, 388, 750, "MONARCH", 80),
            officePaper("Envelope DL", 14, 27, 433, 866, "DL", 90),
            officePaper("Envelope C5", 15, 28, 638, 902, "C5", 91),
            officePaper("Envelope B5", 16, 34, 693, 984, "B5", 100)};
}

// Custom sizes from 3 x 5 to 8.5 x 14 inches.
void takeCustomSizes(PrinterDescription& d, const CustomSizeDescription& custom)
{
    d.customMinWidth = 300;
    d.customMinHeight = 500;
    d.customMaxWidth = 850;
    d.customMaxHeight = 1400;
    d.customSizes = {custom};
}

// The typefaces every profile's printer carries, in each language's terms.
struct ResidentTypeface {
    const char* face;
    int pclTypeface;
    bool fixedPitch;
    // PCL 5e sizes a fixed-pitch face by pitch: "#PITCH" is the pitch of a
    // 0.6-em face at the font's height (A, in 1/7200 inch); a narrower face
    // names its own.
    std::int32_t family;
    const char* xlName[2]; // regular, bold: 16 characters
    const char* psName[2];
    const char* pclPitch = "#PITCH";
};

constexpr ResidentTypeface residentTypefaces[] = {
    {"Courier", 4099, true, 0x30, {"Courier         ", "Courier       Bd"}, {"Courier", "Courier-Bold"}},
    {"CG Times", 4101, false, 0x10, {"CG Times        ", "CG Times      Bd"}, {"Times-Roman", "Times-Bold"}},
    {"Univers", 4148, false, 0x20, {"Univers       Md", "Univers       Bd"}, {"Helvetica", "Helvetica-Bold"}},
    {"Arial", 16602, false, 0x20, {"Arial           ", "Arial         Bd"}, {"Helvetica", "Helvetica-Bold"}},
    {"Times New Roman", 16901, false, 0x10, {"TimesNewRmn     ", "TimesNewRmn   Bd"}, {"Times-Roman", "Times-Bold"}},
    // 12 pitch at 12 points: half an em.
    {"Letter Gothic", 4102, true, 0x30, {"LetterGothic    ", "LetterGothic  Bd"}, {"Courier", "Courier-Bold"},
     "%f14400 25 2/A+25/i25*/%F2"},
};

std::vector<DeviceFontDescription> residentFonts(PrinterDescription::Language language)
{
    std::vector<DeviceFontDescription> fonts;
    for (const ResidentTypeface& t : residentTypefaces)
        for (const int bold : {0, 1}) {
            DeviceFontDescription f;
            f.faceName = t.face;
            f.weight = bold ? 700 : 400;
            f.family = t.family;
            f.fixedPitch = t.fixedPitch ? 1 : 0;
            switch (language) {
            case PrinterDescription::Language::pcl5e:
                // Fixed-pitch faces are sized by pitch, the others by height.
                f.selection = std::string("#1B(s") + (t.fixedPitch ? "0p" + std::string(t.pclPitch) + "h" : std::string("1p#HEIGHTv")) + "0s" +
                              (bold ? "3" : "0") + "b" + std::to_string(t.pclTypeface) + "T";
                break;
            case PrinterDescription::Language::pclXl:
                f.selection = t.xlName[bold];
                break;
            case PrinterDescription::Language::postScript:
                f.faceName += ',';
                f.selection = t.psName[bold];
                break;
            default:
                f.selection = t.face;
                break;
            }
            fonts.push_back(f);
        }
    return fonts;
}


// ---- The tools' printers ----------------------------------------------------------

// The tray under the first is source 3, the part the printer illustration
// draws and highlights there; its bin code stays the platform's lower one.
constexpr std::int16_t secondTrayId = 3;
PaperSlotDescription secondTray()
{
    return {"Tray 2", secondTrayId, 2};
}

// Each tray's code in the printer's language. The manual slot is tray 6, the
// source that feeds every paper size: PCL XL media source 2, PCL 5e paper
// source 2, and for PostScript 253, which asks for manual feed at media
// position 3.
constexpr std::int16_t manualFeedTray = 6;
constexpr std::pair<std::int16_t, std::int16_t> monoTrayCodes[] = {{1, 4}, {secondTrayId, 5}, {manualFeedTray, 2}, {5, 6}};
constexpr std::pair<std::int16_t, std::int16_t> colourTrayCodes[] = {{1, 1}, {manualFeedTray, 2}};
constexpr std::pair<std::int16_t, std::int16_t> postScriptTrayCodes[] = {{1, 0}, {secondTrayId, 1}, {manualFeedTray, 253}};
// The manual slot; its bin code is the platform's manual one (4), so a
// DEVMODE that asks for manual feed by its bin finds it.
PaperSlotDescription manualFeed()
{
    return {"Manual feed", manualFeedTray, 4};
}

// The monochrome printer takes the stapler unit as an option, not installed
// on the shipped printer so its jobs print as they did; the device sheet
// installs it. Its one bin is the stapling bin (bin value 3); its one mode
// is the stacker's (4), the stack it staples, which the device sheet names.
constexpr OptionalOutputDescription stapler{"R6218", "Stapler bin", 24, 4};

constexpr PrinterProfile profiles[] = {
    {"mono-pclxl", &PrinterProfiles::monochromePclXl, monoTrayCodes, true, &stapler, true, true, true},
    {"colour-pcl5e", &PrinterProfiles::colourPcl5e, colourTrayCodes, true, nullptr, true, true},
    {"postscript", &PrinterProfiles::postScript, postScriptTrayCodes, true, nullptr, true, true},
    {"trace", &PrinterProfiles::traceLog, {}, false, nullptr, false, false},
};

void addQualityOptions(PrinterDescription& d);

// What a document sheet opened on the printer starts from, as a shipped
// printer has it: every setting the sheet's controls write, since a setting
// the defaults lack takes no change (pages per sheet in its group 329, the
// scale at 100 per cent, booklet and two-sided printing off, any media type
// and no other source or paper for the later pages, no other output paper,
// the printer's own output bin, no stapling),
// the duplex unit, envelope feeder and storage cabinet as the device sheet
// sees them (308, 275, 918), the memory and DIMM fonts of its More options
// (307, 317) and watermark definitions to choose from.
void addSheetDefaults(PrinterDescription& d)
{
    d.documentDefaults = {{265, 0}, {253, 0}, {269, 100}, {279, 0}, {280, 0}, {289, 0},
                          {270, 0}, {271, 0}, {272, 1}, {248, 1}, {278, 0}};
    // The job storage of the Destination page, which the job header reads:
    // no hold (287), not private (290), and the names and PIN a held job
    // carries.
    d.documentDefaults.insert(d.documentDefaults.end(), {{287, 0}, {290, 0}});
    d.documentTextDefaults = {{282, ""}, {284, ""}, {440, ""}};
    // The unit of the paper sizes shown and typed: the locale's until the
    // user switches it.
    d.documentDefaults.emplace_back(285, 0);
    d.jobDefaults = {{263, 1}, {264, 0}};
    d.jobTextDefaults = {{261, ""}, {262, ""}};
    d.documentDefaultGroups = {{329, {{266, 1}, {267, 0}, {268, 0}}}};
    d.deviceDefaults.emplace_back(308, 1);
    d.deviceDefaults.emplace_back(275, 0);
    d.deviceDefaults.emplace_back(918, 0);
    // The installed memory (hundredths of a megabyte) and DIMM fonts off.
    d.deviceDefaults.emplace_back(307, d.memory);
    d.deviceDefaults.emplace_back(317, 0);
    // No job holding (More options' Hold jobs, 239), and its job storage
    // (520) for the Destination page, offered (441) only while jobs can be
    // held (519).
    d.deviceDefaults.emplace_back(239, 0);
    d.deviceDefaults.emplace_back(441, 1);
    d.deviceDefaults.emplace_back(519, 1);
    d.deviceDefaults.emplace_back(520, 0);
    d.watermarks = {{"Draft", "DRAFT"}, {"Confidential", "CONFIDENTIAL"}};
    // The scale field's limits.
    d.scaleRange = {25, 400};
    // A quick set keeps every document setting.
    d.optionSetFromDefaults = true;
    addQualityOptions(d);
}

// ---- Print quality and the PostScript page ------------------------------------------
// What the quality details and the PostScript page of a sheet change, with
// the printers' defaults; each reaches the job as noted.

// The name and caption of the second quality preset (the first's are the
// sheets' own "Best quality").
constexpr std::uint16_t fasterPrintingString = 11905;

void addQualityOptions(PrinterDescription& d)
{
    using Values = std::vector<std::pair<std::uint32_t, std::int16_t>>;
    // Resolution enhancement on (PJL RET, PostScript PostRenderingEnhance),
    // economy mode off (PJL ECONOMODE, PostScript EconoMode) and fill
    // patterns scaled with the resolution.
    for (const auto& [key, value] : Values{{250, 4}, {252, 0}, {277, 1}})
        d.documentDefaults.emplace_back(key, value);
    // Edge-to-edge printing (PJL EDGETOEDGE, PostScript ExtendedPrintArea),
    // off: on, the page's printable area reaches out to the device margins
    // of 0.1 inch. The PCL 5e printer has no such mode, so its sheet hides
    // the option (no 444).
    if (d.language != PrinterDescription::Language::pcl5e) {
        d.jobDefaults.emplace_back(442, 0);
        d.deviceDefaults.emplace_back(444, 0);
        d.deviceMarginX = 1000;
        d.deviceMarginY = 1000;
    }
    // Best quality is the printer's first resolution enhanced, as its
    // defaults are; faster printing the same without enhancement.
    const auto dpi = static_cast<std::int16_t>(d.resolutions.empty() ? 600 : d.resolutions.front());
    d.qualityPresets = {{{{218, 4}}, dpi, dpi, 1, 0, 0},
                        {{{218, 0}}, dpi, dpi, 1, fasterPrintingString, fasterPrintingString}};
    if (d.language != PrinterDescription::Language::postScript)
        return;
    // The PostScript page: data as ASCII (574 1; 0 sends it binary), no
    // mirror (575) or negative (576) image, no Ctrl-D before (577) or after
    // (578) the job, the PJL wrapper on (579), hexadecimal rather than
    // ASCII85 data (580), no error handler (581).
    for (const auto& [key, value] :
         Values{{574, 1}, {575, 0}, {576, 0}, {577, 0}, {578, 0}, {579, 1}, {580, 0}, {581, 0}})
        d.documentDefaults.emplace_back(key, value);
    // TrueType fonts sent as Type 1 outlines (570 2; 0 sends Type 42, 1 also
    // forbids page layouts through 293). The printer takes no fonts besides
    // its resident ones (the font images the PCL printers add are PCL fonts),
    // so it leaves out the choice of 571, which would admit them.
    for (const auto& [key, value] : Values{{570, 2}, {293, 0}})
        d.jobDefaults.emplace_back(key, value);
}

constexpr std::int16_t customSizeCodes = 16384;

std::string joined(const std::vector<std::string>& parts, std::string_view between)
{
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : std::string(between)) + part;
    return out;
}

std::string languageSummary(const PrinterDescription& d)
{
    switch (d.language) {
    case PrinterDescription::Language::pclXl:
        return "PCL XL";
    case PrinterDescription::Language::pcl5e:
        return "PCL 5e with vector graphics";
    case PrinterDescription::Language::postScript:
        return "PostScript level 2";
    default:
        return "a visit log of the commands (what --trace prints)";
    }
}

std::string slotsSummary(const PrinterDescription& d, bool output)
{
    std::vector<std::string> slots;
    for (const PaperDeviceDescription& device : d.devices) {
        if (device.output != output)
            continue;
        for (const PaperSlotDescription& slot : device.slots)
            slots.push_back(slot.name + (device.installed   ? ""
                                         : slot.name == device.name ? " (optional)"
                                                                    : " (" + device.name + ", optional)"));
    }
    return joined(slots, ", ");
}

} // namespace

std::span<const PrinterProfile> PrinterProfiles::all() noexcept
{
    return profiles;
}

const PrinterProfile* PrinterProfiles::find(std::string_view name) noexcept
{
    const auto found =
        std::find_if(std::begin(profiles), std::end(profiles), [name](const PrinterProfile& p) { return p.name == name; });
    return found == std::end(profiles) ? nullptr : &*found;
}

const PrinterProfile& PrinterProfiles::defaultProfile() noexcept
{
    return profiles[0];
}

const PrinterProfile& PrinterProfiles::visitLogProfile() noexcept
{
    return profiles[std::size(profiles) - 1];
}

std::string PrinterProfiles::names(bool spooledOnly)
{
    std::vector<std::string> out;
    for (const PrinterProfile& p : profiles)
        if (p.spooled || !spooledOnly)
            out.emplace_back(p.name);
    return joined(out, ", ");
}

PrinterDescription PrinterProfiles::describe(const PrinterProfile& profile)
{
    PrinterDescription d = profile.base();
    d.trayCodes.assign(profile.trayCodes.begin(), profile.trayCodes.end());
    // The installed option the job header and the PostScript page device
    // read, so a two-sided job prints on both sides.
    if (profile.duplexUnit) {
        d.optionValue204 = 1;
        d.duplexUnit = 1;
        d.duplexMaximum = 2;
    }
    if (const OptionalOutputDescription* option = profile.optionalOutput) {
        PaperDeviceDescription device;
        device.name = option->device;
        device.output = true;
        device.optional = true;
        device.installed = false;
        device.slots = {{std::string(option->bin), option->binId, 0}};
        device.variantIds = {option->mode};
        d.devices.push_back(std::move(device));
    }
    if (profile.envelopes) {
        const std::vector<PaperDescription> envelopes = envelopePapers();
        d.papers.insert(d.papers.end(), envelopes.begin(), envelopes.end());
    }
    if (profile.sheetDefaults)
        addSheetDefaults(d);
    // A colour printer prints colour until the settings ask for grey.
    if (d.colorSetting != 0)
        d.colourModeDefault = 0;
    return d;
}

PrinterDescription PrinterProfiles::installed(const PrinterProfile& profile)
{
    PrinterDescription d = describe(profile);
    const std::string name(profile.name);
    d.aboutModel = d.name;
    d.aboutModelDetail = " (" + d.languageName + ")";
    d.aboutDriver = "QV Printer Driver 6.0, profile " + name;
    d.aboutFiles = {"drvui6: printer interface module 6.0", "drvuilib6: user-interface library 6.0",
                    "drvcore6: driver core 6.0", "qv-" + name + ".dat: driver data file"};
    d.fontDimms = d.language != PrinterDescription::Language::postScript;
    return d;
}

PrinterDescription PrinterProfiles::installed(std::string_view name)
{
    const PrinterProfile* named = find(name);
    if (!named)
        throw std::invalid_argument("unknown printer '" + std::string(name) + "'");
    return installed(*named);
}

std::string PrinterProfiles::summary(const PrinterProfile& profile, std::string_view indent)
{
    const PrinterDescription d = describe(profile);
    std::vector<std::string> dpi;
    for (const std::uint16_t r : d.resolutions)
        dpi.push_back(std::to_string(r));
    std::string first = languageSummary(d);
    if (d.language != PrinterDescription::Language::traceLog)
        first += std::string(d.colorSetting != 0 ? ", colour" : ", monochrome");
    first += ", " + joined(dpi, " and ") + " dpi";
    if (d.duplexUnit != 0)
        first += ", duplex unit";
    std::vector<std::string> papers;
    for (const PaperDescription& p : d.papers)
        if (p.driverCode < customSizeCodes) // not the custom-size template
            papers.push_back(p.name);
    if (d.customMaxWidth > 0 || !d.customSizes.empty())
        papers.emplace_back("custom sizes");
    const std::string in(indent);
    return in + first + "\n" + in + "paper: " + joined(papers, ", ") + "\n" + in +
           "trays: " + slotsSummary(d, false) + "\n" + in + "output: " + slotsSummary(d, true) + "\n";
}

std::string PrinterProfiles::summaries(bool spooledOnly)
{
    std::string out;
    for (const PrinterProfile& profile : profiles)
        if (profile.spooled || !spooledOnly)
            out += "  " + std::string(profile.name) + "\n" + summary(profile, "      ");
    return out;
}

PrinterDescription PrinterProfiles::monochromePclXl()
{
    PrinterDescription d;
    d.name = "Mono XL Laser";
    d.language = PrinterDescription::Language::pclXl;
    d.languageName = "PCLXL";
    d.colorCapability = 1;
    d.resolutions = {600, 1200};
    d.papers = officePapers();
    takeCustomSizes(d, {"Index card", 16385, 256, 300, 500});
    d.deviceFonts = residentFonts(d.language);
    d.devices = {
        {"Paper trays", false, false, true, {{"Tray 1", 1, 1}, secondTray(), manualFeed()}, {1}},
        // The envelope feeder's device name is the one its installed flag reads.
        {"R6106", false, true, false, {{"Envelope feeder", 5, 5}}, {1}},
        {"Output", true, false, true, {{"Top bin", 1, 0}}, {1}},
    };
    d.mediaTypes = {{"Plain", 1, 1}, {"Transparency", 2, 2}};
    // Memory in hundredths of a megabyte, the unit of the printer-memory
    // budget and of the device sheet's memory edit: 4 to 32 MB, 8 installed.
    d.memoryMinimum = 400;
    d.memoryMaximum = 3200;
    d.memory = 800;
    d.duplexUnit = 0;
    d.namedSources = {{2, "Transparency"}};
    // Landscape either way round, as the rotate box of the sheet offers it.
    d.orientationAngles = {0, 90, 270};
    d.layoutBits = {0};
    d.colorMatchingBits = {0};
    d.documentDefaults = {{265, 0}, {266, 1}};
    d.filters = PrinterBuilder::pageFilters();
    return d;
}

PrinterDescription PrinterProfiles::colourPcl5e()
{
    PrinterDescription d;
    d.name = "Colour PCL5e Inkjet";
    d.language = PrinterDescription::Language::pcl5e;
    d.languageName = "PCL5E";
    // The PCL 5e back-end reads capability 1 as a colour printer: grey
    // printing there sends the printer's monochrome print mode, and any
    // other value than 0 or 1 prints grey as black and white.
    d.colorCapability = 1;
    d.resolutions = {300, 600};
    d.papers = officePapers();
    d.papers[0].mediaType = "Plain";
    takeCustomSizes(d, {"Index card", 16385, 256, 300, 500});
    // The printer takes the language's logical operations (bit 2), so a
    // raster operation prints what it gives. It lays a custom page at the
    // paper's edge, as the paper size of the job's PJL header tells it,
    // rather than centring it in its widest paper path: the registration
    // offsets are not halved (bit 4), and a turned custom page is turned on
    // that paper (bit 8).
    d.capabilities = {2, 4, 8};
    d.ditherMatrices = true;
    d.deviceFonts = residentFonts(d.language);
    d.devices = {
        // A sheet tray and the manual slot, as an office inkjet has.
        {"Paper trays", false, false, true, {{"Upper tray", 1, 1}, manualFeed()}, {1}},
        {"Output", true, false, true, {{"Face down", 1, 0}}, {1}},
        // Bins 2 and 20 are two output bin values for the sheet (2 and 4;
        // 3 is the stapling bin, which only a stapler keeps); its one mode,
        // 4, is the stacker's own.
        {"Stacker", true, true, false, {{"Stacker bin 1", 2, 0}, {"Stacker bin 2", 20, 0}}, {4}},
    };
    d.mediaTypes = {{"Plain", 1, 1}, {"Glossy", 3, 3}, {"Transparency", 2, 2}};
    // The memory a font download budget counts on.
    d.memoryMinimum = 200;
    d.memoryMaximum = 1600;
    d.memory = 400;
    d.duplexUnit = 1;
    d.duplexMaximum = 2;
    d.collate = 1;
    d.userMediaTypes = {"Heavy", "Recycled"};
    // The quality codes name the resolutions: -3 medium (300), -4 high (600).
    d.qualityCodes = {-3, -4};
    d.orientationAngles = {0, 90, 180, 270};
    d.colorSetting = 1;
    d.colorMatching = 1;
    d.colorMatchingMethod = 1;
    d.colorMatchingIntent = 0;
    d.keepRotation = 1;
    d.namedSources = {{1, "Plain"}, {3, "Glossy"}, {50, "Heavy"}};
    d.filters = PrinterBuilder::pageFilters();
    return d;
}

PrinterDescription PrinterProfiles::postScript()
{
    PrinterDescription d;
    d.name = "PostScript Office";
    d.language = PrinterDescription::Language::postScript;
    d.languageName = "POSTSCRIPT";
    d.colorCapability = 2;
    d.resolutions = {600};
    d.papers = officePapers();
    d.papers.push_back(paper("Executive", 7, 7, 725, 1050));
    d.papers.back().pageSizeCommand = false;
    takeCustomSizes(d, {"Index card", 16385, 256, 300, 500});
    d.deviceFonts = residentFonts(d.language);
    d.devices = {
        {"Paper trays", false, false, true, {{"Tray 1", 1, 1}, secondTray(), manualFeed()}, {1}},
        {"Output", true, false, true, {{"Top bin", 1, 0}}, {1}},
    };
    d.mediaTypes = {{"Plain", 1, 1}};
    d.presets = {{"Draft", {{510, 1}}}, {"Booklet", {{511, 2}}}};
    d.resourceLibrary = "psres.dll";
    d.basePreset = "Booklet";
    d.massStorageFonts = 1;
    d.fontDevicePath = "qvfonts.qvd";
    d.orientationAngles = {0, 90, 270};
    d.colorSetting = 1;
    d.colorMatching = 1;
    d.colorMatchingBits = {0, 1};
    d.memoryMinimum = 800;
    d.memoryMaximum = 3200;
    d.memory = 1600;
    d.filters = PrinterBuilder::pageFilters();
    return d;
}

PrinterDescription PrinterProfiles::traceLog()
{
    PrinterDescription d;
    d.name = "Trace Log Printer";
    d.language = PrinterDescription::Language::traceLog;
    d.languageName = "TRACELOG";
    d.colorCapability = 1;
    d.resolutions = {300};
    d.papers = {paper("Letter", 1, 1, 850, 1100), paper("A4", 23, 9, 827, 1169)};
    // The custom-size template: the margins a custom page really gets.
    PaperDescription customTemplate = paper("Custom", 17384, 0, 850, 1100);
    customTemplate.pageSizeCommand = false;
    d.papers.push_back(customTemplate);
    d.customSizes = {{"Card", 16385, 0, 800, 1000}};
    d.devices = {
        {"Paper trays", false, false, true, {{"Tray 1", 1, 1}, {"Tray 2", 2, 2}, manualFeed()}, {1}},
        {"Output", true, false, true, {{"Top bin", 1, 0}}, {1}},
    };
    d.manualDuplex = 1;
    d.deviceFonts = residentFonts(d.language);
    d.filters = PrinterBuilder::pageFilters();
    return d;
}


} // namespace qvplatform
