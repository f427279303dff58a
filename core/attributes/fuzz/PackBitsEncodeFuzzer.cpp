// Codes arbitrary bytes with PackBits, with the AVX-512 form on and off, and
// checks each coding against the byte-at-a-time coder of the cutting rules
// and a decoder. The first byte picks the mask applied to the data bytes
// (none, all bits, or the byte itself); the rest is the row, in a buffer of
// exactly its size, coded into a buffer of exactly the worst-case size.
#include "GPackBitsStage.h"
#include "RasterScan.h"

#include "PackBitsReader.h"
#include "PackBitsRules.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

void codeAndCheck(const std::vector<std::uint8_t>& row, std::uint8_t mask,
                  const std::vector<std::uint8_t>& wanted)
{
    auto in = std::make_unique<std::uint8_t[]>(row.size());
    if (!row.empty())
        std::memcpy(in.get(), row.data(), row.size());
    const auto count = static_cast<std::uint32_t>(row.size());
    auto out = std::make_unique<std::uint8_t[]>(GPackBitsStage::maxEncodedBytes(count));
    const std::uint32_t n = GPackBitsStage::encode(in.get(), count, out.get(), mask);
    if (n != wanted.size() || (n != 0 && std::memcmp(out.get(), wanted.data(), n) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t pick = data[0] % 3;
    const std::uint8_t mask = pick == 0 ? 0x00 : pick == 1 ? 0xFF : data[0];
    const std::vector<std::uint8_t> row(data + 1, data + size);
    std::vector<std::uint8_t> flipped = row;
    for (std::uint8_t& b : flipped)
        b ^= mask;
    const std::vector<std::uint8_t> wanted = rastertest::packBitsByRules(flipped);
    const auto decoded = drvtest::unpackBits(wanted);
    if (!decoded || *decoded != flipped)
        std::abort();

    codeAndCheck(row, mask, wanted);
#if DRV_RASTER_AVX2
    if (rasterScan::avx512::enabled()) {
        rasterScan::avx512::enabled() = false;
        codeAndCheck(row, mask, wanted);
        rasterScan::avx512::enabled() = true;
    }
#endif
    return 0;
}
