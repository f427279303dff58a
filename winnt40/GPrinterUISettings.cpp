// The UI object's settings: the defaults, the printer's stored settings,
// the printer handles it opens itself, and the files a connection needs.
#include "GPrinterUI.h"
#include "GSettingKeys.h"
#include "GUILibrary.h"

#include "GAttributeComposite.h"
#include "GBareName.h"
#include "GConfiguration.h"
#include "GDevMode.h"
#include "GMassStorage.h"
#include "GOSFactory.h"
#include "GPeripheral.h"
#include "GState.h"
#include "GStringAttribute.h"
#include "GStringConversion.h"
#include "GValueAttribute.h"

#include "winshim/control.h"
#include "winshim/kernel.h"
#include "winshim/spooler.h"

#include <array>
#include <memory>
#include <vector>

namespace {

constexpr std::int32_t fontFileLocation = 6;
constexpr std::int32_t massStorageLocations = 10;

// The level-2 information of a printer, in storage that keeps its strings.
struct PrinterInfo2 {
    std::vector<std::uintptr_t> block;
    PRINTER_INFO_2W* info() { return block.empty() ? nullptr : reinterpret_cast<PRINTER_INFO_2W*>(block.data()); }
};

bool readPrinterInfo(HANDLE printer, PrinterInfo2& out)
{
    if (!printer)
        return false;
    DWORD needed = 0;
    if (!GetPrinterW(printer, 2, nullptr, 0, &needed) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return false;
    if (needed < sizeof(PRINTER_INFO_2W))
        return false;
    out.block.assign((needed + sizeof(std::uintptr_t) - 1) / sizeof(std::uintptr_t), 0);
    return GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(out.block.data()), needed, &needed) != FALSE;
}

} // namespace

// ---- Settings ----------------------------------------------------------------------------

GAttributeComposite* GPrinterUI::createDefaultSettings()
{
    const GConfiguration* config = configuration();
    const GObject* stored = config ? config->findByKey(SettingKey::defaultSettings) : nullptr;
    std::unique_ptr<GAttributeComposite> result;
    if (stored && stored->isKindOf(GClassId::GAttributeComposite))
        result.reset(static_cast<GAttributeComposite*>(stored->deepCopy()));
    // A configuration without defaults still gives settings to build on.
    if (!result)
        result = std::make_unique<GAttributeComposite>();
    result->setKey(SettingKey::presetSettings);

    const GPeripheral* model = modelPeripheral();
    const GState* defaults = model ? model->defaultState() : nullptr;
    if (const GObject* document = defaults ? defaults->findByKey(SettingKey::documentState) : nullptr) {
        std::unique_ptr<GObject> copy(document->deepCopy());
        if (copy && copy->isComposite()) {
            delete copy->removeByKey(SettingKey::medium);
            copy->append(new GValueAttribute(defaultPaperSize(), SettingKey::paperSize));
            copy->setKey(SettingKey::pageSetupGroup);
            result->append(copy.release());
        }
    }
    if (const GObject* page = defaults ? defaults->findByKey(SettingKey::pageState) : nullptr) {
        std::unique_ptr<GObject> copy(page->deepCopy());
        if (copy) {
            copy->setKey(SettingKey::pageStateGroup);
            result->append(copy.release());
        }
    }
    // The configuration keeps its resolution group among the defaults; the
    // settings keep it in their document part, the one group a sheet changes
    // and a job prints with.
    GDriverDevMode::keepResolutionInDocumentPart(*result);

    if (GOSFactory* factory = GOSFactory::instance()) {
        const RWWString none(u"<none>");
        const RWWString base = factory->printerString(this, RWWString(u"Base"), none);
        if (base != none)
            static_cast<void>(applyPreset(base, result.get()));
    }
    loadInstalledOptions(result.get());
    static_cast<void>(syncUserForms(result.get()));
    return result.release();
}

GAttributeComposite* GPrinterUI::loadPrinterSettings()
{
    // Restored once: applying the configuration only reads the group, and
    // the same group then joins the settings.
    std::unique_ptr<GAttributeComposite> device{restoreObject(SettingKey::deviceGroup)};
    if (device)
        static_cast<void>(applyDeviceConfiguration(device.get()));

    // The DEVMODE's settings and each stored group, as far as each reads:
    // one that does not read is the defaults' (said where it was found),
    // never a reason to put the others back to their defaults.
    std::unique_ptr<GAttributeComposite> settings(devMode_ ? devMode_->restoreSettings() : nullptr);
    const bool defaultJob = !settings;
    if (defaultJob)
        settings.reset(createDefaultSettings());
    std::unique_ptr<GAttributeComposite> defaults;
    for (const std::uint32_t key :
         {SettingKey::deviceGroup, SettingKey::watermarkGroup, SettingKey::group368}) {
        std::unique_ptr<GAttributeComposite> group(key == SettingKey::deviceGroup ? device.release()
                                                                                  : restoreObject(key));
        if (!group && defaultJob)
            continue;
        if (!group) {
            if (!defaults)
                defaults.reset(createDefaultSettings());
            GObject* fallback = defaults ? defaults->removeByKey(key) : nullptr;
            group.reset(dynamic_cast<GAttributeComposite*>(fallback));
            if (!group)
                delete fallback;
        }
        // A DEVMODE never carries these; one that does is not believed.
        delete settings->removeByKey(key);
        if (group)
            settings->append(group.release());
    }
    static_cast<void>(syncUserForms(settings.get()));
    return settings.release();
}

GAttributeComposite* GPrinterUI::currentDocumentSettings()
{
    return devMode_ ? devMode_->restoreSettings() : nullptr;
}

