/*
 * Builds a printer's driver data from a plain description, as a tree of keyed attribute nodes, and
 * moves that tree to and from files. buildDriverData puts the printer and its code mappings under
 * one root; bytes serializes the root, place and write store the result, and load restores it and
 * hands the parts to a driver instance. Printer and job settings are separate trees that share
 * keys and helpers with the stored defaults. Nodes are made with new and given to a parent by
 * append, so a node wanted in two trees is built or copied twice.
 */
#include "PrinterBuilder.h"
#include "FileWrite.h"

#include "GAttributeComposite.h"
#include "GBackCoverFilter.h"
#include "GBin.h"
#include "GBookletFilter.h"
#include "GCapabilities.h"
#include "GConfiguration.h"
#include "GCustomMediaSize.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GDitherMatrix.h"
#include "GDriverInstance.h"
#include "GEmulateMarginsFilter.h"
#include "GFormToTrayDatabase.h"
#include "GFitToSizeFilter.h"
#include "GInputStreamHolder.h"
#include "GManualDuplexFilter.h"
#include "GMedia.h"
#include "GMediaPool.h"
#include "GNupFilter.h"
#include "GOSFactory.h"
#include "GOutputStreamHolder.h"
#include "GPJL.h"
#include "GPaperHandlingDevice.h"
#include "GPaperSizeCode.h"
#include "GPcl5e.h"
#include "GPeripheralComposite.h"
#include "GPostScript.h"
#include "GPrinter.h"
#include "GPrinterLanguage.h"
#include "GRangeAttribute.h"
#include "GReducingFilter.h"
#include "GResourceMapping.h"
#include "GResourceMappingList.h"
#include "GReverseFilter.h"
#include "GScalePageFilter.h"
#include "GDisplayStringAttribute.h"
#include "GSelectionString.h"
#include "GSettingKeys.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GTintavoFilter.h"
#include "GTray.h"
#include "GValueAttribute.h"
#include "GWatermarkFilter.h"
#include "GZephrin.h"
#include "MAssociationList.h"
#include "MPersistentAssociation.h"
#include "MPersistentComposite.h"
#include "RWbostream.h"
#include "TraceLanguage.h"


#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qvplatform {

