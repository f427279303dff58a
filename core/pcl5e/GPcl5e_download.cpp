// Soft-font downloads of the PCL 5e back-end: bitmap font headers and
// characters, the bank fonts of the label path, and TrueType headers
// (with the font's tables in their GT segment) and characters. Every
// multi-byte number in a header or descriptor is big-endian.

#include "GPcl5e.h"

#include "GCacheUse.h"
#include "GDataBuffer.h"
#include "GDownloadedFont.h"
#include "GFontImp.h"
#include "GGlyphMetrics.h"
#include "GPcl5eDownloadedFont.h"
#include "GPcl5eDownloadedFontList.h"
#include "GScaledFont.h"
#include "GTTCharacterMap.h"
#include "GTTFont.h"
#include "GTextString.h"
#include "GTrueTypeReader.h"
#include "GlyfComponents.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"
#include "SfntTables.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>

namespace {

using Bytes = std::vector<std::uint8_t>;
using T = GTrueTypeReader::Table;

void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    rwbytes::putBe16(b, at, v);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    rwbytes::putBe32(b, at, v);
}

// A width other than 4 falls to the 16-bit form, so the value must already fit there;
// buildTrueTypeHeader refuses an sfnt over 0xFFFF bytes in the narrow format before its size gets
// here.
void appendSize(Bytes& b, std::uint32_t v, std::uint32_t width)
{
    if (width == 4)
        rwbytes::appendBe32(b, v);
    else
        rwbytes::appendBe16(b, v);
}

// The result is a signed byte stored unsigned: 100 gives 0xFB, which is -5, and 700 gives 3. The
// match is exact, so 400, 500 and an in-between weight such as 650 give 0.
std::uint8_t strokeWeight(std::uint16_t weight)
{
    switch (weight) {
    case 100:
        return 0xFB;
    case 200:
        return 0xFC;
    case 300:
        return 0xFD;
    case 600:
        return 1;
    case 700:
        return 3;
    case 800:
        return 4;
    case 900:
        return 5;
    default:
        return 0;
    }
}

// The name field is the 16 bytes at 48 to 63. A longer name is cut, and a shorter one keeps the
// zeros both header builders start with, so the buffer must be zeroed and at least 64 bytes long.
void putName(Bytes& b, const RWCString& face)
{
    const std::size_t n = std::min<std::size_t>(face.length(), 16);
    for (std::size_t i = 0; i < n; ++i)
        b[48 + i] = static_cast<std::uint8_t>(face.data()[i]);
}

// Negated sum of bytes 64 .. end-1 (end: the reserved byte).
std::uint8_t headerChecksum(const Bytes& b, std::size_t end)
{
    // The sum may wrap freely, since its low byte is what counts: a sum of 0x1234 gives 0xCC, and
    // 0x34 + 0xCC is 0 modulo 256.
    std::uint32_t sum = 0;
    for (std::size_t i = 64; i < end && i < b.size(); ++i)
        sum += b[i];
    return static_cast<std::uint8_t>(-sum);
}

// Glyph rows padded to 32 bits become rows of whole bytes.
Bytes byteRows(const GGlyphMetrics& m, const GDataBuffer& bitmap)
{
    // Negative sizes count as zero, which ends in the empty result below and so in no character at
    // all.
    const std::uint32_t width = m.width > 0 ? static_cast<std::uint32_t>(m.width) : 0;
    const std::uint32_t height = m.height > 0 ? static_cast<std::uint32_t>(m.height) : 0;
    const std::uint32_t stride = GGlyphMetrics::rowBytes(width);
    const std::uint32_t row = (width + 7) / 8;
    // The check covers whole padded rows, in 64 bits so that the product cannot wrap. A glyph 10
    // dots wide has 2 useful bytes in a 4-byte row; the copy below takes the 2 and skips the
    // padding.
    if (row == 0 || height == 0 || !bitmap.data() || std::uint64_t{stride} * height > bitmap.length())
        return {};
    Bytes out;
    out.reserve(std::size_t{row} * height);
    for (std::uint32_t y = 0; y < height; ++y)
        out.insert(out.end(), bitmap.data() + std::size_t{y} * stride,
                   bitmap.data() + std::size_t{y} * stride + row);
    return out;
}

// Six fixed bytes and five 16-bit fields make the 16 bytes sendBitmapCharacter writes, so a field
// added here must change the counts there too. Negative left and top offsets go out in two's
// complement.
Bytes bitmapDescriptor(const GGlyphMetrics& m)
{
    Bytes d{4, 0, 14, 1, 0, 0};
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(m.left));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(m.top));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(m.width));
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(m.height));
    // PCL states the advance in quarter dots, and here it comes from the bitmap's width: 10 dots
    // give 40.
    rwbytes::appendBe16(d, static_cast<std::uint16_t>(m.width * 4));
    return d;
}

