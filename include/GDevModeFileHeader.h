#pragma once
// The header of a DEVMODE file: a job's settings as an application's
// DEVMODE, saved for the job tool (`qvjob run --devmode FILE`). All fields
// little-endian; the DEVMODE's bytes follow the header.

#include <cstddef>
#include <cstdint>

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
