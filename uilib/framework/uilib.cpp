// The UI_* entry points of drvuilib6 and its DLL entry.
#include "UiEntryPoints.h"

#include "GAttributeComposite.h"
#include "GBin.h"
#include "GClassIds.h"
#include "GConfiguration.h"
#include "GDialogPage.h"
#include "GDriverInstance.h"
#include "GInterfaceSession.h"
#include "GObjectIterator.h"
#include "GPageCatalogue.h"
#include "GPagesPerSheetRule.h"
#include "GPaperHandlingDevice.h"
#include "GPeripheral.h"
#include "GRangeAttribute.h"
#include "GResourceModule.h"
#include "GRuleCatalogue.h"
#include "GSettingsSession.h"
#include "GStringAttribute.h"
#include "GValueAttribute.h"

#include "winshim/dllmain.h"
#include "winshim/propsheet.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Set at process attach; buildPages passes it on when GResourceModule has no module of its own
// yet.
HINSTANCE libraryModule = nullptr;

BOOL DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        libraryModule = instance;
    return TRUE;
}

/// What one UI_INITIALIZE built for a context. The library deletes only
/// what it recorded here: the host's single-slot session field and the
/// page entries may be shared with other libraries of the same sheet.
struct Built {
    // Identifies the set: UI_DESTROY compares this address, so the host must pass the same context
    // object again.
    UI_CONTEXT* context = nullptr;
    std::unique_ptr<GSettingsSession> session;
    std::vector<std::unique_ptr<GPropertyPage>> pages;
    bool holdsResource = false;
};

std::vector<std::unique_ptr<Built>>& builtSets()
{
    // Never destroyed: what a host left open at process exit is not deleted
    // after the services its pages need are gone.
    static auto* sets = new std::vector<std::unique_ptr<Built>>;
    return *sets;
}

GConfiguration* modelConfiguration(const UI_CONTEXT& context)
{
    if (context.printer == nullptr)
        return nullptr;
    auto* model = dynamic_cast<GPeripheral*>(context.printer->findByKey(SettingKey::modelPeripheral));
    return model != nullptr ? model->configuration() : nullptr;
}

GPageCatalogue::Language printerLanguage(const UI_CONTEXT& context)
{
    // Follows entry 98 of the model configuration to its entry 101 and classifies that object by
    // kind; a gap anywhere in the chain gives other.
    const GConfiguration* configuration = modelConfiguration(context);
    const GObject* holder = configuration != nullptr ? configuration->findByKey(98) : nullptr;
    const GObject* language = holder != nullptr ? holder->findByKey(101) : nullptr;
    if (language == nullptr)
        return GPageCatalogue::Language::other;
    if (language->isKindOf(GClassId::GPostScript) != 0)
        return GPageCatalogue::Language::postScript;
    if (language->isKindOf(GClassId::GZephrin) != 0 || language->isKindOf(GClassId::GPcl5e) != 0)
        return GPageCatalogue::Language::pcl;
    return GPageCatalogue::Language::other;
}

// Takes a set apart: host records first, then pages, session and resource use. It also serves a
// build that stopped half way, so each part may be absent, and running it again releases nothing
// twice.
void destroyBuilt(Built& built)
{
    UI_CONTEXT& context = *built.context;
    // The records must let go of the pages before these are deleted, or they would keep dangling
    // pointers. The whole array is searched because the set does not record where its entries
    // begin.
    if (context.pages != nullptr)
        for (std::int16_t i = 0; i < context.pageCount; ++i) {
            auto* record = reinterpret_cast<UI_PAGEDATA*>(context.pages[i].lParam);
            if (record == nullptr)
                continue;
            const bool ours = std::any_of(built.pages.begin(), built.pages.end(),
                                          [&](const auto& page) { return page.get() == record->pageObject; });
            if (ours)
                record->pageObject = nullptr;
        }
    built.pages.clear();
    // The slot is cleared only if it still holds this session; a later UI_INITIALIZE may have
    // replaced it. The session itself goes after the pages, which were built with a reference to
    // it.
    if (context.session == built.session.get())
        context.session = nullptr;
    built.session.reset();
    if (built.holdsResource)
        GResourceModule::release();
    built.holdsResource = false;
}

