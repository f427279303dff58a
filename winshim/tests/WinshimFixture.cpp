/*
 * Points winshim at the fixture's state directory before a test, and carries raw bytes between
 * host files and the Windows paths that a test names.
 */
#include "WinshimFixture.h"

#include "winshim/control.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace winshimtest {

void WinshimTest::SetUp()
{
    ASSERT_FALSE(state_.path().empty());
    winshim::setStateDir(state_.path());
    winshim::clearLogs();
}

void WinshimTest::TearDown()
{
    winshim::setStateDir("");
}

std::string WinshimTest::host(std::u16string_view windowsPath) const
{
    const auto h = winshim::mapPath(windowsPath);
    EXPECT_TRUE(h.has_value());
    // The check above is not fatal, so a path that cannot be mapped still yields a usable name
    // inside the state directory.
    return h.value_or(state_.path() + "/unmappable");
}

void WinshimTest::place(std::u16string_view windowsPath, std::string_view bytes) const
{
    const std::string path = host(windowsPath);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes here, so the bytes are written before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

void WinshimTest::placeCopy(const std::string& hostFile, std::u16string_view windowsPath) const
{
    place(windowsPath, read(hostFile));
}

std::string WinshimTest::read(const std::string& hostFile) const
{
    std::ifstream in(hostFile, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace winshimtest