namespace {

void addMapping(GResourceMappingList& list, std::uint32_t resource, std::uint16_t system, std::int16_t driver)
{
    // The list says whether it took the mapping; a refused one still belongs to this function and
    // is deleted. Callers count up the resource number either way, so a refusal leaves a gap in
    // the numbering.
    auto* mapping = new GResourceMapping(resource, system, driver);
    if (!list.addUnique(mapping))
        delete mapping;
}

// Keys of the driver data file and the trees under it.
constexpr std::int32_t proxyKind = 6;
constexpr std::int32_t proxyMode = 2;
// The list of fonts resident in the printer itself.
// The colour mode of the settings.
// The trays' codes in the language's terms.
// A custom size's key in a settings list (a local copy: the constructors
// take keys by reference).
constexpr std::uint32_t customSizeEntryKey = GCustomMediaSize::listEntryKey;
constexpr std::int32_t landscape = 90;

GState* valueState(std::uint32_t key, const std::vector<std::pair<std::uint32_t, std::int16_t>>& values)
{
    auto* state = new GState(key);
    // The pairs hold the key first and the value second, while GValueAttribute takes the value
    // first.
    for (const auto& [k, v] : values)
        state->append(new GValueAttribute(v, k));
    return state;
}

// The document defaults of the model peripheral: its values, the colour
// mode and the groups (e.g. N-up 329), as a settings tree holds them.
GState* documentDefaultsState(const PrinterDescription& d)
{
    // Makes a new tree on each call: buildPrinter gives one to the peripheral's state, and
    // optionSetTemplate copies the children of another and then deletes it.
    GState* document = valueState(SettingKey::documentState, d.documentDefaults);
    // A negative default leaves the colour mode out, so the key is absent rather than holding a
    // special number.
    if (d.colourModeDefault >= 0)
        document->append(new GValueAttribute(d.colourModeDefault, SettingKey::colourMode));
    for (const auto& [key, text] : d.documentTextDefaults)
        document->append(new GStringAttribute(text.c_str(), key));
    for (const auto& [key, values] : d.documentDefaultGroups) {
        // A plain group, as a settings tree holds it (not a state).
        auto* group = new GAttributeComposite(key);
        for (const auto& [k, v] : values)
            group->append(new GValueAttribute(v, k));
        document->append(group);
    }
    return document;
}

// The job group 364 of the default settings.
GAttributeComposite* jobDefaultsGroup(const PrinterDescription& d)
{
    // This group goes into the stored defaults 359, and optionSetTemplate copies its children, so
    // an item added here appears in both places.
    auto* job = new GAttributeComposite(364);
    job->append(new GValueAttribute(1, 258));
    job->append(new GValueAttribute(1, 291));
    job->append(new GValueAttribute(0, 292));
    for (const auto& [key, value] : d.jobDefaults)
        job->append(new GValueAttribute(value, key));
    for (const auto& [key, text] : d.jobTextDefaults)
        job->append(new GStringAttribute(text.c_str(), key));
    // With definitions to choose from, the selection a sheet shows: none
    // selected (383 empty; mode 382 every page, as the selection keeps it
    // for an empty name) and the entry index 381 the printer side requires.
    if (!d.watermarks.empty()) {
        auto* selection = new GAttributeComposite(379);
        selection->append(new GValueAttribute(0, 382));
        selection->append(new GValueAttribute(0, 381));
        selection->append(new GStringAttribute("", 383));
        job->append(selection);
    }
    return job;
}

// The first entry of the resolution list as the default settings' group 249;
// none without resolutions.
GAttributeComposite* resolutionDefaultsGroup(const PrinterDescription& d)
{
    if (d.resolutions.empty())
        return nullptr;
    // Both 323 and 324 get the first resolution and 325 its place counted from 1, the same values
    // resolutionList writes for its first entry. A list of 600 and 1200 gives 600, 600 and 1.
    auto* resolution = new GAttributeComposite(249);
    resolution->append(new GValueAttribute(static_cast<std::int16_t>(d.resolutions.front()), 323));
    resolution->append(new GValueAttribute(static_cast<std::int16_t>(d.resolutions.front()), 324));
    resolution->append(new GValueAttribute(1, 325));
    if (!d.qualityCodes.empty())
        resolution->append(new GValueAttribute(d.qualityCodes.front(), 902));
    return resolution;
}

// The option-set template 375. From the document defaults it holds every
// document setting a sheet shows (the page setup, the job group's values and
// groups, the resolution) at its default, so the stock set brings the
// defaults back and a saved set every setting it was saved with (the paper
// size is the session's default paper's). Otherwise the listed keys, each a
// value 0.
GAttributeComposite* optionSetTemplate(const PrinterDescription& d)
{
    auto* optionSet = new GAttributeComposite(375);
    if (!d.optionSetFromDefaults) {
        for (const std::uint32_t key : d.optionSetTemplate)
            optionSet->append(new GValueAttribute(0, key));
        return optionSet;
    }
    // Both trees are temporary. Their children are deep-copied into the option set and the
    // originals are freed on return, so no node ends up with two parents.
    const std::unique_ptr<GState> document(documentDefaultsState(d));
    const std::unique_ptr<GAttributeComposite> job(jobDefaultsGroup(d));
    // Only the children are copied, which puts the items of both groups side by side directly
    // under 375. A group nested in them, such as the selection 379, is copied whole.
    for (const GAttributeComposite* group : {static_cast<const GAttributeComposite*>(document.get()),
                                             static_cast<const GAttributeComposite*>(job.get())})
        for (int i = 0; i < group->entries(); ++i)
            if (const GAttribute* a = group->at(static_cast<std::uint32_t>(i)))
                optionSet->append(static_cast<GObject*>(a->deepCopy()));
    optionSet->append(new GValueAttribute(1, SettingKey::paperSize));
    if (GAttributeComposite* resolution = resolutionDefaultsGroup(d))
        optionSet->append(resolution);
    return optionSet;
}

GMedia* medium(const std::string& name, std::int32_t width, std::int32_t height, std::int32_t left,
               std::int32_t top, std::int32_t right, std::int32_t bottom, std::int32_t orientation,
               std::int16_t code, std::uint16_t dpi, const std::string& mediaType)
{
    // A turned medium is the paper turned as the printer turns the page:
    // landscape a quarter turn counter-clockwise (the page's top is the
    // paper's left edge and its left the paper's bottom), reversed landscape
    // a quarter turn clockwise. Sizes and margins turn with it.
    if (orientation == landscape || orientation == 180 || orientation == 270)
        GMedia::turnQuarters(orientation / 90, width, height, left, top, right, bottom);
    // Lengths become dots only after the turn, which works on the description's own units.
    const auto d = [dpi](std::int32_t h) { return PrinterBuilder::dots(h, dpi); };
    // The printable size is the difference of lengths already converted to dots, so margins and
    // printable area add up exactly to the full size. A width of 5100 dots with side margins of
    // 100 each leaves 4900. Converting the difference instead could be a dot off through rounding.
    return new GMedia(name.c_str(), GPoint(d(width), d(height)),
                      GPoint(d(width) - d(left) - d(right), d(height) - d(top) - d(bottom)),
                      GPoint(d(left), d(top)), orientation, code, dpi, dpi, SettingKey::defaultMedium, 0,
                      nullptr, mediaType.empty() ? nullptr : mediaType.c_str());
}

GMediaPool* mediaPool(const PrinterDescription& d, const std::vector<PaperDescription>& papers,
                      std::uint32_t key)
{
    // Holds one medium for each combination of resolution, offered turn and paper, ordered by
    // resolution, then turn. Two resolutions, ten papers, custom sizes and no 180 turn make 2 x 3
    // x 12 = 72 media.
    auto* pool = new GMediaPool(key);
    for (const std::uint16_t dpi : d.resolutions)
        // Every turn the printer offers; landscape either way round always,
        // since a sheet offers reversed landscape on every printer.
        for (const std::int32_t orientation : {0, landscape, 180, 270}) {
            // Only the 180 degree turn depends on the listed angles; 0, 90 and 270 are added
            // whatever the list says.
            if (orientation == 180 && std::find(d.orientationAngles.begin(), d.orientationAngles.end(),
                                                std::int16_t{180}) == d.orientationAngles.end())
                continue;
            for (const PaperDescription& p : papers)
                pool->append(medium(p.name, p.width, p.height, p.left, p.top, p.right, p.bottom, orientation,
                                    p.driverCode, dpi, p.mediaType));
            // A maximum width of 0 means the printer takes no custom sizes. Otherwise the smallest
            // and largest sheet join the pool under reserved codes and without margins, once for
            // each resolution and turn.
            if (d.customMaxWidth > 0) {
                pool->append(medium("MinSize", d.customMinWidth, d.customMinHeight, 0, 0, 0, 0, orientation,
                                    GPaperSizeCode::minimumCustom, dpi, {}));
                pool->append(medium("MaxSize", d.customMaxWidth, d.customMaxHeight, 0, 0, 0, 0, orientation,
                                    GPaperSizeCode::maximumCustom, dpi, {}));
            }
        }
    return pool;
}

GPaperHandlingDevice* paperDevice(const PaperDeviceDescription& d)
{
    auto* device = new GPaperHandlingDevice(
        d.name.c_str(), d.output ? GPaperHandlingDevice::outputDevice : GPaperHandlingDevice::inputDevice,
        d.optional ? 1 : 0, d.installed ? 1 : 0, 0, 0, 0);
    // Each variant id gets its own full set of slot nodes, because a node belongs to one parent.
    // The variants made here therefore hold the same slots and differ only in their id.
    for (const std::uint16_t id : d.variantIds) {
        auto* variant = new GAttributeComposite;
        for (const PaperSlotDescription& s : d.slots) {
            if (d.output)
                // The slot's name is what the sheet's bin list shows.
                variant->append(new GBin(0, s.name.c_str(), s.id, 0, 0, -1, -1, 0, 0, s.name.c_str(), nullptr, 0));
            else
                variant->append(new GTray(s.name.c_str(), s.id, 0));
        }
        device->addVariant(id, variant);
    }
    if (!d.variantIds.empty())
        device->select(d.variantIds.front());
    // Set again after the selection, so that the description's value is the last one written.
    device->setInstalled(d.installed ? 1 : 0);
    return device;
}

// The entry of table 192 for a paper, in what the language sends: null
// when the paper goes out as a custom size.
GObject* pageSizeEntry(PrinterDescription::Language language, const PaperDescription& p)
{
    switch (language) {
    case PrinterDescription::Language::pclXl:
        return p.xlMediaSize.empty() ? nullptr : new GStringAttribute(p.xlMediaSize.c_str(), 0);
    case PrinterDescription::Language::pcl5e: {
        // A template: "#1B" is the escape byte.
        if (p.pclPageSize <= 0)
            return nullptr;
        // The number goes between fixed parts of the command: page size 26 gives "#1B&l26A".
        const std::string command = "#1B&l" + std::to_string(p.pclPageSize) + "A";
        return new GSelectionString(command.c_str(), p.pclPageSize, 0);
    }
    default:
        // The remaining languages take the paper's own name, so with them a null result does not
        // occur.
        return new GStringAttribute(p.name.c_str(), 0);
    }
}

// A 16 x 16 ordered (recursive Bayer) dither: every threshold from 1 to 255
// about equally often, so each grey level prints its share of dots.
std::array<std::uint8_t, 256> orderedDither()
{
    std::array<std::uint8_t, 256> out{};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            int rank = 0;
            for (int bit = 0; bit < 4; ++bit) {
                const int xb = (x >> bit) & 1;
                const int yb = (y >> bit) & 1;
                // Each bit of x and y gives two bits of rank, and the lowest coordinate bit gives
                // the highest pair, so neighbouring cells get ranks far apart. Along the top left
                // corner, x 1 y 0 gives 128, x 0 y 1 gives 192 and x 1 y 1 gives 64.
                rank |= ((xb ^ yb) << 1 | yb) << (2 * (3 - bit));
            }
            // Moves ranks 0 to 255 onto 1 to 255, so no threshold is 0. Through the integer
            // division ranks 0 and 1 both give 1, and the higher ranks keep their number: 128
            // stays 128 and 255 stays 255.
            out[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(1 + rank * 254 / 255);
        }
    return out;
}

GFormToTrayDatabase* formToTrayDatabase(const PrinterDescription& d)
{
    // A new database on each call, because three trees need one: the model configuration, the
    // stored defaults' device group and the printer settings. Taking all three from here keeps
    // their assignments alike.
    auto* db = new GFormToTrayDatabase(510);
    for (const auto& [tray, form, mediaType] : d.formToTray)
        db->assign(tray, form, mediaType);
    return db;
}

// Both are used before their definitions. The first is defined in a later unnamed namespace block,
// which within one source file is the same namespace as this one, so the declaration and the
// definition match.
void addStoredSettingGroups(GConfiguration& config, const PrinterDescription& d);
GPeripheral* languageBackEnd(const PrinterDescription& d);

// What the user-interface library reads of the configuration: the printer
// language's class (item 101 inside item 98), and in the installed options
// the status 313 and the media names 701 the printer reported.
void addUiLibraryItems(GConfiguration& config, GAttributeComposite& options, const PrinterDescription& d)
{
    if (d.language == PrinterDescription::Language::pclXl || d.language == PrinterDescription::Language::pcl5e ||
        d.language == PrinterDescription::Language::postScript) {
        // This back-end is a second object, apart from the one languagePeripheral puts under the
        // model. It comes straight from languageBackEnd, so the fonts, memory and tray codes added
        // there are not in it.
        auto* holder = new MPersistentComposite(98);
        holder->append(languageBackEnd(d));
        config.append(holder);
    }
    options.append(new GValueAttribute(d.reportedOptionsStatus, 313));
    // The group is written even when the printer reported no names, and is then empty.
    auto* names = new GAttributeComposite(SettingKey::userMediaTypes);
    for (const std::string& name : d.reportedMediaNames)
        names->append(new GStringAttribute(name.c_str(), 702));
    options.append(names);
}

// What the network agent's query reads of group 228 besides 313 and 701.
void addAgentItems(GAttributeComposite& options, const PrinterDescription& d)
{
    // Either field is enough to write both items, so 229 may be an empty string and 230 an empty
    // group.
    if (!d.agentModel.empty() || !d.agentAcceptedModels.empty()) {
        options.append(new GStringAttribute(d.agentModel.c_str(), 229));
        auto* models = new GAttributeComposite(230);
        for (const std::string& model : d.agentAcceptedModels)
            models->append(new GStringAttribute(model.c_str(), 0));
        options.append(models);
    }
    const std::pair<std::uint32_t, const std::array<std::int16_t, 2>*> ranges[] = {
        {232, &d.agentDevices}, {233, &d.agentInputs}, {234, &d.agentOutputs}, {236, &d.agentDisks},
        {700, &d.agentMedia}};
    // A maximum of 0 or less leaves the range out. Otherwise the minimum is also the starting
    // value: {1, 4} becomes a range from 1 to 4 that stands at 1.
    for (const auto& [key, range] : ranges)
        if ((*range)[1] > 0)
            options.append(new GRangeAttribute((*range)[0], (*range)[1], 1, (*range)[0], key));
}

// The user-interface libraries the printer names: list 63 of the defaults.
void addUiLibraryList(GAttributeComposite& defaults, const PrinterDescription& d)
{
    if (d.uiLibraries.empty())
        return;
    auto* list = new GAttributeComposite(63);
    for (const std::string& name : d.uiLibraries)
        list->append(new GStringAttribute(name.c_str(), 0));
    defaults.append(list);
}

// The named presets (369) and the print-quality presets 326 and 327: plain
// groups of the settings values they install, a quality preset's
// resolution in its sub-group 222.
void addPresets(GConfiguration& config, const PrinterDescription& d)
{
    if (!d.presets.empty()) {
        auto* presets = new MPersistentComposite(SettingKey::presetList);
        for (const PresetDescription& p : d.presets) {
            // An entry keeps its name in 370 and its settings in a nested state 360, so the name
            // stays apart from the values to install.
            auto* entry = new GAttributeComposite(368);
            entry->append(new GStringAttribute(p.name.c_str(), 370));
            entry->append(valueState(360, p.values));
            presets->append(entry);
        }
        config.append(presets);
    }
    std::uint32_t key = 326;
    for (const QualityPresetDescription& p : d.qualityPresets) {
        // Keys go by position: the first quality preset becomes 326, the second 327, and further
        // ones are left out because 328 is not a preset key here.
        if (key > 327)
            break;
        auto* preset = new GAttributeComposite(key++);
        for (const auto& [k, v] : p.values)
            preset->append(new GValueAttribute(v, k));
        auto* resolution = new GAttributeComposite(222);
        resolution->append(new GValueAttribute(p.xResolution, 223));
        resolution->append(new GValueAttribute(p.yResolution, 224));
        resolution->append(new GValueAttribute(p.depth, 225));
        preset->append(resolution);
        // An id of 0 means there is none, and its item is left out; the name and the caption are
        // decided separately.
        if (p.nameId != 0)
            preset->append(new GValueAttribute(static_cast<std::int16_t>(p.nameId), 550));
        if (p.captionId != 0)
            preset->append(new GValueAttribute(static_cast<std::int16_t>(p.captionId), 551));
        config.append(preset);
    }
}

// The resolutions the printer offers, each with its place and quality code.
MPersistentComposite* resolutionList(const PrinterDescription& d)
{
    auto* resolutions = new MPersistentComposite(SettingKey::resolutionList);
    for (std::size_t i = 0; i < d.resolutions.size(); ++i) {
        const std::uint16_t dpi = d.resolutions[i];
        auto* entry = new GAttributeComposite(207);
        entry->append(new GValueAttribute(static_cast<std::int16_t>(dpi), 323));
        entry->append(new GValueAttribute(static_cast<std::int16_t>(dpi), 324));
        // The place counts from 1, so it is one more than the index.
        entry->append(new GValueAttribute(static_cast<std::int16_t>(i + 1), 325));
        // Quality codes are matched to resolutions by index. With 600 and 1200 but a single code,
        // the entry for 600 has an item 902 and the one for 1200 has none.
        if (i < d.qualityCodes.size())
            entry->append(new GValueAttribute(d.qualityCodes[i], 902));
        resolutions->append(entry);
    }
    return resolutions;
}

// The installed options as the device sheet keeps them, paper devices too.
GAttributeComposite* installedOptions(const PrinterDescription& d)
{
    // The group is returned without a parent. modelConfiguration appends it and then keeps adding
    // items through the same pointer, so this is not the full content of the finished group.
    auto* options = new GAttributeComposite(SettingKey::installedOptions);
    options->append(new GValueAttribute(d.optionValue201, 201));
    options->append(new GRangeAttribute(d.memoryMinimum, d.memoryMaximum, 1, d.memory, 202));
    options->append(new GValueAttribute(d.optionValue204, 204));
    options->append(new GValueAttribute(d.duplexUnit, 226));
    options->append(new GValueAttribute(d.collate, 231));
    options->append(new GValueAttribute(d.optionValue441, 441));
    auto* devices = new GAttributeComposite(SettingKey::paperHandlingDevices);
    for (const PaperDeviceDescription& device : d.devices)
        devices->append(paperDevice(device));
    options->append(devices);
    return options;
}

// The resource library, the help file and what the about box shows.
void addLibraryAndAbout(GConfiguration& config, const PrinterDescription& d)
{
    if (!d.resourceLibrary.empty())
        config.append(new GStringAttribute(d.resourceLibrary.c_str(), SettingKey::resourceLibrary));
    if (!d.helpFile.empty())
        config.append(new GStringAttribute(d.helpFile.c_str(), 374));
    // The table points at the description's own strings instead of copying them, which is fine
    // because it does not outlive the call.
    const std::pair<std::uint32_t, const std::string*> about[] = {
        {515, &d.aboutModel}, {516, &d.aboutModelDetail}, {517, &d.aboutDriver}};
    for (const auto& [key, text] : about)
        if (!text->empty())
            config.append(new GDisplayStringAttribute(0, text->c_str(), "", key));
    if (!d.aboutFiles.empty()) {
        auto* files = new GAttributeComposite(450);
        for (const std::string& file : d.aboutFiles)
            files->append(new GDisplayStringAttribute(0, file.c_str(), "", 0));
        config.append(files);
    }
}

GConfiguration* modelConfiguration(const PrinterDescription& d)
{
    auto* config = new GConfiguration(SettingKey::configuration);
    config->append(new GValueAttribute(d.colorCapability, SettingKey::colourCapability));
    // When maxCopies is not positive, addStoredSettingGroups writes 199 as 1 to 999 instead. The
    // two conditions exclude each other, so the key is written once in either case.
    if (d.maxCopies > 0)
        config->append(new GRangeAttribute(1, d.maxCopies, 1, 1, 199));
    // A maximum of 0 leaves the scale range out; otherwise it starts at 100 whatever its limits
    // are.
    if (d.scaleRange[1] > 0)
        config->append(new GRangeAttribute(d.scaleRange[0], d.scaleRange[1], 1, 100, 200));
    // Key 112 has two forms. With capabilities given it is this one vector; without them it may be
    // the group built further down, with vectors 135 and 137. The conditions exclude each other,
    // so 112 is not written twice.
    if (!d.capabilities.empty())
        config->append(new GCapabilities(112, 32, d.capabilities.data(),
                                         static_cast<std::uint16_t>(d.capabilities.size())));
    // One margin that is not 0 is enough to write both, so 501 and 502 come as a pair: X 0 and Y
    // 12 writes 0 and 12.
    if (d.deviceMarginX != 0 || d.deviceMarginY != 0) {
        config->append(new GValueAttribute(d.deviceMarginX, 501));
        config->append(new GValueAttribute(d.deviceMarginY, 502));
    }
    // The same holds for these four: as soon as one is set the group holds all of them, zeros
    // included, and with none set the group is absent.
    if (d.customMarginLeft != 0 || d.customMarginTop != 0 || d.customMarginRight != 0 ||
        d.customMarginBottom != 0) {
        auto* margins = new GAttributeComposite(331);
        margins->append(new GValueAttribute(d.customMarginLeft, 332));
        margins->append(new GValueAttribute(d.customMarginTop, 333));
        margins->append(new GValueAttribute(d.customMarginRight, 334));
        margins->append(new GValueAttribute(d.customMarginBottom, 335));
        config->append(margins);
    }
    config->append(mediaPool(d, d.papers, SettingKey::mediaPool));
    if (!d.alternatePapers.empty())
        config->append(mediaPool(d, d.alternatePapers, SettingKey::alternateMediaList));

    config->append(resolutionList(d));

    auto* angles = new GAttributeComposite(205);
    for (const std::int16_t angle : d.orientationAngles)
        angles->append(new GValueAttribute(angle, 0));
    config->append(angles);
    config->append(new GRangeAttribute(0, d.duplexMaximum, 1, 0, 203));
    config->append(new GValueAttribute(d.colorSetting, 294));
    config->append(new GValueAttribute(d.colorMatching, 298));
    config->append(new GValueAttribute(d.colorMatchingMethod, 350));
    config->append(new GValueAttribute(d.colorMatchingIntent, 351));
    config->append(new GValueAttribute(d.keepRotation, 929));
    if (d.capabilities.empty() && (!d.layoutBits.empty() || !d.colorMatchingBits.empty())) {
        // Capability vectors are no attributes: a plain composite holds them.
        auto* group = new MPersistentComposite(112);
        group->append(new GCapabilities(135, 32, d.layoutBits.data(), static_cast<std::uint16_t>(d.layoutBits.size())));
        group->append(new GCapabilities(137, 32, d.colorMatchingBits.data(),
                                        static_cast<std::uint16_t>(d.colorMatchingBits.size())));
        config->append(group);
    }
    auto* sources = new MAssociationList(193);
    for (const auto& [id, name] : d.namedSources)
        sources->replace(new MPersistentAssociation(new GValueAttribute(id, 0), new GStringAttribute(name.c_str(), 0), 0));
    config->append(sources);
    config->append(formToTrayDatabase(d));

    auto* commands = new MAssociationList(SettingKey::pageSizeTable);
    // The driver code is the key. A paper has no entry when its pageSizeCommand is off or when
    // pageSizeEntry finds nothing to send for the language, such as a PCL 5e paper whose page size
    // number is 0.
    for (const PaperDescription& p : d.papers)
        if (GObject* entry = p.pageSizeCommand ? pageSizeEntry(d.language, p) : nullptr)
            commands->replace(new MPersistentAssociation(new GValueAttribute(p.driverCode, 0), entry, 0));
    config->append(commands);

    // The pointer is still used after the append, since the next two calls add their items to the
    // group that is already in the configuration.
    auto* options = installedOptions(d);
    config->append(options);
    addUiLibraryItems(*config, *options, d);
    addAgentItems(*options, d);

    addPresets(*config, d);
    addLibraryAndAbout(*config, d);
    // Listed keys or the wish to use the defaults each bring in the template; with neither, item
    // 375 is absent.
    if (!d.optionSetTemplate.empty() || d.optionSetFromDefaults)
        config->append(optionSetTemplate(d));
    config->append(new GValueAttribute(0, 915));
    if (d.manualDuplex != 0)
        config->append(new GValueAttribute(d.manualDuplex, 245));
    if (d.ditherMatrices) {
        const std::array<std::uint8_t, 256> thresholds = orderedDither();
        // Each resolution gets its own matrix with the same thresholds, so the matrices differ
        // only in the resolution they are made for.
        auto* matrices = new MPersistentComposite(SettingKey::ditherMatrices);
        for (const std::uint16_t dpi : d.resolutions)
            matrices->append(new GDitherMatrix(16, 16, thresholds.data(), dpi, 0));
        config->append(matrices);
    }
    // Added last, because its groups repeat keys used further up, such as 202 and 226 from the
    // installed options. A depth-first search from the front then meets the configuration's own
    // items before the defaults.
    addStoredSettingGroups(*config, d);
    return config;
}

// The resident fonts as the printer language keeps them (414): one list.
GDeviceFontListComposite* residentFontLists(const PrinterDescription& d)
{
    auto* lists = new GDeviceFontListComposite();
    auto* list = new GDeviceFontList(SettingKey::residentFontList);
    for (const DeviceFontDescription& f : d.deviceFonts) {
        GSymbolSetVector sets;
        for (const std::int32_t set : f.symbolSets)
            sets.append(set);
        // The first symbol set is passed by itself and once more within the full list. A font that
        // lists none gets 0 and an empty list.
        list->add(GDeviceFontDescription(f.faceName.c_str(), f.selection.c_str(),
                                         f.symbolSets.empty() ? 0 : f.symbolSets.front(), sets, f.weight, f.italic,
                                         f.family, f.fixedPitch, 1, 0, 0, 0));
    }
    lists->add(list);
    return lists;
}

GPeripheral* languageBackEnd(const PrinterDescription& d)
{
    const RWCString name(d.languageName.c_str());
    // Without a default case a compiler can warn when a language is added to the enumeration and
    // not handled here. The return below the switch covers values outside the enumeration.
    switch (d.language) {
    case PrinterDescription::Language::pclXl:
        return new GZephrin(name, nullptr, nullptr, SettingKey::printerLanguage, SettingKey::addOnList,
                            proxyKind, proxyMode);
    case PrinterDescription::Language::pcl5e:
        return new GPcl5e(name, nullptr, nullptr, SettingKey::printerLanguage, SettingKey::addOnList,
                          proxyKind, proxyMode);
    case PrinterDescription::Language::postScript:
        return new GPostScript(name, nullptr, nullptr, SettingKey::printerLanguage, SettingKey::addOnList,
                               proxyKind, proxyMode);
    case PrinterDescription::Language::supplied:
        // The description keeps its own back-end and the tree gets a copy, so one description can
        // be built several times. With no back-end supplied the result is null.
        return d.suppliedLanguage ? static_cast<GPeripheral*>(d.suppliedLanguage->deepCopy()) : nullptr;
    case PrinterDescription::Language::traceLog:
        return new TraceLanguage(name, SettingKey::printerLanguage);
    }
    return nullptr;
}

// The back-end, keeping the resident fonts, the installed memory and the
// trays' codes in its own configuration, where every language looks for them.
GPeripheral* languagePeripheral(const PrinterDescription& d)
{
    GPeripheral* language = languageBackEnd(d);
    // With no fonts, memory or tray codes to store, the back-end stays as it was made and gets no
    // configuration from here.
    if (language && (!d.deviceFonts.empty() || d.memory > 0 || !d.trayCodes.empty())) {
        // A configuration the back-end already has, for instance one copied along with a supplied
        // language, is added to and not replaced.
        GConfiguration* own = language->configuration();
        if (!own) {
            own = new GConfiguration(SettingKey::configuration);
            language->setConfiguration(own);
        }
        if (!d.deviceFonts.empty())
            own->append(residentFontLists(d));
        // The installed memory, as applying the device configuration leaves
        // it: the language's font-download budget.
        if (d.memory > 0)
            own->append(new GRangeAttribute(d.memoryMinimum, d.memoryMaximum, 1, d.memory, 202));
        if (!d.trayCodes.empty()) {
            auto* trays = new MAssociationList(SettingKey::paperSourceCodes);
            for (const auto& [tray, code] : d.trayCodes)
                trays->replace(new MPersistentAssociation(new GValueAttribute(tray, 0), new GValueAttribute(code, 0), 0));
            own->append(trays);
        }
    }
    return language;
}

} // namespace

