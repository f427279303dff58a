/*
 * Loads the head of a directory file, walks the entry offsets in it and decodes each entry into an
 * Entry for a callback. readHead comes first; forEachEntry then needs its result together with the
 * same source, because the head holds only offsets and the entries are still read from the source.
 * Failures show as an empty head or a smaller visit count. encodingOfCode stands apart and maps a
 * symbol-set code to an encoding id.
 */
#include "GMassStorageDirectory.h"

#include "RWByteOrder.h"

#include <algorithm>
#include <cstring>

namespace gmassstorage {

namespace {

using rwbytes::loadLe16;
using rwbytes::loadLe32;

// A zero-terminated string of at most `length` bytes at `offset`.
bool readString(ByteSource& source, std::uint64_t offset, std::uint16_t length, std::string& out)
{
    out.clear();
    // An empty string succeeds without a read, so its offset may be anything and does not end the
    // walk.
    if (length == 0)
        return true;
    std::vector<std::uint8_t> bytes(length);
    if (!source.readAt(offset, bytes.data(), length))
        return false;
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
    out.assign(bytes.begin(), end);
    return true;
}

} // namespace

bool MemorySource::readAt(std::uint64_t offset, std::uint8_t* out, std::size_t n)
{
    // Comparing n with what is left avoids offset + n, which could wrap. With 10 bytes, offset 8
    // and n 3, 3 > 2 fails the read.
    if (offset > size_ || n > size_ - offset)
        return false;
    if (n)
        std::memcpy(out, data_ + offset, n);
    return true;
}

std::vector<std::uint8_t> readHead(ByteSource& source)
{
    const std::uint64_t fileSize = source.size();
    if (fileSize < minimumFileSize)
        return {};
    std::uint8_t fixed[minimumFileSize];
    if (!source.readAt(0, fixed, sizeof fixed))
        return {};
    const std::uint64_t headSize = loadLe32(fixed + 4);
    const std::uint64_t count = loadLe32(fixed + 28);
    // Worked out in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in 32. Counts 0
    // and 1 need 36 bytes, 3 needs 44.
    const std::uint64_t needed = std::max<std::uint64_t>(minimumFileSize, 32 + 4 * count);
    if (headSize > fileSize || headSize < needed)
        return {};
    std::vector<std::uint8_t> head(static_cast<std::size_t>(headSize));
    if (!source.readAt(0, head.data(), head.size()))
        return {};
    return head;
}

std::uint32_t headVersion(const std::vector<std::uint8_t>& head) noexcept
{
    return head.size() >= minimumFileSize ? loadLe32(head.data() + 8) : 0;
}

std::uint32_t forEachEntry(ByteSource& source, const std::vector<std::uint8_t>& head, bool skipHidden,
                           const std::function<void(const Entry&)>& visit)
{
    if (head.size() < minimumFileSize)
        return 0;
    const std::uint32_t count = loadLe32(head.data() + 28);
    // readHead made sure the offset table lies inside the head.
    if (!rwbytes::fits(32, 4ull * count, head.size()))
        return 0;
    std::uint32_t visited = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = loadLe32(head.data() + 32 + 4 * i);
        Entry e;
        if (!source.readAt(at, e.record, entryFixedSize))
            break;
        // Tested before codes and strings are read, so damage there in a skipped entry cannot end
        // the walk. Skipped entries are not counted.
        if (skipHidden && (e.record[21] & 0x80))
            continue;
        const std::uint16_t stated = loadLe16(e.record + 24);
        const std::uint16_t codes = std::min<std::uint16_t>(stated, maxCodes);
        // The fixed 28 bytes already hold the first code at 26, so 3 codes need 4 more bytes. With
        // 16 codes the record is filled exactly: 28 + 30 = 58.
        if (codes > 1 && !source.readAt(at + entryFixedSize, e.record + entryFixedSize, 2u * (codes - 1u)))
            break;
        for (std::uint16_t c = 0; c < codes; ++c)
            e.codes.push_back(loadLe16(e.record + 26 + 2 * c));
        e.weight = loadLe16(e.record + 16);
        e.italic = loadLe16(e.record + 18);
        e.pitchAndFamily = e.record[20];
        e.hidden = (e.record[21] & 0x80) != 0;
        e.kind = e.record[21] & 0x7F;
        e.height = static_cast<std::int16_t>(loadLe16(e.record + 22));
        // Both offsets count from the entry. A failed string ends the walk before visit, so no
        // half-read entry reaches the callback.
        if (!readString(source, at + loadLe32(e.record + 6), loadLe16(e.record + 4), e.faceName) ||
            !readString(source, at + loadLe32(e.record + 12), loadLe16(e.record + 10), e.selectionString))
            break;
        visit(e);
        ++visited;
    }
    return visited;
}

// Several codes share an id, 55, 153 and 211 all giving 7, so the mapping cannot be reversed.
std::int32_t encodingOfCode(std::uint16_t code) noexcept
{
    switch (code) {
    case 5:
        return 3;
    case 6:
        return 53;
    case 7:
        return 55;
    case 8:
        return 54;
    case 51:
    case 52:
    case 53:
    case 54:
    case 58:
    case 214:
        return 9;
    case 55:
    case 153:
    case 211:
        return 7;
    case 56:
    case 215:
        return 12;
    case 57:
    case 213:
        return 8;
    case 101:
    case 102:
    case 106:
    case 107:
    case 210:
        return 4;
    case 103:
    case 208:
        return 5;
    case 105:
    case 152:
    case 212:
        return 6;
    case 108:
    case 151:
    case 209:
        return 14;
    case 201:
        return 15;
    case 202:
        return 17;
    case 203:
        return 18;
    case 204:
        return 19;
    case 205:
        return 21;
    case 206:
        return 23;
    case 207:
        return 16;
    case 216:
        return 22;
    case 217:
        return 20;
    default:
        return 0;
    }
}

} // namespace gmassstorage
