#include "DevModeFile.h"

#include "DevModeFileReader.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GDevModeFileHeader.h"
#include "GDevModePrivate.h"
#include "GDevModeView.h"
#include "GDriverInstance.h"
#include "GValueAttribute.h"
#include "JobRunner.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace qvjob {
namespace {

constexpr std::size_t offSize = 68, offFields = 72,
                      offOrientation = 76, offCopies = 86, offDuplex = 94;
constexpr std::uint32_t dmOrientation = 0x1, dmCopies = 0x100, dmDuplex = 0x1000;

using rwbytes::loadLe16;
using rwbytes::loadLe32;

/// The DEVMODE class over a job's printer: only its stored settings are read.
class JobDevMode : public GDriverDevMode {
public:
    explicit JobDevMode(GDriverInstance* instance) : GDriverDevMode(instance) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

// Printer-wide groups a DEVMODE may carry that a job never takes from it:
// the device configuration and the sheet's own state.
constexpr std::uint32_t kDeviceConfiguration = 365, kSheetState = 283;

/// Whether a group's children are told apart by their keys (a list's are not).
bool keyedGroup(const GAttributeComposite& group)
{
    std::vector<std::uint32_t> keys;
    for (int i = 0; i < group.entries(); ++i) {
        const GAttribute* a = group.at(static_cast<std::uint32_t>(i));
        if (!a || a->key() == 0 || std::find(keys.begin(), keys.end(), a->key()) != keys.end())
            return false;
        keys.push_back(a->key());
    }
    return true;
}

/// Moves every value of `from` into `into`, group into group of the same
/// key, replacing what `into` has under that key; a list replaces a list whole.
void merge(GAttributeComposite& from, GAttributeComposite& into, bool top)
{
    while (from.entries() > 0) {
        std::unique_ptr<GObject> taken(from.remove(from.at(0)));
        auto* attribute = dynamic_cast<GAttribute*>(taken.get());
        if (!attribute || (top && (attribute->key() == kDeviceConfiguration || attribute->key() == kSheetState)))
            continue;
        GAttribute* mine = nullptr;
        for (int i = 0; i < into.entries() && !mine; ++i)
            if (GAttribute* a = into.at(static_cast<std::uint32_t>(i)); a && a->key() == attribute->key())
                mine = a;
        auto* group = dynamic_cast<GAttributeComposite*>(attribute);
        auto* myGroup = dynamic_cast<GAttributeComposite*>(mine);
        if (group && myGroup && keyedGroup(*group) && keyedGroup(*myGroup)) {
            merge(*group, *myGroup, false);
            continue;
        }
        if (mine)
            delete into.remove(mine);
        into.append(taken.release());
    }
}

/// The group of `parent` under `key`; null when there is none.
GAttributeComposite* groupOf(GAttributeComposite* parent, std::uint32_t key)
{
    for (int i = 0; parent && i < parent->entries(); ++i)
        if (auto* g = dynamic_cast<GAttributeComposite*>(parent->at(static_cast<std::uint32_t>(i))); g && g->key() == key)
            return g;
    return nullptr;
}

/// Drops the document part's resolution group (362/249) when the printer
/// has no such resolution: a DEVMODE of another printer leaves the job its
/// own, as the driver's merge of a caller's DEVMODE does.
void dropForeignResolution(GAttributeComposite& tree, GDriverInstance& instance)
{
    GAttributeComposite* document = groupOf(&tree, 362);
    GAttributeComposite* group = groupOf(document, 249);
    if (!group)
        return;
    std::int16_t x = 0, y = 0;
    for (int i = 0; i < group->entries(); ++i)
        if (const auto* v = dynamic_cast<const GValueAttribute*>(group->at(static_cast<std::uint32_t>(i)))) {
            if (v->key() == 323)
                x = v->value();
            else if (v->key() == 324)
                y = v->value();
        }
    if (instance.isResolutionSupported(x, y) == 0)
        delete document->remove(group);
}

} // namespace

std::string readDevModeFile(const std::string& path, GDriverInstance& instance, GAttributeComposite& settings)
{
    const DevModeFileRead file = readDevModeFileBytes(path);
    if (!file.error.empty())
        return file.error;
    return applyDevModeFile(file.bytes, instance, settings);
}

std::string applyDevModeFile(const std::vector<std::uint8_t>& bytes, GDriverInstance& instance,
                             GAttributeComposite& settings)
{
    std::string entries;
    std::string error;
    if (!devModeSettings(bytes, entries, error))
        return error;
    const std::uint8_t* dm = bytes.data() + sizeof(GDevModeFileHeader);
    const std::size_t length = bytes.size() - sizeof(GDevModeFileHeader);
    if (holdsPrivateSettings(dm, length)) {
        JobDevMode devMode(&instance);
        std::memcpy(devMode.buffer(), dm, devmode::totalSize);
        std::unique_ptr<GAttributeComposite> tree(devMode.restoreSettings());
        if (!tree)
            return "the DEVMODE's private settings cannot be read";
        dropForeignResolution(*tree, instance);
        merge(*tree, settings, true);
        return {};
    }
    const renderer::JobText text = renderer::readJobText(entries);
    if (!text.error.empty())
        return text.error.text();
    for (const renderer::JobEntry& e : text.entries)
        renderer::applySetting(settings, e);
    return {};
}

bool devModeSettings(const std::vector<std::uint8_t>& bytes, std::string& entries, std::string& error)
{
    entries.clear();
    if (const char* fault = devModeFileFault(bytes.data(), bytes.size())) {
        error = fault;
        return false;
    }
    const std::uint8_t* dm = bytes.data() + sizeof(GDevModeFileHeader);
    error = devModeFault(dm, bytes.size() - sizeof(GDevModeFileHeader));
    if (!error.empty())
        return false;
    const std::size_t publicSize = loadLe16(dm + offSize);
    const std::uint32_t fields = loadLe32(dm + offFields);
    const auto field = [&](std::size_t at, std::int16_t& out) {
        if (publicSize < at + 2)
            return false;
        out = static_cast<std::int16_t>(loadLe16(dm + at));
        return true;
    };
    std::int16_t orientation = 1;
    if ((fields & dmOrientation) && field(offOrientation, orientation) && (orientation == 1 || orientation == 2))
        entries += std::string("set 362/265 ") + (orientation == 1 ? "0" : "90") + "\n";
    else
        orientation = 1;
    if (std::int16_t copies = 0; (fields & dmCopies) && field(offCopies, copies) && copies >= 1)
        entries += "set 364/291 " + std::to_string(copies) + "\n";
    if (std::int16_t duplex = 0; (fields & dmDuplex) && field(offDuplex, duplex)) {
        // Long-edge binding is 1 in the settings whichever way the page lies.
        const bool portrait = orientation == 1;
        const int setting = duplex == 2 ? (portrait ? 2 : 1) : duplex == 3 ? (portrait ? 1 : 2) : 0;
        entries += "set 362/253 " + std::to_string(setting) + "\n";
    }
    return true;
}

} // namespace qvjob
