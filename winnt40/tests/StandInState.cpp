#include "StandInState.h"

#include "GStringConversion.h"

#include <filesystem>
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
        ec.clear();
        std::filesystem::copy_file(hostFile, target, std::filesystem::copy_options::overwrite_existing, ec);
    }
    return !ec;
}

bool StandInState::installDriverFiles() const
{
    return installModule(DRVUI6_FILE, "libdrvui6.so") && installModule(RESOURCE_LIBRARY_FILE, "libqvrestest.so");
}

bool StandInState::installPrinter(const drvtest::PrinterDescription& description, winshim::PrinterSetup setup) const
{
    if (setup.dataFile.empty()) {
        RWWString wide;
        toWideString(RWCString(description.name.c_str()), wide);
        setup.dataFile = wide.str() + u".dat";
        for (char16_t& c : setup.dataFile)
            if (c == u' ')
                c = u'_';
    }
    const RWWString path(std::u16string(driverFolder) + u"\\" + setup.dataFile);
    return drvtest::PrinterFixture::write(description, path) && winshim::addPrinter(setup);
}

} // namespace drvuitest