std::vector<std::shared_ptr<GPeripheral>> PrinterBuilder::pageFilters()
{
    // Makes new filters on each call. buildPrinter does not call this but reads the filters from
    // the description and keeps the vector's order, so when this list is put there its order
    // becomes the order of the model's children.
    return {std::make_shared<GTintavoFilter>(),   std::make_shared<GEmulateMarginsFilter>(),
            std::make_shared<GFitToSizeFilter>(), std::make_shared<GScalePageFilter>(),
            std::make_shared<GWatermarkFilter>(), std::make_shared<GNupFilter>(),
            std::make_shared<GBookletFilter>(),   std::make_shared<GManualDuplexFilter>(),
            std::make_shared<GBackCoverFilter>(), std::make_shared<GReverseFilter>(),
            std::make_shared<GReducingFilter>()};
}

// ---- Building ----------------------------------------------------------------------

GPrinter* PrinterBuilder::buildPrinter(const PrinterDescription& d)
{
    auto* printer = new GPrinter(RWCString(d.name.c_str()), nullptr, nullptr, SettingKey::printer);
    printer->append(new GPJL(SettingKey::pjl));

    // The state holds the document defaults and the page defaults as two nested states, so a key
    // may occur in both without one hiding the other's node.
    auto* defaults = new GState(SettingKey::peripheralState);
    defaults->append(documentDefaultsState(d));
    defaults->append(valueState(SettingKey::pageState, d.pageDefaults));
    auto* model =
        new GPeripheralComposite(RWCString((d.name + " model").c_str()), defaults, modelConfiguration(d),
                                 SettingKey::modelPeripheral, SettingKey::addOnList, proxyKind, proxyMode);
    // The description shares ownership of its filters, so the model gets copies, and null entries
    // are skipped. The filters are appended before the language, which makes the language the
    // model's last child.
    for (const std::shared_ptr<GPeripheral>& filter : d.filters)
        if (filter)
            model->append(static_cast<GObject*>(filter->deepCopy()));
    // The PJL stage learns the language's name from the state the printer
    // merges from its children; the language sits one level down, so the
    // model peripheral carries the name (as the printer gives it a language
    // appended to it directly).
    GPeripheral* language = languagePeripheral(d);
    model->append(language);
    if (GState* state = model->state())
        state->append(new GStringAttribute(language->name(), SettingKey::languageName));
    printer->append(model);
    return printer;
}

