#include "SpoolerPrinter.h"

#include "JobRunner.h"
#include "PrinterFixture.h"
#include "RWWString.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace qvprinter {
namespace {

constexpr const char16_t* driverFolderPath = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2";

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

/// Links (else copies) a loaded module's file into the driver's folder.
bool installModule(const char* soname, const std::string& folder)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    link_map* map = nullptr;
    const bool found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name;
    const std::string from = found ? map->l_name : "";
    ::dlclose(handle);
    if (from.empty())
        return false;
    const std::string to = folder + "/" + soname;
    std::error_code ec;
    if (std::filesystem::equivalent(from, to, ec))
        return true;
    std::filesystem::remove(to, ec);
    std::filesystem::create_hard_link(from, to, ec);
    if (ec) {
        ec.clear();
        std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

/// Writes the driver data file beside its place and renames it there, so
/// a run reading it meanwhile finds the old file or the new one, whole.
bool installDriverData(const drvtest::PrinterDescription& printer, const std::string& hostFolder,
                       const std::u16string& dataFile)
{
    const std::string suffix = ".new" + std::to_string(::getpid());
    const std::u16string windowsTemporary = std::u16string(driverFolderPath) + u"\\" + dataFile + widen(suffix);
    const std::string target = hostFolder + "/" + std::string(dataFile.begin(), dataFile.end());
    const std::string from = target + suffix;
    std::error_code ec;
    std::filesystem::remove(from, ec);
    if (!drvtest::PrinterFixture::write(printer, RWWString(windowsTemporary))) {
        std::filesystem::remove(from, ec);
        return false;
    }
    std::filesystem::rename(from, target, ec);
    if (ec)
        std::filesystem::remove(from, ec);
    return !ec;
}

} // namespace

winshim::PrinterSetup printerSetup(const std::string& profile)
{
    winshim::PrinterSetup setup;
    setup.name = u"QV " + widen(profile);
    setup.driverName = u"QV " + widen(profile) + u" Driver";
    setup.dataFile = u"qv-" + widen(profile) + u".dat";
    setup.userIsAdmin = true;
    setup.userCanWriteData = true;
    return setup;
}

std::string installPrinter(const std::string& profile, const winshim::PrinterSetup& setup, std::string& driverFolder)
{
    const auto folder = winshim::mapPath(driverFolderPath);
    std::error_code ec;
    if (!folder || (std::filesystem::create_directories(*folder, ec), !std::filesystem::is_directory(*folder, ec)))
        return "cannot make the driver's folder in " + winshim::stateDir();
    driverFolder = *folder;
    // The driver's files as the spooler installs them: the modules (already
    // loaded, so loading them again by path finds the same ones).
    for (const char* module : {"libdrvui6.so", "libdrvuilib6.so", "libdrvuires.so"})
        if (!installModule(module, *folder))
            return std::string("cannot put ") + module + " into the driver's folder";
    // The job tool's printer, with the user-interface library and its resources.
    drvtest::PrinterDescription printer = renderer::jobPrinter(profile);
    printer.resourceLibrary = "drvuires.dll";
    printer.uiLibraries = {"drvuilib6.dll"};
    if (!installDriverData(printer, *folder, setup.dataFile) || !winshim::addPrinter(setup))
        return "cannot install the printer " + profile;
    return {};
}

} // namespace qvprinter