// Looks up code 32 in the chosen subtable; without a usable subtable the answer is glyph 0, whose
// advance spaceAdvance then reports.
std::uint16_t spaceGlyph(std::span<const std::uint8_t> cmap)
{
    GTTCmapChoice choice;
    return selectDownloadCmapSubtable(cmap, choice) ? cmapSubtableGlyph(cmap, choice, 32) : 0;
}

} // namespace

// ---- Bitmap fonts ---------------------------------------------------------------

bool GPcl5e::bankedCodes(const GPcl5eDownloadedFont& record) const noexcept
{
    // With no 16-bit font format, a code is split between fonts: the high byte picks the bank and
    // the low byte the character in it. Resident fonts are left out of this.
    return !fontFormatCapability_ && record.kind() != GDownloadedFont::residentFont;
}

// Integer arithmetic drops the fraction: a height of 49 at 300 dots per inch gives 50 * 72 / 300 =
// 12. A resolution of zero or less gives 0 instead of a division by zero.
std::int32_t GPcl5e::pointSize(const GScaledFont& font)
{
    const std::int32_t yres = font.yResolution();
    return yres > 0 ? (font.height() + 1) * 72 / yres : 0;
}

// Two layouts share the first 64 bytes. Format 20 ends after 68 bytes with the resolution inside
// the descriptor. The other has a 72-byte descriptor, a 10-byte resolution segment, a 6-byte null
// segment, the reserved byte and the checksum, 90 in all; its size field counts the descriptor
// alone.
std::vector<std::uint8_t> GPcl5e::buildBitmapFontHeader(const GScaledFont& font, std::int32_t pclFontId,
                                                        std::int32_t format)
{
    const bool f20 = format == bitmapFormat20;
    Bytes b(f20 ? 68 : 90, 0);
    GFontInfo info;
    font.info(info);
    put16(b, 0, f20 ? 68 : 72);
    b[2] = f20 ? 20 : 16;
    b[3] = f20 ? 2 : 3;
    put16(b, 6, static_cast<std::uint16_t>(info.ascent));
    put16(b, 8, static_cast<std::uint16_t>(info.maxCharWidth));
    put16(b, 10, static_cast<std::uint16_t>(info.height + info.internalLeading));
    b[13] = 1;
    put16(b, 14, 21);
    put16(b, 16, 108);
    // Worked out from whole points, so the fraction pointSize dropped stays lost: 12 points give
    // 200, 10 points give 166.
    put16(b, 18, static_cast<std::uint32_t>(pointSize(font) * 1200 / 72));
    b[24] = strokeWeight(info.weight);
    // The field is one byte, so an id above 255 keeps its low byte here; the font id command
    // carries the full number.
    b[25] = static_cast<std::uint8_t>(pclFontId);
    b[26] = 0xF0;
    b[28] = 2;
    b[30] = 0xF9;
    // The last character code: 255 for a font with one-byte codes, 0xFFFF for one with two-byte
    // codes.
    put16(b, 38, f20 ? 255 : 0xFFFF);
    putName(b, font.faceName());
    // This format has neither segments nor a checksum, so the buffer is complete once the
    // resolution is in.
    if (f20) {
        put16(b, 64, static_cast<std::uint16_t>(font.xResolution()));
        put16(b, 66, static_cast<std::uint16_t>(font.yResolution()));
        return b;
    }
    b[70] = 0xFE;
    // The resolution segment, the null segment, the reserved byte and the checksum.
    b[72] = 'B';
    b[73] = 'R';
    // A segment's size counts its data without the tag and the size field: two 16-bit resolutions
    // make 4.
    put32(b, 74, 4);
    put16(b, 78, static_cast<std::uint16_t>(font.xResolution()));
    put16(b, 80, static_cast<std::uint16_t>(font.yResolution()));
    put16(b, 82, 0xFFFF);
    put32(b, 84, 0);
    // Must come last, as it sums bytes 64 to 87. The reserved byte 88 stays zero and outside the
    // sum.
    b[89] = headerChecksum(b, 88);
    return b;
}

// The header holds 0xFE as its id byte whichever bank font is sent; the real id travels in the
// font id command. Field 14 can be overwritten afterwards because format 20 has no checksum to
// keep in step.
std::vector<std::uint8_t> GPcl5e::buildBankFontHeader(const GScaledFont& font)
{
    Bytes b = buildBitmapFontHeader(font, 0xFE, bitmapFormat20);
    put16(b, 14, 309);
    return b;
}