MPersistentComposite* PrinterBuilder::buildDriverData(const PrinterDescription& d)
{
    // The unique_ptr frees the partly built tree if something below throws. At the end release
    // passes the finished root to the caller, who must delete it.
    auto root = std::make_unique<MPersistentComposite>(0);
    root->append(buildPrinter(d));

    auto* papers = new GResourceMappingList(SettingKey::paperSizeMappings);
    // One counter runs through papers, custom sizes, bins and media types, so a resource number is
    // not used in two lists. Three papers with system codes take 100 to 102, and the next mapping
    // gets 103.
    std::uint32_t resource = 100;
    // A system code of 0 means the system has no such paper. It is left out and uses up no
    // resource number.
    for (const PaperDescription& p : d.papers)
        if (p.systemCode != 0)
            addMapping(*papers, resource++, p.systemCode, p.driverCode);
    // Custom sizes share the list with the papers and use their own id where a paper has its
    // driver code.
    for (const CustomSizeDescription& c : d.customSizes)
        if (c.systemCode != 0)
            addMapping(*papers, resource++, c.systemCode, c.id);
    root->append(papers);

    // Only slots of input devices are mapped; bins of output devices are passed over. The list is
    // written even when it stays empty.
    auto* bins = new GResourceMappingList(SettingKey::inputBinMappings);
    for (const PaperDeviceDescription& device : d.devices)
        if (!device.output)
            for (const PaperSlotDescription& s : device.slots)
                if (s.systemCode != 0)
                    addMapping(*bins, resource++, s.systemCode, s.id);
    root->append(bins);

    // Unlike the other two lists this one is left out when there is nothing to map, and load then
    // makes an empty one in its place.
    if (!d.mediaTypes.empty()) {
        auto* types = new GResourceMappingList(SettingKey::mediaTypeMappings);
        for (const MediaTypeDescription& t : d.mediaTypes)
            addMapping(*types, resource++, t.systemCode, t.driverId);
        root->append(types);
    }
    return root.release();
}

