#include "PrinterState.h"

#include "DevModeFile.h"
#include "DevModeFileReader.h"
#include "FileWrite.h"
#include "GSettingKeys.h"
#include "SpoolerPrinter.h"

#include "GAttributeComposite.h"
#include "GCustomMediaSize.h"
#include "GDevModeFileHeader.h"
#include "GDriverServer.h"
#include "GDriverUIPrinterKey.h"
#include "GMassStorage.h"
#include "GPrinterUI.h"
#include "GSemaphoreLock.h"
#include "JobText.h"
#include "StandInSession.h"

#include "winshim/control.h"
#include "winshim/spooler.h"

#include <cstring>
#include <filesystem>
#include <fstream>

extern "C" LONG DrvDocumentProperties(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD) noexcept;

namespace qvjob {
namespace {

constexpr DWORD DM_OUT_BUFFER = 2, DM_IN_BUFFER = 8;
constexpr const char16_t* addedFontsValue = u"AddedFonts";

/// A whole DEVMODE file whose DEVMODE's own sizes fit the file, as the
/// module reads it; why not otherwise.
std::string mergeableDevModeFile(const std::string& path, std::vector<std::uint8_t>& bytes)
{
    DevModeFileRead file = readDevModeFileBytes(path);
    if (!file.error.empty())
        return file.error;
    bytes = std::move(file.bytes);
    return {};
}

/// The printer's interface object, bound as the module binds it for a call.
class Binding {
public:
    Binding(HANDLE printer, const std::u16string& name)
    {
        server_ = GDriverServer::instance();
        if (!server_)
            return;
        GInterfaceSession* session =
            server_->acquireInterfaceSession(new GDriverUIPrinterKey(printer, RWWString(name), 0), handle_);
        ui_ = dynamic_cast<GPrinterUI*>(session);
        if (!ui_ && handle_ != 0) {
            server_->releaseInterfaceSession(handle_);
            handle_ = 0;
        }
    }
    ~Binding()
    {
        if (handle_ != 0)
            server_->releaseInterfaceSession(handle_);
    }
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    GPrinterUI* ui() const noexcept { return ui_; }

private:
    GDriverServer* server_ = nullptr;
    GPrinterUI* ui_ = nullptr;
    std::int32_t handle_ = 0;
};

/// The device configuration as the module validates against it: the
/// stored group, else the one its defaults give (with the installed options).
std::unique_ptr<GAttributeComposite> deviceConfiguration(GPrinterUI& ui)
{
    if (std::unique_ptr<GAttributeComposite> stored{ui.restoreObject(SettingKey::deviceGroup)})
        return stored;
    std::unique_ptr<GAttributeComposite> defaults(ui.createDefaultSettings());
    GObject* group = defaults ? defaults->findByKey(SettingKey::deviceGroup) : nullptr;
    auto* device = dynamic_cast<GAttributeComposite*>(group);
    if (!device)
        return nullptr;
    return std::unique_ptr<GAttributeComposite>(static_cast<GAttributeComposite*>(defaults->remove(device)));
}

/// The printer's values of its installed fonts, as the job's session keeps them.
std::map<std::string, std::pair<char, std::string>> fontValues(const std::u16string& printer, GPrinterUI& ui)
{
    std::map<std::string, std::pair<char, std::string>> values;
    std::vector<std::u16string> names = {u"DisabledMSDs", u"MassStorageFonts"};
    for (std::int32_t d = 0; d < gmassstorage::deviceCount; ++d)
        names.emplace_back(gmassstorage::pathValueName(d));
    for (const std::u16string& name : names) {
        const std::optional<winshim::StoredValue> stored = winshim::printerData(printer, name);
        if (!stored)
            continue;
        std::string bytes(stored->bytes.begin(), stored->bytes.end());
        if (stored->type == REG_DWORD && bytes.size() == 4) {
            values[renderer::printerValueKey(RWWString(name))] = {'d', bytes};
        } else if (stored->type == REG_SZ && bytes.size() % 2 == 0) {
            while (bytes.size() >= 2 && bytes[bytes.size() - 1] == 0 && bytes[bytes.size() - 2] == 0)
                bytes.resize(bytes.size() - 2);
            values[renderer::printerValueKey(RWWString(name))] = {'s', bytes};
        }
    }
    // The font lists kept from the fonts' directory files, in the module's chunks.
    if (GOSFactory* factory = GOSFactory::instance()) {
        std::uint32_t size = 0;
        if (factory->printerBinary(&ui, RWWString(addedFontsValue), nullptr, 0, size) == 1 && size != 0) {
            std::string bytes(size, '\0');
            std::uint32_t got = 0;
            if (factory->printerBinary(&ui, RWWString(addedFontsValue), bytes.data(), size, got) == 1 && got <= size) {
                bytes.resize(got);
                values[renderer::printerValueKey(RWWString(addedFontsValue))] = {'b', bytes};
            }
        }
    }
    return values;
}

} // namespace

PrinterState::PrinterState(const std::string& stateDirectory, const std::string& profile,
                           const std::vector<std::string>& devModeFiles)
{
    if (const int error = qvplatform::makeFolders(stateDirectory); error != 0) {
        error_ = "cannot make the state folder " + stateDirectory + ": " + std::strerror(error);
        fileProblem_ = true;
        return;
    }
    winshim::setStateDir(stateDirectory);
    struct Restore {
        ~Restore() { winshim::setStateDir(""); }
    } restore;
    const winshim::PrinterSetup setup = qvprinter::printerSetup(profile);
    // Held while the printer is read, so no sheet's change is seen half made.
    const GPrinterDataLock lock{RWWString(setup.name)};
    if (!lock.held()) {
        const std::string cause = qvprinter::stateFolderProblem(stateDirectory);
        error_ = "cannot lock the printer" + cause;
        fileProblem_ = !cause.empty();
        return;
    }
    if (const std::string why = qvprinter::installPrinter(profile, setup, driverFolder_); !why.empty()) {
        error_ = why;
        // Every "cannot ..." of the installer is a file or folder it could not make or write.
        fileProblem_ = why.starts_with("cannot ");
        return;
    }
    std::u16string name = setup.name;
    HANDLE handle = nullptr;
    if (!OpenPrinterW(name.data(), &handle, nullptr) || !handle) {
        error_ = "cannot open the printer " + profile;
        return;
    }
    struct Close {
        HANDLE h;
        ~Close() { ClosePrinter(h); }
    } close{handle};

    const LONG size = DrvDocumentProperties(nullptr, handle, name.data(), nullptr, nullptr, 0);
    if (size <= 0) {
        error_ = "the printer answers no DEVMODE size";
        return;
    }
    std::vector<std::uint8_t> own(static_cast<std::size_t>(size), 0);
    if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(own.data()), nullptr,
                              DM_OUT_BUFFER) != IDOK) {
        error_ = "the printer gives no DEVMODE";
        return;
    }
    printerDevMode_ = devModeFileBytes(own.data(), static_cast<std::uint32_t>(own.size()));
    for (const std::string& path : devModeFiles) {
        if (merged_.count(path) || refused_.count(path))
            continue;
        std::vector<std::uint8_t> file;
        if (std::string why = mergeableDevModeFile(path, file); !why.empty()) {
            refused_[path] = why;
            continue;
        }
        // The file's DEVMODE, as an application hands it in.
        std::vector<std::uint8_t> in(file.begin() + sizeof(GDevModeFileHeader), file.end());
        std::vector<std::uint8_t> out(static_cast<std::size_t>(size), 0);
        if (DrvDocumentProperties(nullptr, handle, name.data(), reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK) {
            refused_[path] = "the printer refuses the DEVMODE";
            continue;
        }
        merged_[path] = devModeFileBytes(out.data(), static_cast<std::uint32_t>(out.size()));
    }

    Binding binding(handle, name);
    if (!binding.ui()) {
        error_ = "the interface module does not bind the printer " + profile;
        return;
    }
    device_ = deviceConfiguration(*binding.ui());
    if (!device_) {
        error_ = "the printer has no device configuration";
        return;
    }
    values_ = fontValues(name, *binding.ui());
    // The watermark definitions the printer's users made and edited on its
    // sheets; a printer that keeps none prints the profile's.
    watermarks_.reset(binding.ui()->restoreObject(SettingKey::watermarkGroup));
    // The custom paper sizes saved on the printer's sheets are its users'
    // spooler forms, under the ids the sheets gave them.
    userSizes_ = std::make_unique<GAttributeComposite>(SettingKey::customPaperSizes);
    static_cast<void>(binding.ui()->collectUserForms(userSizes_.get()));
}

