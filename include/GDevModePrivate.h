#pragma once
// The private area this driver keeps after the 220-byte public DEVMODE: a
// 46-byte header and a 906-byte data part (length, capacity and 902 bytes
// of compressed settings). Every field is a little-endian byte pair or
// quad, so the records are byte-exact on any host and carry no padding.

#include "RWByteOrder.h"

#include <cstddef>
#include <cstdint>

namespace devmode {

/// Sizes of the whole buffer and its parts. Plain constants, one copy per
/// file: shared inline ones would be unique symbols that keep a module
/// loaded after it is released.
constexpr std::size_t publicSize = 220;
constexpr std::size_t headerSize = 46;
constexpr std::size_t dataPartSize = 906;
constexpr std::size_t dataCapacity = 902;
constexpr std::size_t driverExtra = headerSize + dataPartSize; // 952
constexpr std::size_t totalSize = publicSize + driverExtra;    // 1172
constexpr std::size_t modelNameSize = 32;
/// Values this driver writes.
constexpr std::uint16_t specVersion = 0x401;
constexpr std::uint16_t driverVersion = 24;
constexpr std::uint16_t privateFormat = 4;
constexpr std::uint16_t settingsFormatNumber = 50;

/// Bytes 220 to 265.
struct PrivateHeader {
    Le16 totalSize;                       ///< 1172
    Le16 headerSize;                      ///< 46
    std::uint8_t modelName[modelNameSize]; ///< low bytes of the driver name, NUL within 32
    Le32 applicationFlags;                ///< 0; the GDI hand-back copy gets the instance's flags
    Le16 utcOffset;                       ///< 0; minutes east of UTC in the hand-back copy
    Le16 privateFormat;                   ///< 4
    Le16 settingsFormat;                  ///< 50
};

/// Bytes 266 to 1171.
struct PrivateData {
    Le16 length;                        ///< compressed bytes in use; 0 when none stored
    Le16 capacity;                      ///< 902
    std::uint8_t data[dataCapacity]; ///< a first byte of 0: nothing stored
};

/// Everything after the public part.
struct PrivateArea {
    PrivateHeader header;
    PrivateData data;
};

static_assert(sizeof(PrivateHeader) == headerSize);
static_assert(sizeof(PrivateData) == dataPartSize);
static_assert(sizeof(PrivateArea) == driverExtra);
static_assert(offsetof(PrivateHeader, modelName) == 4);
static_assert(offsetof(PrivateHeader, applicationFlags) == 36);
static_assert(offsetof(PrivateHeader, utcOffset) == 40);
static_assert(offsetof(PrivateHeader, privateFormat) == 42);
static_assert(offsetof(PrivateHeader, settingsFormat) == 44);
static_assert(offsetof(PrivateData, data) == 4);

} // namespace devmode