namespace {

// The installed-options status of the device configuration, as the printer
// interface module sets it when it makes a sheet.
void addInstalledOptionsStatus(GAttributeComposite& device, const PrinterDescription& d)
{
    device.append(new GValueAttribute(d.installedOptionsStatus, 313));
}

} // namespace

GAttributeComposite* PrinterBuilder::buildPrinterSettings(const PrinterDescription& d)
{
    auto* settings = new GAttributeComposite(0);
    settings->append(new GValueAttribute(d.alternateMedia, SettingKey::alternateMedia));
    settings->append(new GValueAttribute(d.centredMedia, SettingKey::centredMedia));
    // Written even without custom sizes. The entries are made from the same fields as those in
    // addStoredSettingGroups, so a field added in one place is needed in the other.
    auto* sizes = new GAttributeComposite(SettingKey::customPaperSizes);
    for (const CustomSizeDescription& c : d.customSizes)
        sizes->append(new GCustomMediaSize(c.id, RWCString(c.name.c_str()), GCustomMediaSize::hundredthInch,
                                           c.width, c.height, customSizeEntryKey));
    settings->append(sizes);
    // The names have key 702 here, while the stored defaults' list of the same names uses key 0.
    if (!d.userMediaTypes.empty()) {
        auto* names = new GAttributeComposite(SettingKey::userMediaTypes);
        for (const std::string& name : d.userMediaTypes)
            names->append(new GStringAttribute(name.c_str(), 702));
        settings->append(names);
    }
    // The device group is a state holding the tray assignments and the status 313. addJobSettings
    // later finds this group by its key and adds the job's values to it.
    auto* device = new GState(SettingKey::deviceGroup);
    device->append(formToTrayDatabase(d));
    addInstalledOptionsStatus(*device, d);
    settings->append(device);
    return settings;
}

