#include "GPrinterUI.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GDevModeView.h"
#include "GDriverUIPrinterKey.h"
#include "GKeyService.h"
#include "GOSFactory.h"
#include "GSettingKeys.h"

#include "winshim/control.h"
#include "winshim/registry.h"
#include "winshim/spooler.h"

#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t shortDevModeBits = 0x40100;
constexpr std::size_t modulePathLength = 260;

} // namespace

// This module's Windows path, or empty when it cannot be read.
std::u16string GPrinterUI::modulePath()
{
    GOSFactory* factory = GOSFactory::instance();
    auto* module = static_cast<HMODULE>(factory ? factory->moduleHandle() : nullptr);
    WCHAR path[modulePathLength] = {};
    const DWORD n = module ? GetModuleFileNameW(module, path, modulePathLength) : 0;
    if (n == 0 || n >= modulePathLength)
        return {};
    return std::u16string(path, n);
}

namespace {

// One read of the switch; false when the key, the value or its type fails.
bool readSwitch(HKEY root, DWORD& value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, u"SOFTWARE\\Quorvane\\QV FA Drivers", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    const LSTATUS status =
        RegQueryValueExW(key, u"EnableDevmodeAppflag", nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data)
        return false;
    value = data;
    return true;
}

} // namespace

// ---- GPrinterUI ------------------------------------------------------------------------

GPrinterUI::GPrinterUI(HANDLE printer, const RWWString& printerName, const RWWString& driverName,
                       const RWWString& portName)
    : GDriverInstance(), GDriverUIInstance(), GInterfaceSession(0), printer_(printer)
{
    printerName_ = printerName;
    driverName_ = driverName;
    portName_ = portName;
    loadApplicationFlags();
}

GPrinterUI::~GPrinterUI()
{
    releaseSheet();
    devMode_.reset();
    if (admin_)
        ClosePrinter(admin_);
}

HANDLE GPrinterUI::printerHandle()
{
    return adminSelected_ ? admin_ : printer_;
}

void GPrinterUI::keyInfo(RWWString& name, HANDLE& handle, std::int32_t& reserved)
{
    name = printerName_;
    handle = printer_;
    reserved = 0;
}

std::int32_t GPrinterUI::openPrinter()
{
    static_cast<void>(closePrinter());
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, adminAccess};
    std::u16string name = printerName_.str();
    if (!OpenPrinterW(name.data(), &admin_, &defaults)) {
        admin_ = nullptr;
        return 0;
    }
    return 1;
}

std::int32_t GPrinterUI::closePrinter()
{
    if (admin_)
        ClosePrinter(admin_);
    admin_ = nullptr;
    adminSelected_ = 0;
    return 1;
}

void GPrinterUI::useAdminHandle(std::int32_t on)
{
    if (on == 1) {
        if (admin_)
            adminSelected_ = 1;
        return;
    }
    adminSelected_ = 0;
}

void GPrinterUI::loadApplicationFlags()
{
    applicationFlags_ = 0;
    std::u16string path = modulePath();
    const std::size_t cut = path.rfind(u'\\');
    path = cut == std::u16string::npos ? std::u16string() : path.substr(0, cut + 1);
    path += u"appflags32.DLL";
    HMODULE library = LoadLibraryW(path.c_str());
    if (!library)
        return;
    using GetAppFlags = DWORD (*)();
    if (auto get = reinterpret_cast<GetAppFlags>(GetProcAddress(library, "GetAppFlags")))
        applicationFlags_ = get();
    if ((applicationFlags_ & shortDevModeBits) != 0 && !isDevmodeAppflagEnabled())
        applicationFlags_ &= ~shortDevModeBits;
    FreeLibrary(library);
}

bool GPrinterUI::isDevmodeAppflagEnabled()
{
    DWORD value = 0;
    if (readSwitch(HKEY_CURRENT_USER, value) || readSwitch(HKEY_LOCAL_MACHINE, value))
        return value != 0;
    return true;
}

GRenderSession* GPrinterUI::renderSession()
{
    return GInterfaceSession::renderSession();
}

GInterfaceSession* GPrinterUI::interfaceSession()
{
    return GInterfaceSession::interfaceSession();
}

void GPrinterUI::onRelease()
{
    GInterfaceSession::onRelease();
}

