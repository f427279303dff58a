#pragma once
// Decoders of PCL raster compression methods 3 and 5, written from their
// published definitions, and coders that follow the delta-row and adaptive
// cutting rules one byte at a time: the references the fast coders are
// checked against.

#include "PackBitsReader.h"
#include "PackBitsRules.h"
#include "RasterTestUtil.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rastertest {

// ---- Decoders, from the published method definitions ----

// Method 3 (delta row): each command byte holds the count of replacement
// bytes less one in its top 3 bits and an offset in its low 5 bits. The
// offset counts from the byte after the last one replaced (the row start at
// first). An offset of 31 continues in the following bytes, which are added
// to it for as long as they are 255 and once more for the first that is not.
// Replacement bytes past the row end are dropped. False on truncated data.
inline bool decodeMethod3(std::span<const std::uint8_t> in, Bytes& seed)
{
    std::size_t i = 0;
    std::size_t position = 0;
    while (i < in.size()) {
        std::uint8_t command = in[i++];
        std::size_t count = (command >> 5) + 1u;
        std::size_t offset = command & 31u;
        if (offset == 31) {
            std::uint8_t more;
            do {
                if (i >= in.size())
                    return false;
                more = in[i++];
                offset += more;
            } while (more == 255);
        }
        if (in.size() - i < count)
            return false;
        position += offset;
        for (std::size_t k = 0; k < count; ++k, ++position) {
            if (position < seed.size())
                seed[position] = in[i + k];
        }
        i += count;
    }
    return true;
}

// Method 5 (adaptive): blocks of a command byte, a 16-bit count high byte
// first, and the count's data. 0 unencoded, 1 run-length pairs, 2 method 2,
// 3 method 3 (all describe one row; short rows end in zeros, long ones are
// cut at the width), 4 count empty rows, 5 count copies of the last row. The
// last row is the seed of the next. False on malformed data.
inline bool decodeMethod5(std::span<const std::uint8_t> in, Bytes& seed, std::vector<Bytes>& rows)
{
    const std::size_t width = seed.size();
    std::size_t i = 0;
    while (i < in.size()) {
        if (in.size() - i < 3)
            return false;
        std::uint8_t command = in[i];
        std::size_t count = static_cast<std::size_t>(in[i + 1]) << 8 | in[i + 2];
        i += 3;
        if (command <= 3 && in.size() - i < count)
            return false;
        std::span<const std::uint8_t> data = in.subspan(i, command <= 3 ? count : 0);
        Bytes row;
        switch (command) {
        case 0:
            row.assign(data.begin(), data.end());
            break;
        case 1:
            if (data.size() % 2)
                return false;
            for (std::size_t k = 0; k < data.size(); k += 2)
                row.insert(row.end(), data[k] + 1u, data[k + 1]);
            break;
        case 2: {
            auto decoded = drvtest::unpackBits(data);
            if (!decoded)
                return false;
            row = *decoded;
            break;
        }
        case 3:
            row = seed;
            if (!decodeMethod3(data, row))
                return false;
            break;
        case 4:
            seed.assign(width, 0);
            rows.insert(rows.end(), count, seed);
            continue;
        case 5:
            rows.insert(rows.end(), count, seed);
            continue;
        default:
            return false;
        }
        row.resize(width, 0);
        seed = row;
        rows.push_back(row);
        i += count;
    }
    return true;
}

// ---- Coders that follow the cutting rules byte by byte ----

inline void putDeltaGroup(Bytes& out, const Bytes& group, std::uint32_t offset)
{
    std::uint8_t command = static_cast<std::uint8_t>((group.size() - 1) * 32);
    if (offset < 31) {
        out.push_back(static_cast<std::uint8_t>(command + offset));
    } else {
        out.push_back(static_cast<std::uint8_t>(command + 31));
        out.insert(out.end(), (offset - 31) / 255, 0xFF);
        out.push_back(static_cast<std::uint8_t>((offset - 31) % 255));
    }
    out.insert(out.end(), group.begin(), group.end());
}

// `row` is the source row; `xorMask` flips the bytes written, never the seed.
inline Bytes rulesMethod3(const Bytes& row, Bytes& seed, std::uint8_t xorMask)
{
    Bytes out;
    Bytes group;
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == seed[i]) {
            if (!group.empty()) {
                putDeltaGroup(out, group, offset);
                group.clear();
                offset = 0;
            }
            ++offset;
            continue;
        }
        group.push_back(row[i] ^ xorMask);
        seed[i] = row[i];
        if (group.size() == 8) {
            putDeltaGroup(out, group, offset);
            group.clear();
            offset = 0;
        }
    }
    if (!group.empty())
        putDeltaGroup(out, group, offset);
    return out;
}

inline Bytes flipped(Bytes b, std::uint8_t xorMask)
{
    for (auto& x : b)
        x ^= xorMask;
    return b;
}

// The block the adaptive stage must write for `row` with the seed row
// `seed` (source bytes; taken as matching nowhere when `first`), from the
// rules; `seed` becomes the row. `pad` zero bytes follow an unencoded or
// PackBits-coded row, as a row alignment above 1 asks.
inline Bytes adaptiveBlockByRules(const Bytes& row, Bytes& seed, bool first, std::uint8_t mask,
                                  std::size_t pad = 0)
{
    const std::size_t r = row.size();
    std::uint32_t seedMatches = 0, sameAsBefore = 0;
    for (std::size_t k = 0; k < r; ++k) {
        seedMatches += !first && row[k] == seed[k];
        sameAsBefore += k > 0 && row[k] == row[k - 1];
    }
    const std::uint32_t threshold = static_cast<std::uint32_t>(r / 3);
    Bytes data;
    std::uint8_t method = 3;
    if (seedMatches < threshold && sameAsBefore < threshold) {
        method = 0;
        data = flipped(row, mask);
        data.insert(data.end(), pad, 0);
    } else if (sameAsBefore > seedMatches) {
        method = 2;
        data = flipped(row, mask);
        data.insert(data.end(), pad, 0);
        data = packBitsByRules(data);
    } else {
        data = rulesMethod3(row, seed, mask);
    }
    seed = row;
    Bytes block(3 + data.size());
    block[0] = method;
    block[1] = static_cast<std::uint8_t>(data.size() >> 8);
    block[2] = static_cast<std::uint8_t>(data.size());
    std::copy(data.begin(), data.end(), block.begin() + 3);
    return block;
}

} // namespace rastertest
