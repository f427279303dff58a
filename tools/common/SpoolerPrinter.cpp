#include "SpoolerPrinter.h"

#include "FileWrite.h"
#include "PrinterBuilder.h"
#include "PrinterProfiles.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvprinter {
namespace {

constexpr const char16_t* driverFolderPath = u"C:\\WINNT\\system32\\spool\\drivers\\w32x86\\2";

std::u16string widen(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

/// Whether the driver folder's copy `to` is the module `from` as copied:
/// a file of its own (not a link into the build) of the same size and time.
bool copiedInPlace(const std::string& from, const std::string& to)
{
    struct stat a {}, b {};
    return ::stat(from.c_str(), &a) == 0 && ::lstat(to.c_str(), &b) == 0 && S_ISREG(b.st_mode) &&
           (a.st_dev != b.st_dev || a.st_ino != b.st_ino) && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

/// Copies `from` into the new file `to` (removed again when the copy
/// fails); answers 0 or the system's error, which the library's copy
/// turns into "Input/output error" when a disk fills.
int copyFile(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat source {};
    if (in < 0 || ::fstat(in, &source) != 0) {
        const int error = errno;
        if (in >= 0)
            ::close(in);
        return error;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, source.st_mode & 0777);
    int error = out < 0 ? errno : 0;
    std::vector<char> buffer(1 << 16);
    while (error == 0) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0)
            error = errno == EINTR ? 0 : errno;
        else
            error = qvplatform::writeAll(out, {buffer.data(), static_cast<std::size_t>(n)});
    }
    if (out >= 0 && ::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    if (error != 0 && out >= 0)
        ::unlink(to.c_str());
    return error;
}

/// Copies a loaded module's file into the driver's folder, as installing the
/// driver does: a copy of its own (a write there never reaches the tools'
/// libraries), put in place by a rename so a run loading it meanwhile finds
/// the old file or the new one, whole. Under the state lock; a run that
/// finds the copy in place goes on. Empty when done, else why not.
std::string installModule(const char* soname, const std::string& folder)
{
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return std::string("the tool has not loaded ") + soname;
    link_map* map = nullptr;
    const bool found = ::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name;
    const std::string from = found ? map->l_name : "";
    ::dlclose(handle);
    if (from.empty())
        return std::string("the tool's ") + soname + " has no file";
    const std::string to = folder + "/" + soname;
    if (copiedInPlace(from, to))
        return {};
    // Under the state lock no other run writes a copy: any part file there
    // is one a run killed mid-copy left.
    const std::string partPrefix = std::string(".") + soname + ".part-";
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().starts_with(partPrefix)) {
            std::error_code removed;
            std::filesystem::remove(it->path(), removed);
        }
    const std::string part = folder + "/" + partPrefix + std::to_string(::getpid());
    int error = copyFile(from, part);
    if (error == 0) {
        struct stat source {};
        if (::stat(from.c_str(), &source) == 0) {
            const timespec times[2] = {source.st_atim, source.st_mtim};
            static_cast<void>(::utimensat(AT_FDCWD, part.c_str(), times, 0));
        }
        if (::rename(part.c_str(), to.c_str()) != 0) {
            error = errno;
            ::unlink(part.c_str());
        }
    }
    if (error != 0)
        return "cannot copy " + from + " into " + folder + ": " + std::strerror(error);
    return {};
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
        return "cannot make the driver's folder in " + winshim::stateDir() +
               (ec ? ": " + ec.message() : stateFolderProblem(winshim::stateDir()));
    driverFolder = *folder;
    // The driver's files as the spooler installs them: the modules (already
    // loaded, so loading them again by path finds the same ones).
    {
        // The driver folder is every printer's: its modules are placed under
        // the state lock, not only this printer's.
        const winshim::StateHold hold;
        if (!hold.held())
            return "cannot take the state folder's lock" + stateFolderProblem(winshim::stateDir());
        for (const char* module : {"libdrvui6.so", "libdrvuilib6.so", "libdrvuires.so"})
            if (std::string why = installModule(module, *folder); !why.empty())
                return why;
    }
    // The job tool's printer, with the user-interface library and its resources.
    qvplatform::PrinterDescription printer = qvplatform::PrinterProfiles::installed(profile);
    printer.resourceLibrary = "drvuires.dll";
    printer.uiLibraries = {"drvuilib6.dll"};
    if (std::string why = qvplatform::PrinterBuilder::place(
            printer, *folder + "/" + std::string(setup.dataFile.begin(), setup.dataFile.end()));
        !why.empty())
        return why;
    errno = 0;
    if (!winshim::addPrinter(setup)) {
        const int error = errno;
        const std::string file = winshim::printerDirectory(setup.name) + "/printer.ini";
        return "cannot write the printer's file " + file +
               (error != 0 ? std::string(": ") + std::strerror(error) : stateFolderProblem(winshim::stateDir()));
    }
    return {};
}

std::string stateFolderProblem(const std::string& folder)
{
    if (::access(folder.c_str(), W_OK) != 0)
        return ": the state folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
    std::string probe = folder + "/.probe-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return ": the state folder " + folder + " cannot be written (" + std::strerror(errno) + ")";
    // A full disk takes no block.
    const std::string block(4096, '\0');
    int error = 0;
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || ::fsync(fd) != 0)
        error = errno != 0 ? errno : ENOSPC;
    ::close(fd);
    ::unlink(probe.c_str());
    if (error != 0)
        return ": the state folder " + folder + " cannot be written (" + std::strerror(error) + ")";
    return {};
}

} // namespace qvprinter