std::uint16_t GPrinterUI::queryInstalledOptions(std::uint32_t skipMapping)
{
    const std::uint16_t result = GDriverInstance::queryInstalledOptions(skipMapping);
    if (result != 0 || skipMapping != 0)
        return result;
    if (!printerSettings())
        setPrinterSettings(createDefaultSettings());
    // The libraries copy what the printer reported into the settings.
    const std::u16string driver = driverName_.str();
    const std::u16string printer = printerName_.str();
    const std::u16string port = portName_.str();
    GOSFactory* factory = GOSFactory::instance();
    UI_CONTEXT context;
    context.host = this;
    context.settings = printerSettings();
    context.printer = this->printer();
    context.module = static_cast<HINSTANCE__*>(factory ? factory->moduleHandle() : nullptr);
    context.driverName = driver.c_str();
    context.printerName = printer.c_str();
    context.portName = port.c_str();
    GUILibrarySet libraries;
    const std::int16_t mapped = libraries.configToSettings(&context);
    libraries.unloadAll();
    return mapped != 0 ? 1 : result;
}

std::int32_t GPrinterUI::isRemotePrinter()
{
    PrinterInfo2 info;
    if (!readPrinterInfo(printerHandle(), info))
        return 0;
    const LPWSTR server = info.info()->pServerName;
    return server && server[0] != 0 ? 1 : 0;
}

RWWString GPrinterUI::resourceLibraryName()
{
    RWWString name = GDriverInstance::resourceLibraryName();
    // The name comes from the data file: a folder in it would let the data
    // choose any library to load.
    if (!drvui::isBareName(name))
        return RWWString();
    const std::u16string path = modulePath();
    const std::size_t cut = path.rfind(u'\\');
    if (cut != std::u16string::npos)
        name.prepend(RWWString(path.substr(0, cut + 1)));
    return name;
}

// ---- Printer handles ---------------------------------------------------------------------

std::int32_t GPrinterUI::probeRegistryWrite()
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return 0;
    const RWWString name(u"RegWriteTest");
    // Only a question: a printer whose data cannot be written is answered
    // here, not a change lost.
    const winshim::StateWriteTrial trial;
    if (factory->setPrinterDword(this, name, 1))
        return 1;
    if (admin_ || !openPrinter())
        return 0;
    useAdminHandle(1);
    if (factory->setPrinterDword(this, name, 1))
        return 1;
    useAdminHandle(0);
    static_cast<void>(closePrinter());
    return 0;
}

std::int32_t GPrinterUI::setPrinterDevMode()
{
    HANDLE printer = printerHandle();
    if (!devMode_ || !devMode_->buffer() || !printer)
        return 0;
    PrinterInfo2 info;
    if (!readPrinterInfo(printer, info))
        return 0;
    info.info()->pDevMode = devMode_->devMode();
    info.info()->pSecurityDescriptor = nullptr;
    SetLastError(0);
    return SetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(info.info()), 0) ? 1 : 0;
}

// ---- Font files ----------------------------------------------------------------------------

void GPrinterUI::installAddedFontFile()
{
    const GConfiguration* config = configuration();
    const auto* path =
        config ? dynamic_cast<const GStringAttribute*>(config->findByKey(SettingKey::fontDevicePath))
               : nullptr;
    if (!path || path->value().isNull())
        return;
    RWWString wide;
    toWideString(path->value(), wide);
    if (wide.isNull())
        return;
    const auto* flag = dynamic_cast<const GValueAttribute*>(config->findByKey(SettingKey::massStorageFonts));
    if (flag && flag->value() != 0)
        static_cast<void>(setHasMassStorageFonts(1, this));
    static_cast<void>(setMassStorageFontPath(this, fontFileLocation, wide));
}

void GPrinterUI::copyDependentFiles(const RWWString& serverPrinterName)
{
    GOSFactory* factory = GOSFactory::instance();
    if (!factory)
        return;
    const char16_t separator = factory->pathSeparator();
    // Only a connection name "\\server\printer" has a share to copy from.
    const std::u16string_view given = serverPrinterName.view();
    const std::size_t cut = given.rfind(separator);
    if (cut == std::u16string_view::npos || cut < 3 || given[0] != separator || given[1] != separator)
        return;
    const std::u16string_view server = given.substr(0, cut);
    if (server.substr(2).find(separator) != std::u16string_view::npos)
        return;
    const RWWString directory = factory->driverDirectory();
    if (directory.isNull())
        return;

    const HANDLE previous = printer_;
    std::u16string name = printerName_.str();
    HANDLE opened = nullptr;
    if (!OpenPrinterW(name.data(), &opened, nullptr) || !opened)
        return;
    printer_ = opened;

    std::u16string share(server);
    share += u"\\print$\\w32x86\\2\\";
    std::u16string inside = directory.str();
    inside += separator;
    for (std::int32_t location = 0; location < massStorageLocations; ++location) {
        const RWWString path = massStorageFontPath(this, location);
        // The path comes from printer data, which for a connection the server
        // writes: only a bare file name in the driver directory is taken.
        if (path.length() <= inside.size() || path.view().substr(0, inside.size()) != inside)
            continue;
        const RWWString file(std::u16string(path.view().substr(inside.size())));
        if (!drvui::isBareName(file))
            continue;
        const std::u16string source = share + file.str();
        const std::u16string target = inside + file.str();
        static_cast<void>(CopyFileW(source.c_str(), target.c_str(), FALSE));
    }
    ClosePrinter(opened);
    printer_ = previous;
}