// Builds the pages into the host's array from firstPage on; the caller has checked that they fit.
// Each way out either records the set in builtSets or gives back what was acquired.
std::int16_t buildPages(UI_CONTEXT& context, std::int16_t firstPage, GPageCatalogue::Language language)
{
    if (GResourceModule::ownModule() == nullptr)
        GResourceModule::setOwnModule(libraryModule);
    RWWString resourceName;
    if (GDriverInstance* host = context.host)
        resourceName = host->resourceLibraryName();
    if (!GResourceModule::load(resourceName.data())) {
        // The use was counted even though nothing loaded.
        GResourceModule::release();
        return 0;
    }
    // Until this object exists nothing else would release the resource use, so a failed allocation
    // is handled separately.
    std::unique_ptr<Built> built;
    try {
        built = std::make_unique<Built>();
    } catch (...) {
        GResourceModule::release();
        return 0;
    }
    built->context = &context;
    built->holdsResource = true;
    try {
        built->session = std::make_unique<GSettingsSession>(context);
        GSettingsSession& session = *built->session;
        context.session = &session;
        HINSTANCE module = GResourceModule::instance();
        int index = firstPage;
        for (const GPageCatalogue::Entry& entry : GPageCatalogue::pages()) {
            // This test must select as many pages as GPageCatalogue::pageCount reports for the
            // same kinds and language: the room in the host's array was checked against that
            // count, and index has no check of its own.
            if (!GPageCatalogue::isBuilt(entry, context.pageKinds, language))
                continue;
            auto page = std::make_unique<GPropertyPage>(context.pages[index++], module, entry.templateId, session, 1,
                                                        entry.helpBaseId);
            // The reference stays good after the move because the vector holds pointers. Storing
            // the page before its builder runs lets destroyBuilt find it if the builder throws.
            GPropertyPage& made = *page;
            built->pages.push_back(std::move(page));
            if (entry.build != nullptr)
                entry.build(made, session, language);
            if (entry.templateId == GPageCatalogue::layoutPage)
                session.addRule(new GPagesPerSheetRule(session));
        }
        // The rule set is added once, after the last page; a session without pages gets none.
        if (!built->pages.empty())
            GRuleCatalogue::addRuleSet(session);
        // The move below empties built, so the count is taken first. If push_back throws, built
        // still owns the set and the handler can take it apart.
        const auto count = static_cast<std::int16_t>(built->pages.size());
        builtSets().push_back(std::move(built));
        return count;
    } catch (...) {
        destroyBuilt(*built);
        return 0;
    }
}

// ---- Installed options -------------------------------------------------------------------

template <typename T> T* childAs(const GObject* parent, std::uint32_t key)
{
    // Accepts a null parent, so lookups can be chained and one test at the end catches a gap
    // anywhere.
    return parent != nullptr ? dynamic_cast<T*>(parent->findByKey(key)) : nullptr;
}

/// Sets value `key` of `group`, replacing an attribute of another kind.
void putValue(GAttributeComposite& group, std::uint32_t key, std::int16_t value)
{
    // A matching attribute is changed in place and stays the same object; one of another kind is
    // removed and deleted so that the key is not held twice.
    GObject* found = group.findByKey(key);
    if (auto* attribute = dynamic_cast<GValueAttribute*>(found)) {
        attribute->setValue(value);
        return;
    }
    if (found != nullptr)
        delete group.remove(found);
    group.append(new GValueAttribute(value, key));
}

void putString(GAttributeComposite& group, std::uint32_t key, const RWCString& text)
{
    GObject* found = group.findByKey(key);
    if (auto* attribute = dynamic_cast<GStringAttribute*>(found)) {
        attribute->setValue(text);
        return;
    }
    if (found != nullptr)
        delete group.remove(found);
    group.append(new GStringAttribute(text, key));
}

GAttributeComposite& emptyList(GAttributeComposite& group, std::uint32_t key)
{
    // An existing list is emptied and kept, so the reference returned is to an object inside the
    // group in either case.
    GObject* found = group.findByKey(key);
    if (auto* list = dynamic_cast<GAttributeComposite*>(found)) {
        list->clear();
        return *list;
    }
    if (found != nullptr)
        delete group.remove(found);
    auto* list = new GAttributeComposite(key);
    group.append(list);
    return *list;
}

/// The names of the device's bins with ids 4 to 17.
std::vector<RWCString> listedBins(const GPaperHandlingDevice& device)
{
    std::vector<RWCString> names;
    std::unique_ptr<GObjectIterator> bins(device.newIterator());
    if (!bins)
        return names;
    // Each call of the iterator moves to the next bin and gives 0 at the end. Ids 4 and 17 are
    // kept, 3 and 18 are not.
    while ((*bins)() != 0)
        if (const auto* bin = dynamic_cast<const GBin*>(bins->key()))
            if (bin->id() >= 4 && bin->id() <= 17)
                names.push_back(bin->name());
    return names;
}