void GPrinterUI::rebind(const GPrinterKey* key)
{
    GInterfaceSession::rebind(key);
    if (const auto* k = dynamic_cast<const GDriverUIPrinterKey*>(key)) {
        printer_ = k->printerHandle();
        printerName_ = k->printerName();
        driverName_ = k->driverName();
        portName_ = k->portName();
    }
    loadApplicationFlags();
}

GPrinterKey* GPrinterUI::makeKey()
{
    return new GDriverUIPrinterKey(printer_, printerName_, driverName_, portName_, 0);
}

std::int32_t GPrinterUI::makeDevMode(const DEVMODEW* devMode)
{
    devMode_.reset();
    devMode_ = std::make_unique<GNT40DevMode>(this, printerHandle());
    if (!devMode_->isAdopted()) {
        writeDefaultDevMode(1);
    } else {
        // Only read: the kept group, not a copy of it.
        if (const auto device = storedGroup(SettingKey::deviceGroup))
            static_cast<void>(applyDeviceConfigurationOf(*device));
        devMode_->adjustCollate();
    }
    if (devMode) {
        if (const std::int32_t merged = devMode_->copyFrom(devMode))
            return merged;
    }
    return 1;
}

void GPrinterUI::writeDefaultDevMode(std::int32_t storeGroups)
{
    if (!devMode_)
        return;
    if (std::unique_ptr<GAttributeComposite> settings{defaultSettingsWithStoredGroups()}) {
        // The defaults are built the same next time: a printer whose data
        // cannot take them loses nothing of the user's.
        const winshim::StateWriteTrial trial;
        static_cast<void>(commitSettings(settings.get(), storeGroups));
    }
    // What a stored DEVMODE not taken whole keeps: its paper, orientation
    // and copies, merged as a caller's would be.
    if (const DEVMODEW* stored = devMode_->storedPublicPart())
        static_cast<void>(devMode_->copyFrom(stored));
}

GAttributeComposite* GPrinterUI::defaultSettingsWithStoredGroups()
{
    std::unique_ptr<GAttributeComposite> settings{createDefaultSettings()};
    // The stored groups (installed options and tray assignments, watermark
    // definitions) are the user's and nothing builds them again: a printer
    // without this driver's DEVMODE gets default job settings, not defaults
    // stored over its groups.
    for (const std::uint32_t key :
         {SettingKey::deviceGroup, SettingKey::watermarkGroup, SettingKey::group368})
        if (std::unique_ptr<GAttributeComposite> group{restoreObject(key)}) {
            delete settings->removeByKey(key);
            settings->append(group.release());
        }
    return settings.release();
}

std::int32_t GPrinterUI::devModeSizeForApplication(std::int32_t trim)
{
    constexpr DWORD shortSize = sizeof(DEVMODEW);
    constexpr DWORD fullSize = 1172;
    if ((applicationFlags_ & shortDevModeBits) == 0)
        return static_cast<std::int32_t>(fullSize);
    if (trim == 0)
        return static_cast<std::int32_t>(shortSize);
    // The user's stored copy would otherwise come back in full to an
    // application that reserves the short size.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Printers\\DevModes2", 0, KEY_READ | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return static_cast<std::int32_t>(shortSize);
    std::vector<BYTE> stored(fullSize);
    DWORD type = 0;
    DWORD size = fullSize;
    const std::u16string name = printerName_.str();
    const LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, stored.data(), &size);
    if (status == ERROR_SUCCESS && type == REG_BINARY && size > shortSize && size <= fullSize) {
        // A copy whose own public part is shorter is left alone: trimming it
        // would present private bytes as public fields.
        const auto word = [&stored](std::size_t at) { return static_cast<WORD>(stored[at] | stored[at + 1] << 8); };
        if (word(GDevModeView::offSize) >= shortSize) {
            stored[GDevModeView::offSize] = static_cast<BYTE>(shortSize & 0xFF);
            stored[GDevModeView::offSize + 1] = static_cast<BYTE>(shortSize >> 8);
            stored[GDevModeView::offDriverExtra] = 0;
            stored[GDevModeView::offDriverExtra + 1] = 0;
            static_cast<void>(RegSetValueExW(key, name.c_str(), 0, REG_BINARY, stored.data(), shortSize));
        }
    }
    RegCloseKey(key);
    return static_cast<std::int32_t>(shortSize);
}
