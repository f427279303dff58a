#pragma once
// The header of a DEVMODE file: a job's settings as an application's
// DEVMODE, saved for the job tool (`qvjob run --devmode FILE`). All fields
// little-endian; the DEVMODE's bytes follow the header.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

struct GDevModeFileHeader {
    char magic[4];             ///< "QVDM"
    std::uint16_t version;     ///< 1
    std::uint16_t headerSize;  ///< 16
    std::uint32_t devModeSize; ///< bytes of DEVMODE after the header
    std::uint32_t reserved;    ///< 0
};
static_assert(sizeof(GDevModeFileHeader) == 16);
static_assert(offsetof(GDevModeFileHeader, devModeSize) == 8);

inline constexpr char devModeFileMagic[4] = {'Q', 'V', 'D', 'M'};
inline constexpr std::uint16_t devModeFileVersion = 1;
/// The largest DEVMODE a file may hold (public and private part).
inline constexpr std::uint32_t devModeFileMaxSize = 0xFFFF + 0xFFFF;

/// A DEVMODE file of `devMode`: the header, then the DEVMODE's bytes.
inline std::vector<std::uint8_t> devModeFileBytes(const std::uint8_t* devMode, std::uint32_t size)
{
    std::vector<std::uint8_t> file(sizeof(GDevModeFileHeader) + size, 0);
    std::memcpy(file.data(), devModeFileMagic, 4);
    const auto put = [&file](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put(4, devModeFileVersion, 2);
    put(6, sizeof(GDevModeFileHeader), 2);
    put(8, size, 4);
    if (size != 0)
        std::memcpy(file.data() + sizeof(GDevModeFileHeader), devMode, size);
    return file;
}

/// Why the `size` bytes of `file` are not a whole DEVMODE file, or null
/// when they are (the DEVMODE then follows the header).
inline const char* devModeFileFault(const std::uint8_t* file, std::size_t size)
{
    if (size < sizeof(GDevModeFileHeader) || std::memcmp(file, devModeFileMagic, 4) != 0)
        return "not a DEVMODE file";
    const auto get = [file](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= static_cast<std::uint32_t>(file[at + static_cast<std::size_t>(i)]) << (8 * i);
        return v;
    };
    const std::uint32_t declared = get(8, 4);
    if (get(4, 2) != devModeFileVersion || get(6, 2) != sizeof(GDevModeFileHeader) ||
        declared > devModeFileMaxSize || declared != size - sizeof(GDevModeFileHeader))
        return "the DEVMODE file's header does not match its size";
    return nullptr;
}