void copyInstalledOptions(UI_CONTEXT& context)
{
    // Everything is looked up and checked before the first write, so
    // damaged printer data leaves the settings as they were.
    const GConfiguration* configuration = modelConfiguration(context);
    const auto* options = childAs<GAttributeComposite>(configuration, SettingKey::installedOptions);
    auto* device = childAs<GAttributeComposite>(context.settings, SettingKey::deviceGroup);
    const auto* status = childAs<GValueAttribute>(options, 313);
    if (device == nullptr || status == nullptr)
        return;
    // Any status but 2 is copied alone; the other device values stay as they were.
    if (status->value() != 2) {
        putValue(*device, 313, status->value());
        return;
    }
    // A gap in any of these six lookups ends the call before the status is written, so a 2 is not
    // stored when the values that belong to it are missing.
    const auto* memory = childAs<GRangeAttribute>(options, 202);
    const auto* value204 = childAs<GValueAttribute>(options, 204);
    const auto* collate = childAs<GValueAttribute>(options, 231);
    const auto* duplexUnit = childAs<GValueAttribute>(options, 226);
    const auto* mediaNames = childAs<GAttribute>(options, SettingKey::userMediaTypes);
    const GObject* devices = options->findByKey(SettingKey::paperHandlingDevices);
    if (memory == nullptr || value204 == nullptr || collate == nullptr || duplexUnit == nullptr ||
        mediaNames == nullptr || devices == nullptr || devices->isComposite() == nullptr)
        return;

    putValue(*device, 313, status->value());
    putValue(*device, 307, memory->value());
    putValue(*device, 308, value204->value());
    putValue(*device, 310, collate->value());
    // When there is nothing to replace, a deep copy is appended, as the original stays with the
    // configuration.
    if (device->findByKey(SettingKey::userMediaTypes) != nullptr)
        device->replaceByKey(SettingKey::userMediaTypes, mediaNames);
    else if (auto* copy = dynamic_cast<GAttribute*>(mediaNames->deepCopy()))
        device->append(copy);
    // Any positive number becomes 1: 3 gives 1, while 0 or less gives 0.
    putValue(*device, 239, duplexUnit->value() > 0 ? 1 : 0);
    RWCString inputName;
    RWCString outputName;
    std::int16_t envelopeFeeder = 0;
    // Reset before the walk, so a unit no longer installed does not leave its name or a 1 in 275
    // behind.
    putString(*device, 315, inputName);
    putValue(*device, 275, 0);
    putString(*device, 316, outputName);

    std::unique_ptr<GObjectIterator> children(devices->newIterator());
    while (children && (*children)() != 0) {
        const auto* unit = dynamic_cast<const GPaperHandlingDevice*>(children->key());
        if (unit == nullptr || unit->isOptional() == 0 || unit->isInstalled() == 0)
            continue;
        if (unit->type() == GPaperHandlingDevice::outputDevice) {
            // The first named output device wins; one with an empty name does not hold the place.
            if (!outputName.isNull())
                continue;
            outputName = unit->name();
            putString(*device, 316, outputName);
            putValue(*device, 213, static_cast<std::int16_t>(unit->selectedId()));
            // Emptied first so that bins of an earlier device do not remain. The new entries share
            // key 0 and differ only in text and position.
            GAttributeComposite& bins = emptyList(*device, 314);
            for (const RWCString& name : listedBins(*unit))
                bins.append(new GStringAttribute(name, 0));
        } else if (unit->type() == GPaperHandlingDevice::inputDevice) {
            const RWCString name = unit->name();
            // R6106 sets 275 and does not take the input name. Installed units R6106, R6105 and
            // then some other input device give 275 = 1 and 315 = R6103; the last one's name is
            // not stored.
            if (name == "R6106") {
                envelopeFeeder = 1;
                putValue(*device, 275, envelopeFeeder);
            } else if (inputName.isNull()) {
                inputName = name == "R6105" ? RWCString("R6103") : name;
                putString(*device, 315, inputName);
            }
        }
    }
}

} // namespace

WINSHIM_DLLMAIN_HOOKS(DllMain)

std::uint32_t UI_INTERFACEVERSION() noexcept
{
    return 2;
}

std::int16_t UI_INITIALIZE(UI_CONTEXT* context, std::int16_t firstPage) noexcept
{
    if (context == nullptr)
        return 0;
    const GPageCatalogue::Language language = printerLanguage(*context);
    const std::int16_t count = GPageCatalogue::pageCount(context->pageKinds, language);
    if (context->pages == nullptr)
        return count;
    // The host's array must hold every page from firstPage on: its
    // single-page request passes an index far beyond a one-entry array.
    if (firstPage < 0 || static_cast<int>(firstPage) + count > context->pageCount)
        return 0;
    // The range is known to fit here: with firstPage 2 and three pages, pageCount is at least 5
    // and entries 2 to 4 are filled.
    return buildPages(*context, firstPage, language);
}

std::int16_t UI_DESTROY(UI_CONTEXT* context) noexcept
{
    if (context == nullptr)
        return 0;
    // One context may own several sets, one for each successful UI_INITIALIZE with a page array.
    auto& sets = builtSets();
    // Newest first: a later session may refer to the settings an earlier one
    // left.
    for (auto it = sets.rbegin(); it != sets.rend(); ++it)
        if ((*it)->context == context)
            destroyBuilt(**it);
    // Records are erased only after the walk, as erasing would invalidate its iterators. Once they
    // are gone, a second UI_DESTROY finds nothing to do.
    std::erase_if(sets, [&](const auto& built) { return built->context == context; });
    return 0;
}

std::int16_t UI_CONFIGTOSETTINGS(UI_CONTEXT* context) noexcept
{
    if (context == nullptr)
        return 0;
    // An exception leaving a noexcept function would end the host process.
    try {
        copyInstalledOptions(*context);
    } catch (...) {
        // Out of memory part way: what was copied stays; nothing is lost.
    }
    return 0;
}

std::int16_t UI_SETTINGSTOCONFIG(UI_CONTEXT*) noexcept
{
    return 0;
}