GAttributeComposite* PrinterBuilder::buildWatermarkGroup(const PrinterDescription& d)
{
    auto* marks = new GState(366);
    // The list is made even without watermarks, so the state 366 then holds an empty 378 and a
    // reader still finds both.
    auto* list = new GAttributeComposite(378);
    for (const WatermarkDescription& w : d.watermarks) {
        auto* entry = new GAttributeComposite(380);
        entry->append(new GStringAttribute(w.name.c_str(), 384));
        entry->append(new GStringAttribute(w.text.c_str(), 385));
        entry->append(new GStringAttribute(w.face.c_str(), 386));
        // The description fills 388, 390, 393, 394 and 403; the other keys are fixed at 0, so that
        // each entry carries the full set of values.
        for (const auto& [key, value] : std::vector<std::pair<std::uint32_t, std::int16_t>>{
                 {387, 0}, {388, w.style}, {389, 0}, {390, w.pointSize}, {392, 0}, {393, w.angleMode},
                 {394, w.angle}, {396, 0}, {397, 0}, {398, 0}, {399, 0}, {400, 0}, {403, w.shade}})
            entry->append(new GValueAttribute(value, key));
        list->append(entry);
    }
    marks->append(list);
    return marks;
}

void PrinterBuilder::addJobSettings(GAttributeComposite& settings, const JobSettingsDescription& j)
{
    // The old groups go first, so that a second call replaces the job settings and does not add a
    // second set. removeByKey hands the detached node to the caller, hence the delete, which does
    // nothing for null. Group 366 comes back only when there are named entries.
    for (const std::uint32_t key : {362u, 363u, 364u, 366u})
        delete settings.removeByKey(key);
    auto* pageSetup = new GAttributeComposite(362);
    pageSetup->append(new GValueAttribute(j.orientation, 265));
    pageSetup->append(new GValueAttribute(j.paperSizeCode, 260));
    // The job has a single resolution, which serves for both 323 and 324; the place 325 and the
    // quality code 902 of the default group are not written here.
    auto* resolution = new GAttributeComposite(249);
    resolution->append(new GValueAttribute(j.resolution, 323));
    resolution->append(new GValueAttribute(j.resolution, 324));
    pageSetup->append(resolution);
    // A negative choice leaves the colour mode out of the page setup, as a negative default does
    // in documentDefaultsState.
    if (j.colourChoice >= 0)
        pageSetup->append(new GValueAttribute(j.colourChoice, SettingKey::colourMode));
    settings.append(pageSetup);
    // Group 363 was removed above and is put back empty.
    settings.append(new GAttributeComposite(363));
    auto* job = new GAttributeComposite(364);
    job->append(new GValueAttribute(j.firstSource, 258));
    // Both sources are written whether or not they differ; 264 goes with them as the value that
    // says if the later one counts.
    job->append(new GValueAttribute(j.laterSource, 263));
    job->append(new GValueAttribute(j.useLaterSource, 264));
    // An empty media type is left out, so the key is missing rather than present with no text. The
    // later one is treated the same way.
    if (!j.firstMediaType.empty())
        job->append(new GStringAttribute(j.firstMediaType.c_str(), 261));
    if (!j.laterMediaType.empty())
        job->append(new GStringAttribute(j.laterMediaType.c_str(), 262));
    job->append(new GValueAttribute(j.copies, 291));
    job->append(new GValueAttribute(j.collate, 292));
    // A mode of 0 writes no item, so 0 cannot be told apart from a job that does not set the mode.
    if (j.colorMode != 0)
        job->append(new GValueAttribute(j.colorMode, 255));
    for (const auto& [key, value] : j.jobValues)
        job->append(new GValueAttribute(value, key));
    // The group has the same three items as the default selection in jobDefaultsGroup. Without a
    // selected entry it is absent here, whereas the defaults write it with an empty name.
    if (!j.selectedEntry.empty()) {
        auto* selection = new GAttributeComposite(379);
        selection->append(new GValueAttribute(j.selectionMode, 382));
        selection->append(new GValueAttribute(j.selectionIndex, 381));
        selection->append(new GStringAttribute(j.selectedEntry.c_str(), 383));
        job->append(selection);
    }
    settings.append(job);
    // Has the same nesting as buildWatermarkGroup, 366 over 378 over 380, but an entry carries
    // only its name 384.
    if (!j.namedEntries.empty()) {
        auto* entries = new GAttributeComposite(366);
        auto* list = new GAttributeComposite(378);
        for (const std::string& name : j.namedEntries) {
            auto* entry = new GAttributeComposite(380);
            entry->append(new GStringAttribute(name.c_str(), 384));
            list->append(entry);
        }
        entries->append(list);
        settings.append(entries);
    }
    // Unlike the groups above, the device group is kept and changed in place, because it may hold
    // the tray assignments and the options status from buildPrinterSettings. It is made only when
    // missing.
    auto* device = dynamic_cast<GAttributeComposite*>(settings.findByKey(SettingKey::deviceGroup));
    if (device == nullptr) {
        device = new GState(SettingKey::deviceGroup);
        settings.append(device);
    }
    for (const auto& [key, value] : {std::pair<std::uint32_t, std::int16_t>{310, j.deviceCollates},
                                     std::pair<std::uint32_t, std::int16_t>{451, j.forceDeviceCopies}}) {
        // The old value is taken out before the new one goes in, so repeated calls do not pile up
        // values under one key.
        delete device->removeByKey(key);
        device->append(new GValueAttribute(value, key));
    }
}

