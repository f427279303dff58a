// Codes arbitrary bytes with PackBits, with the AVX-512 form on and off, and
// checks each coding against the byte-at-a-time coder of the cutting rules
// and a decoder. The first byte picks the mask applied to the data bytes
// (none, all bits, or the byte itself); the rest is the row, in a buffer of
// exactly its size, coded into a buffer of exactly the worst-case size.
// The row then goes through a stage (inverted for the all-bits mask, padded
// to 4 bytes when the first byte's top bit is set) twice, changed in its
// last byte, and once more: rows equal to the one before reuse its coding.
#include "GPackBitsStage.h"

#include "PackBitsReader.h"
#include "PackBitsRules.h"
#include "RasterTestUtil.h"
#include "RowSourceStage.h"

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

void stageAndCheck(const std::vector<std::uint8_t>& row, bool invert, std::uint16_t alignment)
{
    if (row.empty() || row.size() > 32767)
        return;
    std::vector<std::uint8_t> changed(row.begin(), row.end() - 1);
    changed.push_back(static_cast<std::uint8_t>(row.back() ^ 0x01));
    const std::vector<std::vector<std::uint8_t>> rows{row, row, changed, row};
    RowSourceStage source(GRect(0, 0, static_cast<std::int16_t>(row.size()), 1), 8,
                          static_cast<std::uint32_t>(row.size()));
    for (const auto& r : rows)
        source.add(r);
    GPackBitsStage coder(alignment, invert ? GRasterEncoderStage::Invert::Yes : GRasterEncoderStage::Invert::No);
    coder.setSource(&source);
    if (!coder.begin())
        std::abort();
    const std::size_t pad = (alignment - row.size() % alignment) % alignment;
    for (const auto& r : rows) {
        std::vector<std::uint8_t> expected = r;
        for (std::uint8_t& b : expected)
            b ^= invert ? 0xFF : 0x00;
        expected.insert(expected.end(), pad, 0);
        if (rastertest::readOne(coder).bytes != rastertest::packBitsByRules(expected))
            std::abort();
    }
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

    const std::uint16_t alignment = data[0] & 0x80 ? 4 : 1;
    rastertest::underEachForm([&] {
        codeAndCheck(row, mask, wanted);
        stageAndCheck(row, pick == 1, alignment);
    });
    return 0;
}
