#include "DevModeFile.h"

#include "GDevModeFileHeader.h"

#include <cstring>

namespace qvjob {
namespace {

constexpr std::size_t offSpecVersion = 64, offSize = 68, offDriverExtra = 70, offFields = 72,
                      offOrientation = 76, offCopies = 86, offDuplex = 94;
constexpr std::uint32_t dmOrientation = 0x1, dmCopies = 0x100, dmDuplex = 0x1000;

std::uint16_t word(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t dword(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(word(at)) | static_cast<std::uint32_t>(word(at + 2)) << 16;
}

} // namespace

bool devModeSettings(const std::vector<std::uint8_t>& bytes, std::string& entries, std::string& error)
{
    entries.clear();
    if (bytes.size() < sizeof(GDevModeFileHeader) || std::memcmp(bytes.data(), devModeFileMagic, 4) != 0) {
        error = "not a DEVMODE file";
        return false;
    }
    const std::uint8_t* h = bytes.data();
    const std::uint32_t declared = dword(h + 8);
    if (word(h + 4) != devModeFileVersion || word(h + 6) != sizeof(GDevModeFileHeader) ||
        declared > devModeFileMaxSize || declared != bytes.size() - sizeof(GDevModeFileHeader)) {
        error = "the DEVMODE file's header does not match its size";
        return false;
    }
    const std::uint8_t* dm = h + sizeof(GDevModeFileHeader);
    if (declared < offFields + 4) {
        error = "the DEVMODE is too short";
        return false;
    }
    const std::size_t publicSize = word(dm + offSize);
    if (publicSize + word(dm + offDriverExtra) > declared || publicSize < offFields + 4 ||
        word(dm + offSpecVersion) < 0x30A) {
        error = "the DEVMODE's sizes do not fit the file";
        return false;
    }
    const std::uint32_t fields = dword(dm + offFields);
    const auto field = [&](std::size_t at, std::int16_t& out) {
        if (publicSize < at + 2)
            return false;
        out = static_cast<std::int16_t>(word(dm + at));
        return true;
    };
    std::int16_t orientation = 1;
    if ((fields & dmOrientation) && field(offOrientation, orientation) && (orientation == 1 || orientation == 2))
        entries += std::string("set 362/265 ") + (orientation == 1 ? "0" : "90") + "\n";
    else
        orientation = 1;
    if (std::int16_t copies = 0; (fields & dmCopies) && field(offCopies, copies) && copies >= 1)
        entries += "set 364/291 " + std::to_string(copies) + "\n";
    if (std::int16_t duplex = 0; (fields & dmDuplex) && field(offDuplex, duplex)) {
        // Long-edge binding is 1 in the settings whichever way the page lies.
        const bool portrait = orientation == 1;
        const int setting = duplex == 2 ? (portrait ? 2 : 1) : duplex == 3 ? (portrait ? 1 : 2) : 0;
        entries += "set 362/253 " + std::to_string(setting) + "\n";
    }
    return true;
}

} // namespace qvjob
