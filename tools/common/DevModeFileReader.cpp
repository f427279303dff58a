/*
 * Reads a DEVMODE file whole into memory and decides whether its contents can be taken. Reading is
 * bounded and fails as a file problem; after that the file header is checked, then the DEVMODE
 * behind it, each step relying on the sizes the one before has proved. A DEVMODE in this driver's
 * own layout gets one more test: its stored settings tree is restored once and thrown away. Other
 * DEVMODEs are judged by their sizes and version alone.
 */
#include "DevModeFileReader.h"

#include "GAttributeComposite.h"
#include "GDevMode.h"
#include "GDevModeFileHeader.h"
#include "GDevModePrivate.h"
#include "GDevModeView.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

namespace qvjob {
namespace {

constexpr std::size_t mostBytes = sizeof(GDevModeFileHeader) + devModeFileMaxSize;
/// dmFields ends here: a DEVMODE must reach it to say which fields it holds.
constexpr std::size_t fieldsEnd = GDevModeView::offFields + 4;
constexpr std::uint16_t oldestVersion = 0x30A;

// All of `in` up to the limit, read in pieces: a buffer of the largest
// size, zeroed, costs more than reading a file of the usual size.
bool readAll(std::istream& in, std::vector<std::uint8_t>& bytes)
{
    // A file of 5000 bytes comes as 4096 and then 904; the short last read sets the end and fail
    // states, so its bytes are added before the loop tests the stream again.
    char piece[4096];
    while (in) {
        in.read(piece, sizeof piece);
        const auto n = static_cast<std::size_t>(in.gcount());
        // The size never passes mostBytes, so the subtraction cannot wrap. A file of exactly
        // mostBytes is taken, one byte more is not.
        if (n > mostBytes - bytes.size())
            return false;
        bytes.insert(bytes.end(), piece, piece + n);
    }
    // A stream that stopped for another reason than its end was not read whole, and counts as
    // failed.
    return in.eof() && !in.bad();
}

/// The DEVMODE class, unbound: only its private settings are restored.
class UnboundDevMode : public GDriverDevMode {
public:
    UnboundDevMode() : GDriverDevMode(nullptr) {}
    std::int32_t kindFlag() const override { return 1; }
    std::uint16_t specVersion() const override { return devmode::specVersion; }
};

/// Whether the settings tree stored in this driver's own DEVMODE `dm`
/// restores as the module restores it.
bool privateSettingsRestore(const std::uint8_t* dm)
{
    // Call this only after isOwnDevMode has accepted the bytes: it takes totalSize of them for
    // granted and uses the private area without a null test.
    const devmode::PrivateData& data = GDevModeView(dm, devmode::totalSize).privateArea()->data;
    const std::size_t length = data.length.get();
    UnboundDevMode devMode;
    // The length comes from the file, so it is held against the capacity before the tree is read.
    // The restored tree is freed at once; only whether there was one matters.
    return length <= devmode::dataCapacity &&
           std::unique_ptr<GAttributeComposite>(devMode.deserializeSettings(data.data, length)) != nullptr;
}

std::string hex(std::uint32_t value)
{
    // Room enough: "0x", at most 8 digits and the end mark take 11.
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

} // namespace

bool isOwnDevMode(const std::uint8_t* dm, std::size_t length)
{
    const GDevModeView v(dm, length);
    const devmode::PrivateArea* area = v.privateArea();
    // The null test stands first because the later terms read through area. Bytes beyond totalSize
    // do no harm; a difference in any one field makes the DEVMODE foreign.
    return area && length >= devmode::totalSize && v.specVersion() == devmode::specVersion &&
           v.driverVersion() == devmode::driverVersion && v.size() == devmode::publicSize &&
           v.driverExtra() == devmode::driverExtra && area->header.totalSize.get() == devmode::totalSize &&
           area->header.headerSize.get() == devmode::headerSize &&
           area->header.privateFormat.get() == devmode::privateFormat &&
           area->header.settingsFormat.get() == devmode::settingsFormatNumber &&
           area->data.capacity.get() == devmode::dataCapacity;
}

bool holdsPrivateSettings(const std::uint8_t* dm, std::size_t length)
{
    if (!isOwnDevMode(dm, length))
        return false;
    const devmode::PrivateData& data = GDevModeView(dm, length).privateArea()->data;
    // A length alone is not enough: data starting with a zero byte counts as no settings.
    return data.length.get() != 0 && data.data[0] != 0;
}

std::string devModeFault(const std::uint8_t* dm, std::size_t length)
{
    // The fields read below lie within these first bytes, so this test must stay ahead of them.
    if (length < fieldsEnd)
        return "the DEVMODE is too short: " + std::to_string(length) + " bytes";
    const GDevModeView v(dm, length);
    // Added as size_t, so two large 16-bit sizes cannot wrap. With dmSize 220 and dmDriverExtra
    // 1000, 1220 bytes are needed; more may follow.
    const std::size_t declared = std::size_t{v.size()} + v.driverExtra();
    if (v.size() < fieldsEnd || declared > length)
        return "the DEVMODE's sizes do not fit the file (dmSize " + std::to_string(v.size()) + " + dmDriverExtra " +
               std::to_string(v.driverExtra()) + " in " + std::to_string(length) + " bytes)";
    if (v.specVersion() < oldestVersion)
        return "the DEVMODE's version " + hex(v.specVersion()) + " is older than " + hex(oldestVersion);
    // The first call proves the whole private area is there, which the second relies on; swapping
    // them would read past a short DEVMODE.
    if (holdsPrivateSettings(dm, length) && !privateSettingsRestore(dm))
        return "the DEVMODE's private settings cannot be read";
    return {};
}

DevModeFileRead readDevModeFileBytes(const std::string& path)
{
    DevModeFileRead out;
    // Drops what was read so far, so a failed read never hands out part of a file.
    const auto unreadable = [&out](const std::string& why) {
        out.bytes.clear();
        out.error = "cannot read it: " + why;
        out.fileProblem = true;
        return out;
    };
    bool read = false;
    if (path == "-") {
        read = readAll(std::cin, out.bytes);
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return unreadable(std::strerror(errno));
        // Tested before opening, and stat follows links, so a link to a regular file is taken and
        // one to a folder is not.
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
            return unreadable("not a file");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return unreadable(std::strerror(errno));
        read = readAll(in, out.bytes);
    }
    // readAll does not say which of the two went wrong, so the message names both.
    if (!read)
        return unreadable("unreadable, or larger than " + std::to_string(mostBytes) + " bytes");
    // The DEVMODE is looked at only once the header has no fault, as the header's size is then
    // subtracted from the file's. Contents refused here leave fileProblem false and the bytes in
    // place, so callers must go by error.
    if (const char* fault = devModeFileFault(out.bytes.data(), out.bytes.size()))
        out.error = fault;
    else
        out.error = devModeFault(out.bytes.data() + sizeof(GDevModeFileHeader),
                                 out.bytes.size() - sizeof(GDevModeFileHeader));
    return out;
}

} // namespace qvjob