void GPcl5e::downloadBitmapFont(const GScaledFont& font, GPcl5eDownloadedFont& record)
{
    // Both ends are included, so codes 32 to 126 make 95; a last code below the first gives 0, not
    // a negative count.
    const std::int32_t range = std::max(0, font.lastChar() - font.firstChar() + 1);
    // An 8-bit download holds codes past its own font in bank fonts: the
    // job's text, not the face's code range, says how many it takes.
    const std::int32_t n = bankedCodes(record) ? bitmapCapacityLimit : std::min(range, bitmapCapacityLimit);
    record.setCapacity(static_cast<std::uint16_t>(n));
    // Counts blocks of 256 codes, rounded up: 255 or 256 codes need 1, 600 need 3. Above 255 codes
    // one more kilobyte is added, so 600 codes cost 4 KB on top of the configured overhead.
    const std::int32_t banks = n <= 255 ? 1 : (n + 255) / 256;
    const std::int32_t twoByte = n <= 255 ? 0 : 1;
    const std::uint64_t e = (std::uint64_t{memoryBudget().downloadOverheadKB()} + banks + twoByte) * 1024;
    // Room is made before the font id goes out, so whatever makeRoom may send cannot come between
    // the id and the header it belongs to.
    makeRoom(e + 658, &record);
    const Bytes header =
        buildBitmapFontHeader(font, record.pclFontId(), fontFormatCapability_ ? format16 : bitmapFormat20);
    enterPclMode(0, 0);
    send(Tpl::fontId, {record.pclFontId()});
    send(Tpl::fontHeader, {rwbytes::clampTo<std::int32_t>(header.size())});
    writeBytes(header.data(), rwbytes::clampTo<std::int32_t>(header.size()));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(header.size()));
    // The estimated overhead is charged besides the header's own bytes. The record's memory is
    // then above zero, which is how downloadBitmapGlyphs knows that the header has been sent.
    record.addMemory(rwbytes::clampTo<std::uint32_t>(e + 650));
    record.setSequence(nextUseSequence());
}

namespace {

// The glyph as bytes of whole rows with its descriptor; nothing without bitmap.
struct BitmapCharacter {
    Bytes descriptor;
    Bytes rows;
};

std::optional<BitmapCharacter> bitmapCharacter(const GScaledFont& font, std::uint16_t code)
{
    GGlyphMetrics m;
    GDataBuffer* raw = nullptr;
    font.glyph(code, 1, m, raw);
    // The font hands over the buffer through a raw pointer; the holder takes ownership at once so
    // that each return below frees it.
    std::unique_ptr<GDataBuffer> holder(raw);
    if (!raw)
        return std::nullopt;
    Bytes rows = byteRows(m, *raw);
    if (rows.empty())
        return std::nullopt;
    return BitmapCharacter{bitmapDescriptor(m), std::move(rows)};
}

} // namespace

// The caller must have selected the font id. The return value is the descriptor plus the rows and
// leaves out the continuation bytes and the commands.
std::uint32_t GPcl5e::sendBitmapCharacter(std::uint16_t code, const std::vector<std::uint8_t>& descriptor,
                                          const std::vector<std::uint8_t>& rows)
{
    send(Tpl::characterCode, {code});
    const std::int32_t size = rwbytes::clampTo<std::int32_t>(rows.size());
    if (16 + size < characterBlockLimit) {
        send(Tpl::characterBlock, {16 + size});
        writeBytes(descriptor.data(), 16);
        writeBytes(rows.data(), size);
    } else {
        // The announced count has to equal what follows, so pieceBytes must be 16 more than
        // firstPieceBytes. The rows must also hold at least firstPieceBytes, which the size test
        // above has to ensure.
        send(Tpl::characterBlock, {pieceBytes});
        writeBytes(descriptor.data(), 16);
        writeBytes(rows.data(), firstPieceBytes);
        // The first byte repeats the descriptor's format 4; the second is 1 where the descriptor
        // has 0, which marks the block as a continuation of the same character.
        static constexpr std::uint8_t continuation[2] = {4, 1};
        for (std::int32_t at = firstPieceBytes; at < size; at += pieceBytes) {
            const std::int32_t piece = std::min(pieceBytes, size - at);
            // The count includes the two continuation bytes, and the last piece shrinks to what is
            // left of the rows.
            send(Tpl::characterBlock, {piece + 2});
            writeBytes(continuation, 2);
            writeBytes(rows.data() + at, piece);
        }
    }
    return static_cast<std::uint32_t>(16 + size);
}