// ---- Files -------------------------------------------------------------------------

std::optional<std::string> PrinterBuilder::bytes(const PrinterDescription& d)
{
    const std::unique_ptr<MPersistentComposite> root(buildDriverData(d));
    if (!root)
        return std::nullopt;
    // Serials come from a process-wide counter; without them the same
    // printer gives the same bytes in every run, so an unchanged data file
    // is never rewritten.
    root->clearSerials();
    std::ostringstream narrow(std::ios::binary);
    RWbostream out(narrow);
    // The casts choose the stream operator that takes a pointer to a collectable and writes the
    // object behind it, with its children, and not the pointer's value.
    static_cast<RWvostream&>(out) << static_cast<const RWCollectable*>(root.get());
    out.flush();
    // Tested after the flush, so that a failure on the last buffered bytes counts too. Both the
    // encoding stream and the text stream below it must be good.
    if (!out.good() || !narrow)
        return std::nullopt;
    // Called on an rvalue, str can hand over the stream's buffer without copying it; narrow is not
    // used again.
    return std::move(narrow).str();
}

namespace {

/// Whether the file `path` holds exactly `bytes`.
bool fileHolds(const std::string& path, const std::string& bytes)
{
    // Only a regular file of that size is read: a FIFO put in its place is
    // never waited on (it is replaced), nor a link followed.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    std::string there;
    // Comparing sizes first means a file of another length is not read at all.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == bytes.size()) {
        // Asks for one byte more than expected, so that a file that grew after fstat shows up as
        // different. For 100 expected bytes it tries to read 101, and a match must stop at exactly
        // 100.
        there.resize(bytes.size() + 1);
        std::size_t got = 0;
        while (got < there.size()) {
            const ssize_t n = ::read(fd, there.data() + got, there.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            // End of file and a read error both end the loop. If that leaves too few bytes, the
            // comparison below fails and the file counts as different.
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        there.resize(got);
    }
    ::close(fd);
    return there == bytes;
}

/// Writes all of `bytes` to the new file `path`; 0 or the system's error.
int writeNewFile(const std::string& path, const std::string& bytes)
{
    // O_EXCL makes the call fail when the name exists, even as a link, so nothing already there is
    // written into.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, bytes);
    // Some file systems report a failed write only on close. The first error is kept, because it
    // names the step that went wrong.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

std::string PrinterBuilder::place(const PrinterDescription& d, const std::string& path)
{
    const std::optional<std::string> encoded = bytes(d);
    if (!encoded)
        return "the printer's driver data for " + path + " could not be made";
    // An unchanged file is left alone, so its modification time stays as it was. An empty string
    // is the success result throughout this function.
    if (fileHolds(path, *encoded))
        return {};
    // Unique per process and call: runs and threads may place it at once.
    static std::atomic<unsigned> calls{0};
    // The new file stands beside the old one, because rename cannot cross file systems. For a
    // first call in process 4711 the name ends in ".new4711.0".
    const std::string fresh = path + ".new" + std::to_string(::getpid()) + "." + std::to_string(calls.fetch_add(1));
    int error = writeNewFile(fresh, *encoded);
    // rename swaps the complete new file in as one step, so a reader opening the path gets the old
    // content or the new and not a half-written mix.
    if (error == 0 && ::rename(fresh.c_str(), path.c_str()) != 0)
        error = errno;
    if (error == 0)
        return {};
    ::unlink(fresh.c_str());
    // Uses the saved error and not errno, which the unlink above may have changed.
    return "cannot write the printer's driver data file " + path + ": " + std::strerror(error);
}

bool PrinterBuilder::write(const PrinterDescription& d, const RWWString& path)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return false;
    const std::optional<std::string> encoded = bytes(d);
    // The file is opened only when the encoding succeeded, so a failed encoding does not touch it.
    // Unlike place, this writes straight to the path through the factory's stream, with no
    // comparison and no temporary file.
    const std::unique_ptr<GOutputStreamHolder> out(encoded ? factory->openOutputFile(path, 1) : nullptr);
    if (!out || !out->stream())
        return false;
    out->stream()->putEncoded(*encoded);
    out->stream()->flush();
    // Asked after the flush, so the answer covers the bytes that were still buffered.
    return out->stream()->good();
}

bool PrinterBuilder::load(GDriverInstance& instance, const RWWString& path)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return false;
    const std::unique_ptr<GInputStreamHolder> in(factory->openInputFile(path, 1));
    if (!in || !in->stream() || !in->stream()->good())
        return false;
    // The restored tree belongs to this function. Whatever is not detached below is freed with the
    // root on return.
    const std::unique_ptr<GObject> root(GObject::restoreChild(*in->stream(), GObject::Holding::owned));
    if (!root || !root->isComposite())
        return false;
    // The last check that can fail comes before the first change to the instance, so a false
    // result leaves the instance as it was.
    auto* printer = dynamic_cast<GPeripheral*>(root->findByKey(SettingKey::printer));
    if (!printer)
        return false;
    // Detaches a list from the root, since otherwise the root's destructor would free it while the
    // instance still points at it. The result is null when the key is missing or holds another
    // type.
    const auto take = [&root](std::uint32_t key) -> GResourceMappingList* {
        auto* list = dynamic_cast<GResourceMappingList*>(root->findByKey(key));
        return list ? static_cast<GResourceMappingList*>(root->remove(list)) : nullptr;
    };
    instance.setPrinter(static_cast<GPeripheral*>(root->remove(printer)));
    instance.setPaperSizeMappings(take(SettingKey::paperSizeMappings));
    instance.setInputBinMappings(take(SettingKey::inputBinMappings));
    GResourceMappingList* types = take(SettingKey::mediaTypeMappings);
    // The file has no such list when the description names no media types, so an empty one takes
    // its place. The paper and bin lists have no such substitute and may be set to null.
    instance.setMediaTypeMappings(types ? types : new GResourceMappingList(SettingKey::mediaTypeMappings));
    return true;
}

bool PrinterBuilder::install(const PrinterDescription& d, GDriverInstance& instance)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return false;
    const RWWString path = factory->dataFilePath(&instance);
    // Loads only after a successful write. The instance gets the printer as read back from the
    // file, not the tree that was built, so it sees exactly what was stored.
    return write(d, path) && load(instance, path);
}

