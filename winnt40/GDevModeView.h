#pragma once
// The one way this module reads a DEVMODE it did not make. Callers hand
// over DEVMODEs of any size and any driver; the view reads a public field
// only when it lies inside dmSize (a field past it is absent, its dmFields
// bit cleared), the private area only when the buffer declares all of it,
// and names only up to their 32 characters.

#include "GDevModePrivate.h"

#include "winshim/records.h"

#include <cstddef>
#include <cstdint>
#include <string>

class GDevModeView {
public:
    /// Bytes every DEVMODE has: the name and the four size and version words.
    static constexpr std::size_t fixedPart = 72;

    // Offsets of the public fields.
    static constexpr std::size_t offSpecVersion = 64, offDriverVersion = 66, offSize = 68, offDriverExtra = 70,
                                 offFields = 72, offOrientation = 76, offPaperSize = 78, offPaperLength = 80,
                                 offPaperWidth = 82, offScale = 84, offCopies = 86, offDefaultSource = 88,
                                 offPrintQuality = 90, offColor = 92, offDuplex = 94, offYResolution = 96,
                                 offTTOption = 98, offCollate = 100, offFormName = 102, offLogPixels = 166,
                                 offBitsPerPel = 168, offICMMethod = 188, offICMIntent = 192, offReserved1 = 204,
                                 offReserved2 = 208;
    static constexpr std::size_t nameLength = 32;

    /// A view of `length` readable bytes at `data`.
    GDevModeView(const void* data, std::size_t length) noexcept;
    /// A view of a caller's DEVMODE, trusted to hold its fixed part and as
    /// many bytes as it declares (dmSize + dmDriverExtra); null gives an
    /// empty view.
    static GDevModeView of(const DEVMODEW* devMode) noexcept;

    bool empty() const noexcept { return length_ < fixedPart; }
    std::size_t length() const noexcept { return length_; }
    std::uint16_t specVersion() const noexcept { return word(offSpecVersion); }
    std::uint16_t driverVersion() const noexcept { return word(offDriverVersion); }
    std::uint16_t size() const noexcept { return word(offSize); }
    std::uint16_t driverExtra() const noexcept { return word(offDriverExtra); }
    /// dmFields without the bits of fields that lie past dmSize.
    std::uint32_t fields() const noexcept;
    /// A 16-bit public field; 0 when it lies past dmSize.
    std::int16_t field16(std::size_t offset) const noexcept;
    std::uint32_t field32(std::size_t offset) const noexcept;
    /// A name field (device or form name), up to its NUL or 32 characters;
    /// empty when it lies past dmSize.
    std::u16string name(std::size_t offset) const;
    /// The private area when the DEVMODE declares a 220-byte public part
    /// and at least the whole private area after it; else null.
    const devmode::PrivateArea* privateArea() const noexcept;
    const std::uint8_t* bytes() const noexcept { return data_; }

private:
    std::uint16_t word(std::size_t offset) const noexcept;
    bool inPublic(std::size_t offset, std::size_t size) const noexcept;

    const std::uint8_t* data_;
    std::size_t length_;
};