// The two texts run in parallel and must have the same length: `text` holds the code that finds
// the glyph in the font, `sent` the code the printer will see at the same position. Capacity and
// memory are settled first, then the font header, then the characters the record does not hold.
void GPcl5e::downloadBitmapGlyphs(const GScaledFont& font, GPcl5eDownloadedFont& record,
                                  const GTextString& text, const GTextString& sent)
{
    // Counts positions, not distinct codes: a new letter used three times adds 3. The number is
    // therefore an upper bound for both the capacity test and the memory estimate.
    std::uint32_t m = 0;
    for (std::uint32_t i = 0; i < sent.length(); ++i)
        if (!record.hasCode(sent.codeAt(i)))
            ++m;
    if (m == 0)
        return;
    // When the new characters might not fit, the download starts over. The whole run then counts
    // as new, and the remembered font selection is dropped because it may name the font just
    // unloaded.
    if (record.glyphCount() + m > record.capacity()) {
        record.unload();
        text_.selectedFontId = -1;
        m = sent.length();
    }
    // Estimates a square glyph of one bit per dot: a height of 50 gives 6 * 50 = 300 bytes for
    // each character. A negative height counts as zero.
    const std::uint64_t h = font.height() > 0 ? static_cast<std::uint64_t>(font.height()) : 0;
    makeRoom(std::uint64_t{m} * (h / 8) * h, &record);
    if (record.memory() == 0)
        downloadBitmapFont(font, record);
    const bool banked = bankedCodes(record);
    std::uint64_t accounted = 0;
    // Zero stands for no id sent yet, so the first new character selects its font even right after
    // the header download.
    std::int32_t idSent = 0;
    for (std::uint32_t i = 0; i < sent.length(); ++i) {
        const std::uint16_t c = sent.codeAt(i);
        if (record.hasCode(c))
            continue;
        const std::int32_t id = banked ? record.fontIdFor(c) : record.pclFontId();
        // Codes below 256 live in the record's own font, whose header is already there. A higher
        // code needs its bank's header once, before its first character.
        if (banked && c >= 256 && !record.isBankSent(c)) {
            sendBitmapBankHeader(font, record, c);
            // Clearing the id makes the test below select the bank font again before the character
            // follows.
            idSent = 0;
        }
        if (id != idSent) {
            enterPclMode(0, 0);
            send(Tpl::fontId, {id});
            idSent = id;
        }
        record.addGlyphs(1);
        const auto glyph = bitmapCharacter(font, text.codeAt(i));
        if (!glyph)
            continue;
        // In a banked font code 0x1234 goes out as character 0x34 of the font for bank 0x12.
        accounted += sendBitmapCharacter(banked ? static_cast<std::uint16_t>(c & 0xFF) : c, glyph->descriptor,
                                         glyph->rows);
        // The full code is marked, not the low byte, so 0x0134 and 0x0234 stay distinct; a repeat
        // later in the run is skipped at the top of the loop.
        record.markCode(c);
    }
    record.addMemory(rwbytes::clampTo<std::uint32_t>(accounted));
}

// Reached for banked records, which are the ones without the 16-bit format, hence the fixed format
// 20. Marking the bank at the end keeps its other codes from sending the header again.
void GPcl5e::sendBitmapBankHeader(const GScaledFont& font, GPcl5eDownloadedFont& record, std::uint16_t code)
{
    const std::int32_t id = record.bankFontId(code);
    const Bytes header = buildBitmapFontHeader(font, id, bitmapFormat20);
    makeRoom(header.size(), &record);
    enterPclMode(0, 0);
    send(Tpl::fontId, {id});
    send(Tpl::fontHeader, {rwbytes::clampTo<std::int32_t>(header.size())});
    writeBytes(header.data(), rwbytes::clampTo<std::int32_t>(header.size()));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(header.size()));
    record.markBankSent(code);
}

// Does not enter PCL mode itself, which is left to the caller. The font is scaled here by the
// current factors, so the scale must be set before the call.
void GPcl5e::downloadBankFont(const GFont& font, GPcl5eDownloadedFont& record, std::int32_t bankFontId)
{
    const GScaleFactors scale = currentScale();
    const GScaledFont scaled(font, scale.x(), scale.y());
    const std::uint64_t overhead = std::uint64_t{memoryBudget().downloadOverheadKB()} * 1024;
    makeRoom(overhead + 1682, &record);
    const Bytes header = buildBankFontHeader(scaled);
    send(Tpl::fontId, {bankFontId});
    send(Tpl::fontHeader, {rwbytes::clampTo<std::int32_t>(header.size())});
    writeBytes(header.data(), rwbytes::clampTo<std::int32_t>(header.size()));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(header.size()));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(overhead + 1674));
    record.setSequence(nextUseSequence());
}

