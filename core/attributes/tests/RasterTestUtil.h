#pragma once
// Helpers for driving row stages: hex literals and single-row reads into a
// buffer of exactly maxRowBytes(), so an overrun shows under AddressSanitizer.

#include "GRasterStage.h"
#include "RasterScan.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rastertest {

using Bytes = std::vector<std::uint8_t>;

/// "41 42 ff" -> {0x41, 0x42, 0xFF}.
inline Bytes hex(std::string_view text)
{
    Bytes out;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(
            static_cast<std::uint8_t>(std::strtoul(std::string(text.substr(i, 2)).c_str(), nullptr, 16)));
        i += 2;
    }
    return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct Delivered {
    Bytes bytes;
    std::int32_t status = 0;
    std::int16_t rowNumber = -1;
    std::uint8_t repeat = 0;
    std::uint8_t covered = 0;
};

/// One readRow into a heap buffer of exactly maxRowBytes() bytes.
inline Delivered readOne(GRasterStage& stage)
{
    std::uint32_t size = stage.maxRowBytes();
    auto buffer = std::make_unique<std::uint8_t[]>(size ? size : 1);
    Delivered d;
    std::uint32_t count = 0;
    d.repeat = 1;
    d.covered = 1;
    d.status = stage.readRow(buffer.get(), d.rowNumber, count, d.repeat, d.covered);
    d.bytes.assign(buffer.get(), buffer.get() + count);
    return d;
}

/// Runs `check` with the forms the processor allows, then again without
/// AVX-512 where it ran and, with `alsoWithoutAvx2`, without AVX2 as well.
template <typename Check>
void underEachForm(Check check, bool alsoWithoutAvx2 = false)
{
    check();
#if DRV_RASTER_AVX2
    const bool avx512 = rasterScan::avx512::enabled();
    const bool avx2 = rasterScan::avx2::enabled();
    rasterScan::avx512::enabled() = false;
    if (avx512)
        check();
    if (alsoWithoutAvx2) {
        rasterScan::avx2::enabled() = false;
        if (avx2)
            check();
    }
    rasterScan::avx512::enabled() = avx512;
    rasterScan::avx2::enabled() = avx2;
#endif
}

} // namespace rastertest