PrinterState::~PrinterState() = default;

jobtext::PrinterReader PrinterState::reader() const
{
    return [this](renderer::StandInRenderSession& session, GAttributeComposite& settings) -> std::string {
        if (!error_.empty())
            return error_;
        delete settings.removeByKey(SettingKey::deviceGroup);
        settings.append(static_cast<GAttributeComposite*>(device_->deepCopy()));
        // The installed options and trays of the session's configuration, as
        // the device sheet left them.
        static_cast<void>(session.applyDeviceConfiguration(&settings));
        if (std::string why = applyDevModeFile(printerDevMode_, session, settings); !why.empty())
            return "the printer's DEVMODE: " + why;
        keepPrinterData(settings);
        session.setPrinterValues(values_);
        return {};
    };
}

jobtext::DevModeReader PrinterState::devModeReader() const
{
    return [this](const std::string& path, GDriverInstance& instance, GAttributeComposite& settings) -> std::string {
        if (const auto refused = refused_.find(path); refused != refused_.end())
            return refused->second;
        const auto found = merged_.find(path);
        if (found == merged_.end())
            return "the DEVMODE was not merged with the printer's";
        std::string why = applyDevModeFile(found->second, instance, settings);
        keepPrinterData(settings);
        return why;
    };
}

void PrinterState::keepPrinterData(GAttributeComposite& settings) const
{
    // The definitions are the printer's, edited on its sheets; a DEVMODE
    // carries at most a copy of the profile's.
    if (watermarks_) {
        delete settings.removeByKey(SettingKey::watermarkGroup);
        settings.append(static_cast<GAttributeComposite*>(watermarks_->deepCopy()));
    }
    // The saved sizes join the list a job's paper size is looked up in.
    auto* sizes = dynamic_cast<GAttributeComposite*>(settings.findByKey(SettingKey::customPaperSizes));
    if (!userSizes_ || !sizes)
        return;
    for (int i = 0; i < userSizes_->entries(); ++i) {
        const auto* size = dynamic_cast<const GCustomMediaSize*>(userSizes_->at(static_cast<std::uint32_t>(i)));
        bool known = false;
        for (int k = 0; size && !known && k < sizes->entries(); ++k)
            if (const auto* had = dynamic_cast<const GCustomMediaSize*>(sizes->at(static_cast<std::uint32_t>(k))))
                known = had->id() == size->id();
        if (size && !known)
            sizes->append(new GCustomMediaSize(*size));
    }
}

std::vector<std::string> jobDevModeFiles(const std::string& path, const std::string& baseDirectory)
{
    // Read a page at a time: the entries come before the document.
    std::ifstream in(path, std::ios::binary);
    jobtext::JobTextStream text(in);
    std::vector<jobtext::JobEntry> entries;
    std::vector<std::string> files;
    while (text.next(entries)) {
        for (const jobtext::JobEntry& e : entries) {
            if (e.kind == jobtext::JobEntry::Kind::document)
                return files;
            if (e.kind != jobtext::JobEntry::Kind::devMode)
                continue;
            const std::string& p = e.text;
            files.push_back(p == "-" || p.empty() || p[0] == '/' || baseDirectory.empty() ? p
                                                                                        : baseDirectory + '/' + p);
        }
    }
    return files;
}

} // namespace qvjob