// Three uses of two codes: `unconverted` finds the bitmap, the low byte of `code` names the
// character at the printer, and the full `code` is what the record remembers. Without a bitmap the
// code stays unmarked and no memory is charged.
void GPcl5e::downloadBankGlyph(const GScaledFont& font, GPcl5eDownloadedFont& record,
                               std::uint16_t unconverted, std::uint16_t code, std::int32_t bankFontId)
{
    send(Tpl::fontId, {bankFontId});
    record.addGlyphs(1);
    const auto glyph = bitmapCharacter(font, unconverted);
    std::uint32_t bytes = 0;
    if (glyph) {
        bytes = sendBitmapCharacter(static_cast<std::uint16_t>(code & 0xFF), glyph->descriptor, glyph->rows);
        record.markCode(code);
    }
    record.addMemory(bytes);
}

// ---- TrueType fonts -------------------------------------------------------------

std::int32_t GPcl5e::spaceAdvance(const GTTFont& font)
{
    const Bytes cmap = sfntsubset::wholeTable(font, T::cmap);
    const auto hhea = sfnttables::parse<sfnttables::Hhea>(sfntsubset::wholeTable(font, T::hhea));
    const Bytes hmtx = sfntsubset::wholeTable(font, T::hmtx);
    const std::uint16_t glyph = spaceGlyph(cmap);
    const std::uint16_t longMetrics = hhea.fields.numberOfHMetrics.get();
    // Leaving on zero also protects the subtraction below, which needs at least one entry.
    if (!hhea.ok() || longMetrics == 0)
        return 0;
    // Glyphs past the long entries share the last advance: with 3 entries, glyph 10 reads entry 2,
    // at byte 8.
    const std::size_t index = glyph < longMetrics ? glyph : longMetrics - 1u;
    // An `hmtx` too short for the entry gives no advance.
    return sfnttables::parsePrefix<sfnttables::LongHorMetric>(hmtx, 4 * index).fields.advanceWidth.get();
}

namespace {

// The GT segment's tables in the order the printers expect (not sorted:
// vmtx comes before vhea). gdir is always listed, empty.
struct HeaderTable {
    // Four characters and the terminating zero; a short tag is padded with a space, as in "cvt ".
    char tag[5];
    std::uint32_t index;
    bool required;
};
constexpr HeaderTable headerTables[] = {{"cvt ", T::cvt, false},  {"fpgm", T::fpgm, false},
                                        {"gdir", T::gdir, false}, {"head", T::head, true},
                                        {"hhea", T::hhea, true},  {"hmtx", T::hmtx, true},
                                        {"maxp", T::maxp, true},  {"prep", T::prep, false},
                                        {"vmtx", T::vmtx, false}, {"vhea", T::vhea, false}};
// The position of `head` in the list above; buildTrueTypeHeader reads the table through it, so it
// must move when an entry is added before `head` or the order changes.
constexpr std::size_t headIndex = 3;

// The bytes of each header table (empty when absent); nothing when a
// required one is missing or unreadable.
std::optional<std::vector<Bytes>> readHeaderTables(const GTTFont& font)
{
    // Runs parallel to headerTables, and listedTables pairs the two by index, so absent tables
    // keep an empty slot rather than being left out.
    std::vector<Bytes> data(std::size(headerTables));
    for (std::size_t i = 0; i < data.size(); ++i) {
        const HeaderTable& t = headerTables[i];
        if (t.index == T::gdir)
            continue;
        if (font.tableSize(t.index) != 0)
            data[i] = sfntsubset::wholeTable(font, t.index);
        // One test catches both a missing table and one that could not be read, since both leave
        // the slot empty. Optional tables pass through empty.
        if (t.required && data[i].empty())
            return std::nullopt;
    }
    return data;
}

// Drops the empty slots while keeping the order, except for gdir, which is listed by its tag
// without data.
std::vector<sfntsubset::Table> listedTables(const std::vector<Bytes>& data)
{
    std::vector<sfntsubset::Table> tables;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const std::uint32_t tag = sfntsubset::tagOf(headerTables[i].tag);
        if (headerTables[i].index == T::gdir)
            tables.push_back({tag, {}, sfntsubset::Listing::tagOnly});
        else if (!data[i].empty())
            tables.push_back({tag, data[i], sfntsubset::Listing::withData});
    }
    return tables;
}

// The segments between the descriptor and GT. Every segment's size field
// has the width the interpreter reads for the format: a wider one in
// format 15 makes it refuse the font.
void appendLeadingSegments(Bytes& b, bool wide, std::span<const std::uint8_t> panose)
{
    const std::uint32_t s = wide ? 4 : 2;
    // The segments written here must match the terms of `total` in buildTrueTypeHeader: this one
    // takes 10 bytes plus the size field, as does CC in the wide format, where GC adds 18.
    b.insert(b.end(), {'C', 'E'});
    appendSize(b, 8, s);
    b.insert(b.end(), {0, 0, 0, 2, 0xFF, 0xFF, 0, 0});
    // These sizes are written out as four bytes because the segments exist in the wide format
    // alone.
    if (wide) {
        b.insert(b.end(), {'C', 'C', 0, 0, 0, 8, 0, 0, 0xFF, 0xFE, 0, 0, 0xFF, 0xFE});
        b.insert(b.end(), {'G', 'C', 0, 0, 0, 12, 0, 0, 0xFF, 0xFF, 0, 1, 0, 0, 0xFF, 0xFE, 0xFF, 0xFF});
    }
    if (!panose.empty()) {
        b.insert(b.end(), {'P', 'A'});
        // The size is fixed at 10, so the span must hold exactly the ten PANOSE bytes or be empty.
        appendSize(b, 10, s);
        b.insert(b.end(), panose.begin(), panose.end());
    }
}

