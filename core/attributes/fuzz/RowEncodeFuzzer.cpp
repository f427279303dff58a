// Codes rows with the delta-row and adaptive stages through readRow (and the
// delta-row stage's encodeRow), with every processor form of the scans, and
// checks each coded row against the byte-at-a-time coders of the cutting
// rules and decodes it back.
//
// Input: a settings byte (bit 0 inverts, bit 1 aligns rows to 4 bytes), two
// bytes of width (1 to 4100 row bytes, low byte first), then rows. Each row
// is a flag byte and, unless the row repeats the one before, the row's bytes
// (zeros past the input's end): flag bits 0-1 are 0 for the row before,
// 1 or 3 for the bytes as they stand, 2 for the row before with the bytes
// xored in; bit 6 starts a new adaptive transfer (a zero seed row); bit 7
// delivers the row 1 + bits 2-5 times.
#include "GAdaptiveStage.h"
#include "GDeltaRowStage.h"

#include "RasterTestUtil.h"
#include "RowCodingRules.h"
#include "RowSourceStage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using rastertest::Bytes;
using Invert = GRasterEncoderStage::Invert;

constexpr std::size_t maxWidth = 4100;
constexpr std::size_t maxRows = 64;

struct Row {
    Bytes bytes;
    std::uint8_t repeat = 1;
    bool newTransfer = false;
};

struct Input {
    std::size_t width = 0;
    Invert invert = Invert::No;
    std::uint16_t alignment = 1;
    std::vector<Row> rows;
};

Input parse(const std::uint8_t* data, std::size_t size)
{
    Input in;
    in.invert = data[0] & 1 ? Invert::Yes : Invert::No;
    in.alignment = data[0] & 2 ? 4 : 1;
    in.width = 1 + (static_cast<std::size_t>(data[1]) | static_cast<std::size_t>(data[2]) << 8) % maxWidth;
    std::size_t at = 3;
    Bytes previous(in.width, 0);
    while (at < size && in.rows.size() < maxRows) {
        const std::uint8_t flag = data[at++];
        Row row;
        row.bytes = previous;
        if (flag & 3) {
            Bytes chunk(in.width, 0);
            const std::size_t n = std::min(in.width, size - at);
            std::copy(data + at, data + at + n, chunk.begin());
            at += n;
            for (std::size_t k = 0; k < in.width; ++k)
                row.bytes[k] = (flag & 3) == 2 ? static_cast<std::uint8_t>(row.bytes[k] ^ chunk[k]) : chunk[k];
        }
        row.repeat = flag & 0x80 ? static_cast<std::uint8_t>(1 + (flag >> 2 & 15)) : 1;
        row.newTransfer = flag & 0x40;
        previous = row.bytes;
        in.rows.push_back(std::move(row));
    }
    return in;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

std::uint8_t maskOf(const Input& in)
{
    return in.invert == Invert::Yes ? 0xFF : 0x00;
}

// Each row's coding by the rules, checked once by decoding it back.
std::vector<Bytes> deltaRowByRules(const Input& in)
{
    const std::uint8_t mask = maskOf(in);
    // The printer's seed starts at zeros; the rules coder's holds source
    // rows, so it starts at the mask.
    Bytes printed(in.width, 0);
    Bytes seed(in.width, mask);
    std::vector<Bytes> out;
    for (const Row& row : in.rows) {
        out.push_back(rastertest::rulesMethod3(row.bytes, seed, mask));
        check(rastertest::decodeMethod3(out.back(), printed) && rastertest::flipped(printed, mask) == row.bytes);
    }
    return out;
}

std::vector<Bytes> adaptiveByRules(const Input& in)
{
    const std::size_t r = in.width;
    const std::size_t pad = (in.alignment - r % in.alignment) % in.alignment;
    const std::uint8_t mask = maskOf(in);
    Bytes printed(r, 0);
    Bytes seed(r, mask);
    bool first = true;
    std::vector<Bytes> out;
    for (const Row& row : in.rows) {
        if (row.newTransfer) {
            printed.assign(r, 0);
            seed.assign(r, mask);
            first = true;
        }
        Bytes block = rastertest::adaptiveBlockByRules(row.bytes, seed, first, mask, pad);
        first = false;
        if (row.repeat > 1)
            block.insert(block.end(), {5, 0, static_cast<std::uint8_t>(row.repeat - 1)});
        std::vector<Bytes> decoded;
        check(rastertest::decodeMethod5(block, printed, decoded) && decoded.size() == row.repeat);
        for (const Bytes& d : decoded)
            check(rastertest::flipped(d, mask) == row.bytes);
        out.push_back(std::move(block));
    }
    return out;
}

// Through readRow, into buffers of exactly maxRowBytes(), and through
// encodeRow from buffers of exactly the row's bytes.
void checkDeltaRow(const Input& in, const std::vector<Bytes>& expected)
{
    const std::size_t r = in.width;
    RowSourceStage source(GRect(0, 0, static_cast<std::int16_t>(r), 1), 8, static_cast<std::uint32_t>(r));
    for (const Row& row : in.rows)
        source.add(row.bytes);
    GDeltaRowStage chained(in.alignment, in.invert);
    GDeltaRowStage direct(in.alignment, in.invert);
    chained.setSource(&source);
    direct.setSource(&source);
    check(chained.begin() == 1 && direct.begin() == 1);
    for (std::size_t i = 0; i < in.rows.size(); ++i) {
        const Bytes& row = in.rows[i].bytes;
        check(rastertest::readOne(chained).bytes == expected[i]);
        auto exact = std::make_unique<std::uint8_t[]>(r);
        std::memcpy(exact.get(), row.data(), r);
        auto out = std::make_unique<std::uint8_t[]>(direct.maxRowBytes());
        const std::uint32_t length = direct.encodeRow(exact.get(), out.get());
        check(length <= direct.maxRowBytes() && Bytes(out.get(), out.get() + length) == expected[i]);
        check(std::memcmp(direct.seedRow(), row.data(), r) == 0);
    }
}

void checkAdaptive(const Input& in, const std::vector<Bytes>& expected)
{
    const std::size_t r = in.width;
    RowSourceStage source(GRect(0, 0, static_cast<std::int16_t>(r), 1), 8, static_cast<std::uint32_t>(r));
    for (const Row& row : in.rows)
        source.add(row.bytes, row.repeat);
    GAdaptiveStage coder(in.alignment, in.invert);
    coder.setSource(&source);
    check(coder.begin() == 1);
    for (std::size_t i = 0; i < in.rows.size(); ++i) {
        if (in.rows[i].newTransfer)
            coder.resetSeedRow();
        const rastertest::Delivered d = rastertest::readOne(coder);
        check(d.status == 0 && d.bytes == expected[i] && d.repeat == 1 && d.covered == in.rows[i].repeat);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const Input in = parse(data, size);
    const std::vector<Bytes> deltaRow = deltaRowByRules(in);
    const std::vector<Bytes> adaptive = adaptiveByRules(in);
    auto checkAll = [&] {
        checkDeltaRow(in, deltaRow);
        checkAdaptive(in, adaptive);
    };
    rastertest::underEachForm(checkAll, true);
    return 0;
}