// ---- Stored settings -----------------------------------------------------------------

namespace {

// The configuration items that tie the job settings to the printer's stored
// data: defaults (with the first resolution), installed-option associations,
// copies, collation and the font file.
void addStoredSettingGroups(GConfiguration& config, const PrinterDescription& d)
{
    if (d.maxCopies <= 0)
        config.append(new GRangeAttribute(1, 999, 1, 1, 199));
    // This 310 belongs to the configuration itself; the device group below has its own 310, which
    // starts at 0.
    config.append(new GValueAttribute(d.collation, 310));
    config.append(new GValueAttribute(d.massStorageFonts, 317));
    if (d.fontDimms) {
        config.append(new GValueAttribute(1, 237));
        config.append(new GValueAttribute(1, 568));
    }
    if (!d.fontDevicePath.empty())
        config.append(new GStringAttribute(d.fontDevicePath.c_str(), 445));

    // The list is written even when no option value has a name. The keys are stored as signed
    // 16-bit values, so they must fit that range.
    auto* associations = new MAssociationList(950);
    for (const auto& [key, name] : d.optionValueNames)
        associations->replace(new MPersistentAssociation(new GValueAttribute(static_cast<std::int16_t>(key), 0),
                                                         new GStringAttribute(name.c_str(), 0), 0));
    config.append(associations);

    // Group 359 gathers the defaults that settings are made from: custom sizes, interface
    // libraries, resolution, job group, device group, watermarks and presets state. It is filled
    // first and appended to the configuration at the end.
    auto* defaults = new GAttributeComposite(359);
    auto* sizes = new GAttributeComposite(SettingKey::customPaperSizes);
    for (const CustomSizeDescription& c : d.customSizes)
        sizes->append(new GCustomMediaSize(c.id, RWCString(c.name.c_str()), GCustomMediaSize::hundredthInch,
                                           c.width, c.height, customSizeEntryKey));
    defaults->append(sizes);
    addUiLibraryList(*defaults, d);
    // The first entry of the resolution list: the configuration's
    // resolution group (a depth-first 249) stays what it was without one.
    // The settings made from these defaults keep it in their document part.
    if (GAttributeComposite* resolution = resolutionDefaultsGroup(d))
        defaults->append(resolution);
    defaults->append(jobDefaultsGroup(d));
    // Repeats the duplex unit and memory of installedOptions from the same fields, so that the
    // device defaults and the installed options start out equal.
    auto* device = new GState(SettingKey::deviceGroup);
    device->append(formToTrayDatabase(d));
    device->append(new GValueAttribute(d.duplexUnit, 226));
    device->append(new GRangeAttribute(d.memoryMinimum, d.memoryMaximum, 1, d.memory, 202));
    device->append(new GStringAttribute("", 315));
    device->append(new GValueAttribute(0, 310));
    // The description's own device values come after the fixed items, so a search from the front
    // meets the fixed ones first when a key occurs twice.
    for (const auto& [key, value] : d.deviceDefaults)
        device->append(new GValueAttribute(value, key));
    // The printer's own media types, which the sheets offer after the
    // standard ones (the printer settings' list 701 maps them for the spooler).
    if (!d.userMediaTypes.empty()) {
        auto* names = new GAttributeComposite(SettingKey::userMediaTypes);
        for (const std::string& name : d.userMediaTypes)
            names->append(new GStringAttribute(name.c_str(), 0));
        device->append(names);
    }
    defaults->append(device);
    defaults->append(PrinterBuilder::buildWatermarkGroup(d));
    // An empty state; addPresets uses the same number for the entries of the preset list, which
    // lies outside group 359.
    defaults->append(new GState(368));
    config.append(defaults);
}

} // namespace

} // namespace qvplatform