// The header's first 72 bytes, from `head` and the font's PCLT or space
// advance; `wide` for format 16.
Bytes trueTypeDescriptor(const GTTFont& font, const sfnttables::Head& head, std::int32_t pclFontId, bool wide)
{
    Bytes b(72, 0);
    put16(b, 0, 72);
    b[2] = wide ? 16 : 15;
    b[3] = wide ? 3 : 2;
    b[4] = 3;
    put16(b, 8, static_cast<std::uint16_t>(head.xMax.get() - head.xMin.get()));
    put16(b, 10, static_cast<std::uint16_t>(head.yMax.get() - head.yMin.get()));
    b[13] = 1;
    put16(b, 14, 513);
    // A PCLT that reaches its capHeight is used, whatever follows it.
    const auto pclt = sfnttables::parsePrefix<sfnttables::Pclt>(
        font.tableSize(T::pclt) ? sfntsubset::wholeTable(font, T::pclt) : Bytes{});
    // capHeight lies behind pitch and xHeight in the table, so holding it means that all three can
    // be read. Otherwise the pitch comes from the space's advance and the two heights stay zero.
    if (pclt.ok() && pclt.holds(pclt.fields.capHeight)) {
        put16(b, 16, pclt.fields.pitch.get());
        put16(b, 20, pclt.fields.xHeight.get());
        put16(b, 42, pclt.fields.capHeight.get());
    } else {
        put16(b, 16, static_cast<std::uint16_t>(GPcl5e::spaceAdvance(font)));
    }
    b[23] = 0xE0;
    b[24] = strokeWeight(font.weight());
    b[25] = static_cast<std::uint8_t>(pclFontId);
    b[26] = 0xF0;
    b[28] = 2;
    put16(b, 38, wide ? 0xFFFF : 255);
    putName(b, font.faceName());
    put16(b, 64, head.unitsPerEm.get());
    b[70] = 1;
    return b;
}

} // namespace

// `result` tells why the bytes are empty: headerNotSent for missing or unreadable tables,
// headerTooLarge for the size limits. Here headerSent means that the header is built;
// sendTrueTypeHeader does the sending.
std::vector<std::uint8_t> GPcl5e::buildTrueTypeHeader(const GTTFont& font, std::int32_t pclFontId,
                                                      std::int32_t& result) const
{
    result = headerNotSent;
    const auto data = readHeaderTables(font);
    if (!data)
        return {};
    const auto head = sfnttables::parse<sfnttables::Head>((*data)[headIndex]);
    if (!head.ok())
        return {};
    const std::vector<sfntsubset::Table> tables = listedTables(*data);

    const bool wide = fontFormatCapability_ != 0;
    const std::uint32_t s = wide ? 4 : 2;
    // Kept in a local for the whole method because the PANOSE span points into its fields.
    const auto os2 = sfnttables::parsePrefix<sfnttables::Os2>(
        font.tableSize(T::os2) ? sfntsubset::wholeTable(font, T::os2) : Bytes{});
    // A table too short for PANOSE gives no PA segment.
    const auto panose = os2.ok() && os2.holds(os2.fields.panose)
                            ? std::span<const std::uint8_t>(os2.fields.panose)
                            : std::span<const std::uint8_t>();
    // The size is computed before the sfnt is assembled, so a font that is too large is refused
    // without building it.
    const std::uint64_t sfntSize = sfntsubset::fileSize(tables);
    // In order: descriptor, CE, CC with GC, PA, GT, the null segment, then reserved byte and
    // checksum. With PANOSE the parts around the sfnt come to 108 bytes in the narrow format and
    // 148 in the wide one.
    const std::uint64_t total = 72 + (10 + s) + (wide ? (10 + s) + 18 : 0) + (panose.empty() ? 0 : 12 + s) +
                                (2 + s + sfntSize) + (2 + s) + 2;
    // The narrow format has 16 bits for the GT size. The whole header must also fit a signed
    // 32-bit number, the type in which its length is sent.
    const std::uint64_t sizeLimit = wide ? UINT32_MAX : 0xFFFF;
    if (sfntSize > sizeLimit || total > INT32_MAX) {
        result = headerTooLarge;
        return {};
    }

    Bytes b = trueTypeDescriptor(font, head.fields, pclFontId, wide);
    appendLeadingSegments(b, wide, panose);
    const sfntsubset::Subset sfnt = sfntsubset::build(tables);
    b.insert(b.end(), {'G', 'T'});
    appendSize(b, rwbytes::clampTo<std::uint32_t>(sfnt.bytes.size()), s);
    b.insert(b.end(), sfnt.bytes.begin(), sfnt.bytes.end());
    b.insert(b.end(), {0xFF, 0xFF});
    appendSize(b, 0, s);
    b.push_back(0);
    // The reserved byte is already in place, so size - 1 is its index and the sum stops just
    // before it.
    b.push_back(headerChecksum(b, b.size() - 1));
    result = headerSent;
    return b;
}

