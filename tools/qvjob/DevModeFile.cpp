#include "DevModeFile.h"

#include "DevModeFileReader.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GDevModeFileHeader.h"
#include "GDevModePrivate.h"
#include "GDevModeView.h"
#include "GDriverInstance.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"
#include "JobRunner.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

namespace qvjob {
namespace {

constexpr std::uint32_t dmOrientation = 0x1, dmCopies = 0x100, dmDuplex = 0x1000;

/// The DEVMODE class over a job's printer: only its stored settings are read.
class JobDevMode : public GDriverDevMode {
public:
    explicit JobDevMode(GDriverInstance* instance) : GDriverDevMode(instance) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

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
        // The device configuration and the sheet's own state are the printer's:
        // a job never takes them from a DEVMODE.
        if (!attribute || (top && (attribute->key() == SettingKey::deviceGroup ||
                                   attribute->key() == SettingKey::uiStateGroup)))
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
    if (std::string why = devModeFileRefusal(bytes); !why.empty())
        return why;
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
    for (const DevModeSetting& s : publicSettings(dm, length))
        jobtext::setValue(settings, {s.group, s.key}, s.value);
    return {};
}

std::string devModeFileRefusal(const std::vector<std::uint8_t>& bytes)
{
    if (const char* fault = devModeFileFault(bytes.data(), bytes.size()))
        return fault;
    return devModeFault(bytes.data() + sizeof(GDevModeFileHeader), bytes.size() - sizeof(GDevModeFileHeader));
}

std::vector<DevModeSetting> publicSettings(const std::uint8_t* dm, std::size_t length)
{
    // The view leaves out (and unmarks) every field past dmSize.
    const GDevModeView view(dm, length);
    const std::uint32_t fields = view.fields();
    std::vector<DevModeSetting> out;
    std::int16_t orientation = view.field16(GDevModeView::offOrientation);
    if ((fields & dmOrientation) && (orientation == 1 || orientation == 2))
        out.push_back({SettingKey::pageSetupGroup, SettingKey::orientation,
                       static_cast<std::int16_t>(orientation == 1 ? 0 : 90)});
    else
        orientation = 1;
    if (const std::int16_t copies = view.field16(GDevModeView::offCopies); (fields & dmCopies) && copies >= 1)
        out.push_back({SettingKey::jobGroup, SettingKey::copies, copies});
    if (fields & dmDuplex) {
        // Long-edge binding is 1 in the settings whichever way the page lies.
        const std::int16_t duplex = view.field16(GDevModeView::offDuplex);
        const bool portrait = orientation == 1;
        const std::int16_t setting = duplex == 2 ? (portrait ? 2 : 1) : duplex == 3 ? (portrait ? 1 : 2) : 0;
        out.push_back({SettingKey::pageSetupGroup, SettingKey::duplex, setting});
    }
    return out;
}

} // namespace qvjob
