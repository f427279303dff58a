/*
 * Gives a test its own state directory and fills the driver's folder inside it. The constructor
 * selects the directory before it maps and creates that folder, and the install methods then write
 * below the same mapped path. The selection is made through a free function, not per object, so
 * keep one instance alive at a time.
 */
#include "StandInState.h"

#include "GStringConversion.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace drvuitest {

StandInState::StandInState()
{
    winshim::setStateDir(dir_.path());
    winshim::clearLogs();
    std::error_code ec;
    std::filesystem::create_directories(host(driverFolder), ec);
}

StandInState::~StandInState()
{
    winshim::setStateDir("");
}

std::string StandInState::host(const std::u16string& windowsPath) const
{
    return winshim::mapPath(windowsPath).value_or(std::string());
}

bool StandInState::installModule(const std::string& hostFile, const std::string& leaf) const
{
    const std::string target = host(driverFolder) + "/" + leaf;
    std::error_code ec;
    std::filesystem::create_hard_link(hostFile, target, ec);
    if (ec) {
        // A hard link cannot cross file systems; from here the copy alone decides the result.
        ec.clear();
        std::filesystem::copy_file(hostFile, target, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

bool StandInState::installDriverFiles() const
{
    return installModule(DRVUI6_FILE, "libdrvui6.so") && installModule(RESOURCE_LIBRARY_FILE, "libqvrestest.so");
}

bool StandInState::installAppFlags() const
{
    return installModule(APPFLAGS_LIBRARY_FILE, "libappflags32.so");
}

bool StandInState::setApplicationFlags(std::uint32_t flags) const
{
    std::ofstream out(path() + "/appflags32.txt", std::ios::trunc);
    out << "*=" << flags << "\n";
    return static_cast<bool>(out);
}

bool StandInState::installPrinter(const drvtest::PrinterDescription& description, winshim::PrinterSetup setup) const
{
    // Without a given file name, "Test Printer" yields "Test_Printer.dat"; the caller's setup
    // stays unchanged.
    if (setup.dataFile.empty()) {
        RWWString wide;
        toWideString(RWCString(description.name.c_str()), wide);
        setup.dataFile = wide.str() + u".dat";
        for (char16_t& c : setup.dataFile)
            if (c == u' ')
                c = u'_';
    }
    const RWWString path(std::u16string(driverFolder) + u"\\" + setup.dataFile);
    if (!drvtest::PrinterFixture::write(description, path) || !winshim::addPrinter(setup))
        return false;
    if (description.basePreset.empty())
        return true;
    // Each char is widened with a zero high byte, terminator included: "AB" is stored as 41 00 42
    // 00 00 00. This suits ASCII names only.
    winshim::StoredValue base{REG_SZ, {}};
    for (const char c : description.basePreset + std::string(1, '\0')) {
        base.bytes.push_back(static_cast<BYTE>(c));
        base.bytes.push_back(0);
    }
    return winshim::setPrinterData(setup.name, u"Base", base);
}

} // namespace drvuitest