std::int32_t GPcl5e::downloadTrueTypeFont(const GTTFont& font, GPcl5eDownloadedFont& record)
{
    return sendTrueTypeHeader(font, record, record.pclFontId());
}

// Serves the record's own font and its bank fonts, which differ in the id alone. On failure
// nothing is sent or charged, and the caller gets the reason.
std::int32_t GPcl5e::sendTrueTypeHeader(const GTTFont& font, GPcl5eDownloadedFont& record, std::int32_t id)
{
    std::int32_t result = headerNotSent;
    const Bytes header = buildTrueTypeHeader(font, id, result);
    if (result != headerSent)
        return result;
    makeRoom(2 * std::uint64_t{header.size()} + 6, &record);
    enterPclMode(0, 0);
    send(Tpl::fontId, {id});
    send(Tpl::fontHeader, {rwbytes::clampTo<std::int32_t>(header.size())});
    writeBytes(header.data(), rwbytes::clampTo<std::int32_t>(header.size()));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(header.size()));
    // The second charge is intended to go with the doubled size asked of makeRoom: a header of
    // 40,000 bytes counts as 80,000.
    record.addMemory(rwbytes::clampTo<std::uint32_t>(header.size()));
    record.setSequence(nextUseSequence());
    return headerSent;
}

// Runs right after the header download. The second part sends no font id and relies on the one
// already selected there or just above.
void GPcl5e::downloadStandardGlyphs(const GTTFont& font, GPcl5eDownloadedFont& record)
{
    std::uint64_t accounted = 0;
    if (fontFormatCapability_) {
        enterPclMode(0, 0);
        send(Tpl::fontId, {record.pclFontId()});
        // Glyph 0 goes out under code 0xFFFF. downloadTrueTypeGlyphs can then skip a code that
        // maps to glyph 0 in this format.
        record.markCode(0xFFFF);
        accounted += downloadTrueTypeGlyph(font, record, 0, 0xFFFF);
    }
    if (font.characterSet() == 17) {
        const std::int32_t e = record.encoding();
        std::uint16_t code = 0;
        std::int32_t in = 0;
        if (e == 17 || e == 2) {
            code = 165;
            in = 17;
        } else if (e == 16) {
            code = 65381;
            in = 16;
        }
        if (code != 0) {
            // Marked before the lookup, so the code is not tried again when the font lacks the
            // glyph.
            record.markCode(code);
            if (const std::uint16_t g = font.glyphIndex(code, in); g != 0) {
                record.addGlyphs(1);
                accounted += downloadTrueTypeGlyph(font, record, g, code);
            }
        }
    }
    record.addMemory(rwbytes::clampTo<std::uint32_t>(accounted));
}

void GPcl5e::downloadTrueTypeGlyphs(const GTTFont& font, GPcl5eDownloadedFont& record,
                                    const GTextString& text, const GTextString& sent)
{
    // Nearly every run finds all its codes there already; a run repeats
    // its codes, so each of the first 256 is looked up once.
    std::uint32_t m = 0;
    std::array<std::uint8_t, 256> held{}; // 1 held, 2 not
    for (std::uint32_t i = 0; i < sent.length(); ++i) {
        const std::uint16_t c = sent.codeAt(i);
        if (c >= held.size()) {
            m += record.hasCode(c) ? 0 : 1;
            continue;
        }
        // The answer is kept for the rest of the run, while `m` still grows with each repeat: a
        // new code used three times adds 3, which makes the count an upper bound.
        if (held[c] == 0)
            held[c] = record.hasCode(c) ? 1 : 2;
        m += held[c] == 2 ? 1 : 0;
    }
    // A capacity of zero is the mark left below when the header could not be sent; it keeps later
    // runs from trying the same font again.
    if (m == 0 || record.capacity() == 0)
        return;
    if (record.glyphCount() + m > record.capacity()) {
        record.unload();
        m = sent.length();
    }
    // Reserves a flat 250 bytes for each character; the real sizes are charged at the end.
    makeRoom(std::uint64_t{m} * 250, &record);
    if (record.memory() == 0) {
        if (downloadTrueTypeFont(font, record) != headerSent) {
            record.setCapacity(0);
            return;
        }
        downloadStandardGlyphs(font, record);
    }
    const bool banked = bankedCodes(record);
    std::uint64_t accounted = 0;
    std::int32_t idSent = 0;
    for (std::uint32_t i = 0; i < sent.length(); ++i) {
        const std::uint16_t c = sent.codeAt(i);
        if (record.hasCode(c))
            continue;
        // Counted and marked before anything can skip the character, so a code without a glyph or
        // with a failed bank header is not looked up again.
        record.addGlyphs(1);
        record.markCode(c);
        // The original text and its encoding find the glyph; the code from `sent` is used for the
        // printer and the record.
        const std::uint16_t g = font.glyphIndex(text.codeAt(i), text.encoding());
        if (g == 0 && fontFormatCapability_)
            continue;
        const std::int32_t id = banked ? record.fontIdFor(c) : record.pclFontId();
        if (banked && c >= 256 && !record.isBankSent(c)) {
            // The bank is marked after its header succeeds, so a failure skips this character and
            // lets the next code of that bank try once more.
            if (sendTrueTypeHeader(font, record, id) != headerSent)
                continue;
            record.markBankSent(c);
            idSent = 0;
        }
        if (id != idSent) {
            enterPclMode(0, 0);
            send(Tpl::fontId, {id});
            idSent = id;
        }
        const auto bank = static_cast<std::uint8_t>(banked ? c >> 8 : 0);
        accounted += downloadTrueTypeGlyph(font, record, g, banked ? static_cast<std::uint16_t>(c & 0xFF) : c, bank);
    }
    record.addMemory(rwbytes::clampTo<std::uint32_t>(accounted));
}

// Sends the glyph, then the components of a composite it has not sent yet, and returns the bytes
// of them all. The font id must be selected, and the caller charges the result to the record.
std::uint32_t GPcl5e::downloadTrueTypeGlyph(const GTTFont& font, GPcl5eDownloadedFont& record,
                                            std::uint16_t glyph, std::uint16_t code, std::uint8_t bank, int depth)
{
    // Each PCL font of the download holds its own components.
    const std::uint32_t componentKey = 0x10000u * (1u + bank);
    record.markCode(componentKey + glyph);
    GDataBuffer* raw = nullptr;
    const std::uint32_t length = font.glyphData(kCacheUsed, glyph, raw);
    std::unique_ptr<GDataBuffer> holder(raw);
    // The 10 covers the 8 bytes before the data and the 2 after it. A glyph that is absent or too
    // large for one block still goes out, with no outline data.
    const bool present = length > 0 && raw && raw->data() && raw->length() >= length &&
                         length + 10 < static_cast<std::uint32_t>(characterBlockLimit);
    const std::span<const std::uint8_t> data =
        present ? std::span<const std::uint8_t>(raw->data(), length) : std::span<const std::uint8_t>();
    Bytes block{15, 0, 2, 15};
    // The size counts itself, the glyph number and the data: 100 bytes of outline give 104, in a
    // block of 110.
    rwbytes::appendBe16(block, rwbytes::clampTo<std::uint16_t>(data.size() + 4));
    rwbytes::appendBe16(block, glyph);
    block.insert(block.end(), data.begin(), data.end());
    std::uint32_t sum = 0;
    // The sum starts at the size field and leaves out the four bytes before it; the zero reserved
    // byte added next would not change it.
    for (std::size_t i = 4; i < block.size(); ++i)
        sum += block[i];
    block.push_back(0);
    block.push_back(static_cast<std::uint8_t>(-sum));
    send(Tpl::characterCode, {code});
    send(Tpl::characterBlock, {rwbytes::clampTo<std::int32_t>(block.size())});
    writeBytes(block.data(), rwbytes::clampTo<std::int32_t>(block.size()));
    std::uint32_t bytes = rwbytes::clampTo<std::uint32_t>(block.size());

    // Empty data fails the parse, so components are read from a real glyph header only. They go
    // out under code 0xFFFF because the composite refers to them by glyph number, and the depth
    // limit bounds the nesting.
    if (sfnttables::parse<sfnttables::GlyphHeader>(data).ok() && glyfcomponents::isComposite(data) &&
        depth < GTrueTypeReader::maxCompositeDepth)
        for (const std::uint16_t component : glyfcomponents::readComponents(data).glyphs())
            if (!record.hasCode(componentKey + component))
                bytes += downloadTrueTypeGlyph(font, record, component, 0xFFFF, bank, depth + 1);
    return bytes + 10;
}
