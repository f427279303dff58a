// Type 42 fonts: the TrueType program in the sfnts strings, one 8-bit font
// per sub-font, glyph data put into the strings as text needs it (or the
// whole glyf table at once for a download-face command).

#include "GPostScript.h"

#include "GBitmapFont.h"
#include "GDataBuffer.h"
#include "GDownloadFace.h"
#include "GFont.h"
#include "GPostScriptFontList.h"
#include "GPostScriptFontRef.h"
#include "GTTCharacterMap.h"
#include "GTTFont.h"
#include "GTextString.h"
#include "GUnicodeConverter.h"
#include "GlyfComponents.h"
#include "PSFontCodec.h"
#include "PSFontResources.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"
#include "SfntTables.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace {

// Table indices of GTTFont::readTable.
enum : std::uint32_t {
    tCmap = 0,
    tHead = 1,
    tGlyf = 2,
    tLoca = 3,
    tMaxp = 4,
    tCvt = 9,
    tFpgm = 13,
    tHhea = 16,
    tHmtx = 17,
    tVhea = 18,
    tVmtx = 19,
    tPrep = 23,
};
constexpr std::size_t maxGlyfPieces = 256;

// snprintf cuts the text at 95 characters without a sign of it, so patterns must stay short. %03d
// is a least width: 7 becomes 007 while 1234 keeps its four digits. A pattern with one number
// ignores b.
std::string format(const char* pattern, int a, int b = 0)
{
    char text[96];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

} // namespace

// How many strings the header and the tables other than glyf take.
static std::uint32_t elementZeroStringsOf(GTTFont* tt);

// One font's tables as read by load, plus what is derived from them. load fills the font-wide
// members once; build then makes the code table of one sub-font at a time from cmap and loca.
// pieces divides glyf into the strings that follow the header strings in the sfnts array.
struct GPostScript::Type42Font {
    // One character code of a sub-font. A glyph of 0 marks the code as unused, and the readers of
    // the table test just that.
    struct Entry {
        std::uint16_t code = 0;
        std::uint16_t length = 0;
        std::uint32_t offset = 0;
        std::uint16_t glyph = 0;
    };
    using CodeTable = std::array<Entry, 256>;

    GFont* font = nullptr;
    GTTFont* tt = nullptr;
    std::vector<std::uint8_t> cmap;
    GTTCmapChoice subtable;
    std::vector<std::uint32_t> loca;
    std::vector<psfont::GlyfPiece> pieces;
    // Number of sfnts strings that come before the first glyf piece, and so the array index of
    // piece 0. A wrong value would make placeType42Glyph write glyph data into a header string.
    std::uint32_t elementZeroStrings = 1;
    bool usable = false;
    // A font for text of glyph indexes: each code names its own glyph.
    bool byGlyphIndex = false;

    // Reads cmap, head, maxp and loca and divides glyf; false when the font
    // lacks what a Type 42 font needs.
    bool load(GFont* f)
    {
        font = f;
        // A font of another class leaves tt null and usable false; callers that ignore the result
        // of load test usable before they touch tt.
        tt = dynamic_cast<GTTFont*>(f);
        if (!tt)
            return false;
        cmap = sfntsubset::wholeTable(*tt, tCmap);
        const auto head = sfnttables::parse<sfnttables::Head>(sfntsubset::wholeTable(*tt, tHead));
        const auto maxp = sfnttables::parse<sfnttables::Maxp>(sfntsubset::wholeTable(*tt, tMaxp));
        const auto locaBytes = sfntsubset::wholeTable(*tt, tLoca);
        if (cmap.empty() || locaBytes.empty() || !head.ok() || !maxp.ok() ||
            !selectDownloadCmapSubtable(cmap, subtable))
            return false;
        const std::int16_t format = head.fields.indexToLocFormat.get();
        const std::uint16_t glyphs = maxp.fields.numGlyphs.get();
        if (glyphs == 0 || !psfont::readLoca(locaBytes, format, glyphs, tt->tableSize(tGlyf), loca) ||
            !psfont::glyfPieces(loca, psfont::maxSfntsString, maxGlyfPieces, pieces))
            return false;
        // Worked out from table sizes at load because defineType42Font returns early for a
        // sub-font that was sent before. Glyphs added by a later text then depend on this count
        // being the one the sent array really has.
        elementZeroStrings = elementZeroStringsOf(tt);
        usable = true;
        return true;
    }

    std::uint16_t lookup(std::uint16_t value) const noexcept
    {
        return cmapSubtableGlyph(cmap, subtable, value);
    }

    void build(std::int32_t sub, bool complete, CodeTable& table) const
    {
        // downloadType42Glyphs hands in the same table for one sub-font after another, so entries
        // of the previous one have to go first.
        table = CodeTable{};
        const std::int32_t characterSet = font->characterSet();
        GUnicodeConverter* converter = GUnicodeConverter::instance();
        // In sub-font 0 the codes 0 to 31 stay unused. Later sub-fonts start at their first code:
        // sub 1 with low 0x41 gives code 0x141.
        for (std::int32_t low = sub == 0 ? 32 : 0; low < 256; ++low) {
            const auto code = static_cast<std::uint16_t>(sub * 256 + low);
            std::uint16_t value = 0;
            if (byGlyphIndex && !complete) {
                // The cmap would name the glyph of the character of that
                // number instead.
                if (code + 1u < loca.size()) {
                    Entry& e = table[static_cast<std::size_t>(low)];
                    e.code = code;
                    e.glyph = code;
                    e.offset = loca[code];
                    // The field has 16 bits, so a longer glyph is recorded as 65535 instead of
                    // wrapping round to a small length.
                    e.length = static_cast<std::uint16_t>(std::min<std::uint32_t>(loca[code + 1] - loca[code], 0xFFFF));
                }
                continue;
            }
            // Format 4 looks up Unicode values: a complete font translates its byte codes from
            // Windows Latin-1 first, while text codes are taken as they are. Format 0 has 256
            // entries and takes the low byte. With another format value stays 0 and the table
            // stays empty.
            if (subtable.format == 4)
                value = complete ? psfont::winLatin1ToUnicode(static_cast<std::uint8_t>(code), true) : code;
            else if (subtable.format == 0)
                value = static_cast<std::uint8_t>(code);
            if (value == 0)
                continue;
            // The converted character serves just the cmap lookup. The entry keeps the unconverted
            // value, since downloadType42Glyphs compares it with the codes of the text.
            std::uint16_t lookedUp = value;
            if (characterSet != 16 && !complete && converter)
                lookedUp = converter->toUnicode(value, static_cast<std::uint32_t>(characterSet));
            // Glyph 0 stands for a missing character in TrueType. The second test is for loca: a
            // glyph's data ends where the next one starts, so entry glyph + 1 has to exist.
            const std::uint16_t glyph = lookup(lookedUp);
            if (glyph == 0 || glyph + 1u >= loca.size())
                continue;
            Entry& e = table[static_cast<std::size_t>(low)];
            // The glyph is named by the code it is shown with.
            e.code = complete ? code : value;
            e.glyph = glyph;
            e.offset = loca[glyph];
            e.length =
                static_cast<std::uint16_t>(std::min<std::uint32_t>(loca[glyph + 1] - loca[glyph], 0xFFFF));
        }
    }
};

std::int32_t GPostScript::writeType42ProcSet()
{
    const std::string_view text = psfont::type42Procedures();
    writer_->psWriteString(RWCString(std::string(text)));
    return rwbytes::clampTo<std::int32_t>(text.size());
}

namespace {

struct SfntsTable {
    std::uint32_t index;
    const char* tag;
};
// Directory order.
constexpr SfntsTable sfntsTables[] = {{tCvt, "cvt "},  {tFpgm, "fpgm"}, {tHead, "head"}, {tHhea, "hhea"},
                                      {tHmtx, "hmtx"}, {tMaxp, "maxp"}, {tPrep, "prep"}, {tLoca, "loca"},
                                      {tVmtx, "vmtx"}, {tVhea, "vhea"}};

// The font file without the glyf data (its directory entry points past the
// other tables), and where its strings may be cut: table starts.
std::vector<std::uint8_t> sfntsHeader(GTTFont* tt, const std::vector<std::uint8_t>& glyf,
                                      std::vector<std::uint32_t>& cuts)
{
    // data owns the table bytes and has to live until build has run. Reserving room for the whole
    // list keeps its elements from moving while entries in tables are made from them.
    std::vector<std::vector<std::uint8_t>> data;
    data.reserve(std::size(sfntsTables));
    std::vector<sfntsubset::Table> tables;
    for (const SfntsTable& t : sfntsTables)
        if (auto bytes = sfntsubset::wholeTable(*tt, t.index); !bytes.empty()) {
            data.push_back(std::move(bytes));
            tables.push_back({sfntsubset::tagOf(t.tag), data.back(), sfntsubset::Listing::withData});
        }
    tables.push_back({sfntsubset::tagOf("glyf"), glyf, sfntsubset::Listing::following});
    sfntsubset::Subset sfnt = sfntsubset::build(tables);
    // The first place to cut is the end of the directory, then the padded end of each table. glyf
    // was added last and has no bytes here, so the loop stops before its placement.
    cuts.assign(1, sfnt.directoryEnd);
    for (std::size_t i = 0; i + 1 < sfnt.placements.size(); ++i)
        cuts.push_back(static_cast<std::uint32_t>(sfnt.placements[i].offset +
                                                  sfntsubset::padded(sfnt.placements[i].length)));
    // A member of a local object is not moved by a plain return; without the move the whole header
    // would be copied.
    return std::move(sfnt.bytes);
}

// Element 0 in even strings of at most the string limit, cut at table
// starts (inside a table only when the table alone is larger).
std::vector<std::pair<std::size_t, std::size_t>> splitHeader(std::size_t size,
                                                             const std::vector<std::uint32_t>& cuts)
{
    // Parts are pairs of start and end, the end exclusive. The cuts must rise, because the
    // differences below are unsigned.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t start = 0;
    std::size_t last = 0; // the latest cut inside the current part
    for (const std::uint32_t cut : cuts) {
        // With a limit of 100 and cuts at 40, 90, 130 and 350, the cut at 130 closes part 0-90.
        // The cut at 350 closes 90-130, then has no table start left to use and divides the large
        // table at 230 and 330. The rest, 330-350, is added after the loop.
        while (cut - start > psfont::maxSfntsString) {
            const std::size_t end = last > start ? last : start + psfont::maxSfntsString;
            parts.emplace_back(start, end);
            start = end;
        }
        last = cut;
    }
    // The remainder is not divided again. It keeps to the limit because the last cut is expected
    // at the end of the header; a size of 0 gives no parts.
    if (size > start)
        parts.emplace_back(start, size);
    return parts;
}

} // namespace

// Repeats the layout of sfntsHeader from table sizes alone, without reading the tables. The two
// must change together: the same tables, the same padding and the same cuts, or the string indexes
// no longer agree.
static std::uint32_t elementZeroStringsOf(GTTFont* tt)
{
    std::uint32_t count = 1; // glyf
    for (const SfntsTable& t : sfntsTables)
        count += tt->tableSize(t.index) != 0 ? 1 : 0;
    // An sfnt file starts with 12 bytes and 16 more for each directory entry. glyf has an entry
    // although its data comes later, hence the count starting at 1. With the ten listed tables
    // present this is 12 + 16 * 11 = 188.
    std::size_t offset = 12 + 16u * count;
    std::vector<std::uint32_t> cuts(1, static_cast<std::uint32_t>(offset));
    for (const SfntsTable& t : sfntsTables)
        if (const std::uint32_t size = tt->tableSize(t.index); size != 0) {
            // Tables start on multiples of four, so a table of 54 bytes takes 56.
            offset += (std::size_t{size} + 3) & ~std::size_t{3};
            cuts.push_back(static_cast<std::uint32_t>(offset));
        }
    return rwbytes::clampTo<std::uint32_t>(splitHeader(offset, cuts).size());
}

// Sends sub-font sub of the record's font unless it is defined already. The sfnts array holds the
// header strings and then one string per glyf piece: with complete they carry the glyph data,
// otherwise they are blank strings of the right size that placeType42Glyph fills later. The font
// dictionary with its glyph names follows.
bool GPostScript::defineType42Font(Type42Font& t, GPostScriptFontRef* record, std::int32_t sub, bool complete)
{
    if (!type42Sent_ && (!complete || appMode_ == 0)) {
        writeType42ProcSet();
        type42Sent_ = 1;
    }
    const std::int32_t n = fontNumberOf(record->name());
    if (isFontDefined(n, sub))
        return true;
    if (!t.usable)
        return false; // nothing marked: the caller falls back
    Type42Font::CodeTable table;
    t.build(sub, complete, table);
    reserveFontNumber(n);
    markFontDefined(n, sub);

    PSLIB& w = *writer_;
    const auto glyf = sfntsubset::wholeTable(*t.tt, tGlyf);
    std::vector<std::uint32_t> cuts;
    const auto header = sfntsHeader(t.tt, glyf, cuts);
    const auto parts = splitHeader(header.size(), cuts);
    // The count of the strings really written replaces the one load worked out from the sizes.
    t.elementZeroStrings = rwbytes::clampTo<std::uint32_t>(parts.size());
    w.psWriteString(RWCString(format("/fontstring%03d%03d [<", n, sub)));
    w.psWriteString("\r\n");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Closes one hex string and opens the next. The last header string stays open here; the
        // glyf part below begins by closing it, in each of its forms.
        if (i > 0)
            w.psWriteString(">\r\n<\r\n");
        w.psWriteHexRun(header.data() + parts[i].first,
                        static_cast<std::uint32_t>(parts[i].second - parts[i].first));
    }
    // The bytes of one piece, cut off at the end of glyf and filled with zeros to the piece's
    // length. Strings get an even length, so a piece of 7 bytes is sent as 8.
    auto pieceBytes = [&](const psfont::GlyfPiece& p) {
        std::vector<std::uint8_t> bytes;
        if (p.start < glyf.size())
            bytes.assign(glyf.begin() + p.start, glyf.begin() + std::min<std::size_t>(p.end, glyf.size()));
        bytes.resize(p.length() + (p.length() & 1u), 0);
        return bytes;
    };
    // Large data gets a pair of brackets for each piece, written inside the loop. Small data is a
    // single string, whose brackets are written before and after the loop. Changing one of these
    // texts means changing its partner.
    const bool large = glyf.size() > psfont::maxSfntsString || t.pieces.size() > 1;
    if (complete) {
        w.psWriteString(large ? ">\r\n" : ">\r\n<\r\n");
        for (std::size_t i = 0; i < t.pieces.size(); ++i) {
            if (t.pieces[i].length() == 0)
                break;
            if (large)
                w.psWriteString("<\r\n");
            const auto bytes = pieceBytes(t.pieces[i]);
            w.psWriteHexRun(bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()));
            if (large)
                w.psWriteString(">\r\n");
        }
        w.psWriteString(large ? " ] def\r\n\r\n" : "> ] def\r\n\r\n");
    } else {
        // Only the room is reserved. Pieces of 1000 and 101 bytes give "1000 string 102 string";
        // an empty piece still gets 2 bytes, so the array has its element for every piece.
        std::string text = "> ";
        for (const psfont::GlyfPiece& p : t.pieces)
            text += std::to_string(std::max<std::uint32_t>(p.length() + (p.length() & 1u), 2)) +
                    (large ? " string " : " string");
        text += large ? "] def\r\n\r\n" : "] def\r\n\r\n";
        w.psWriteString(RWCString(std::move(text)));
    }

    std::string text = format("%d %d initFont\r\n", n, sub);
    text += "25 dict begin\r\n/FontName t42newfontname def\r\n";
    std::vector<const Type42Font::Entry*> used;
    for (const auto& e : table)
        if (e.glyph != 0)
            used.push_back(&e);
    // The number of glyph names has to go out before the names, so the used entries are collected
    // first.
    text += format("t42CSB %d t42BBC\r\n", rwbytes::clampTo<int>(used.size()));
    for (std::size_t i = 0; i < used.size(); ++i) {
        // Names use the low byte of the code, as each sub-font has 256 codes of its own: code
        // 0x141 with glyph 36 becomes "/G65 36". A line ends after ten pairs and after the last
        // one.
        text += format("/G%d %d ", used[i]->code & 0xFF, used[i]->glyph);
        if (i % 10 == 9 || i + 1 == used.size())
            text += "\r\n";
    }
    text += "t42EBC\r\nType42Encoding\r\n";
    text += format("Type42DictBegin fontstring%03d%03d def\r\n", n, sub);
    text += "currentdict dup\r\n/FontName get exch definefont pop end\r\n";
    text += format("/F%03d%03d t42newfontname t42mF\r\n", n, sub);
    w.psWriteString(RWCString(std::move(text)));
    record->setSequence(useCounter_++);
    return true;
}

// Sends one glyph's data as a putinterval into the string that holds its place, then does the same
// for the components of a composite. The sub-font must have been defined with blank strings
// before, and t must hold the same division into pieces that was used then.
void GPostScript::placeType42Glyph(Type42Font& t, std::int32_t n, std::int32_t sub, std::uint16_t glyph,
                                   GPostScriptFontRef* record, int depth)
{
    // Glyphs are kept in the record's set above the codes, so a glyph is put
    // into the strings once per job whichever code or composite asks for it.
    const std::uint32_t mark = 65536u + glyph;
    if (glyph + 1u >= t.loca.size() || record->hasCode(mark))
        return;
    // Marked before the components are visited, so a composite that names itself, directly or
    // through another, finds the mark and stops.
    record->markCode(mark);
    const std::uint32_t d = t.loca[glyph];
    const std::uint32_t b = t.loca[glyph + 1] - d;
    // Equal offsets in loca mean a glyph without an outline, such as a space: there is nothing to
    // put in.
    if (b == 0)
        return;
    GDataBuffer* data = nullptr;
    const std::uint32_t length = t.tt->glyphData(kCacheUsed, glyph, data);
    // Takes over the buffer before the checks, so that it is freed on the early return as well.
    std::unique_ptr<GDataBuffer> held(data);
    if (!data || length == 0)
        return;
    // Limited to b, the room loca gives this glyph; longer data would run over the glyph after it.
    const std::span<const std::uint8_t> bytes(data->data(), std::min({length, data->length(), b}));
    std::size_t k = 0;
    // Finds the first piece that reaches the glyph's end. With pieces 0-60000 and 60000-90000, a
    // glyph at 60000 of 400 bytes goes past the first and lands in k = 1 at inside = 0. This
    // relies on pieces being cut between glyphs.
    while (k + 1 < t.pieces.size() && t.pieces[k].end < d + b)
        ++k;
    const std::uint32_t inside = d - t.pieces[k].start;
    PSLIB& w = *writer_;
    w.psWriteString(RWCString(format("\r\n fontstring%03d%03d ", n, sub) +
                              std::to_string(k + t.elementZeroStrings) + " get<\r\n"));
    w.psWriteHexRun(bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()));
    // get has left the target string on the stack with the hex data on top. The offset is pushed
    // and exchanged with the data, which gives putinterval its order of string, index, data.
    w.psWriteString(RWCString("> " + std::to_string(inside) + " exch putinterval \r\n"));
    if (depth < maxCompositeDepth)
        for (const std::uint16_t component : glyfcomponents::readComponents(bytes).glyphs())
            placeType42Glyph(t, n, sub, component, record, depth + 1);
}

// Makes sure the printer has the glyphs for each code of the text. False means that a sub-font
// could not be defined and the caller has to show the text another way.
bool GPostScript::downloadType42Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text)
{
    // Looks for one code the record lacks before any table is read, so text whose characters were
    // sent before costs no loading.
    bool fresh = false;
    for (std::uint32_t i = 0; i < text.length() && !fresh; ++i)
        fresh = !record->hasCode(text.codeAt(i));
    if (!fresh)
        return true;
    Type42Font t;
    t.load(font);
    t.byGlyphIndex = record->font()->textEncoding() == 1;
    const std::int32_t n = fontNumberOf(record->name());
    // No sub-font has this number, so the first new code defines its own. The high byte of a code
    // chooses the sub-font: 0x0141 belongs to sub-font 1.
    std::int32_t current = -1;
    Type42Font::CodeTable table;
    for (std::uint32_t i = 0; i < text.length(); ++i) {
        const std::uint16_t c = text.codeAt(i);
        if (record->hasCode(c))
            continue;
        const std::int32_t sub = c >> 8;
        if (sub != current) {
            if (!t.usable || !defineType42Font(t, record, sub, false))
                return false;
            t.build(sub, false, table);
            current = sub;
        }
        record->addGlyphs(1);
        const Type42Font::Entry* entry = nullptr;
        // Text of glyph indexes is matched by glyph, other text by character code. The search runs
        // to the end, so the last match counts.
        for (const auto& e : table)
            if (e.glyph != 0 && (text.encoding() == 1 ? e.glyph == c : e.code == c))
                entry = &e;
        if (!entry)
            continue; // looked for again at its next use
        placeType42Glyph(t, n, sub, entry->glyph, record, 0);
        record->markCode(c);
    }
    return true;
}

std::int16_t GPostScript::visitDownloadFace(GDownloadFace* command)
{
    GFont* font = command ? command->font() : nullptr;
    if (!font)
        return 0;
    const std::uint16_t kinds = font->downloadKinds();
    // Bit 2 asks for a Type 42 font and bit 1 for a bitmap font. With both set, the bitmap font is
    // what remains when the Type 42 one cannot be made.
    if (!(kinds & 3))
        return takeWriteError();
    // A record is used again only if it is valid and belongs to this back end; its numbers and
    // marks describe what this output has received.
    auto* own = dynamic_cast<GPostScriptFontRef*>(font->downloadedFont());
    GPostScriptFontRef* record = own && own->isValid() && own->font()->backEnd() == this ? own : nullptr;
    if (!record) {
        // takeDownloadedFont hands the old record over, so it is deleted here before the font gets
        // a new one.
        if (font->downloadedFont())
            delete font->takeDownloadedFont();
        record = newFontRecord();
        if (!record)
            return outOfMemory;
        record->setKind((kinds & 2) ? GDownloadedFont::postScriptTrueTypeFont : GDownloadedFont::bitmapFont);
        // From the counter of the text path's fonts, so that no two faces
        // share a number whatever their own numbers.
        record->setName(RWCString(std::to_string(fontCounter_) + "TT" + std::string(font->faceName().view())));
        ++fontCounter_;
        record->setEncoding(downloadEncodingFor(font->characterSet()));
        record->setDownloadTag(font->info().downloadTag);
        // Listed so that document end gives its memory back and unloads it.
        if (!listRecord(font, record))
            return outOfMemory;
        font->setDownloadedFont(record);
        ensureFontTable();
    }
    switchMode(drawingMode);
    if (kinds & 2) {
        // A downloaded face has sub-font 0 alone, sent complete, so no glyph has to be added when
        // text uses it. An unusable font makes defineType42Font return false before it marks
        // anything.
        Type42Font t;
        t.load(font);
        if (defineType42Font(t, record, 0, true))
            return takeWriteError();
        if (!(kinds & 1))
            return takeWriteError();
    }
    return downloadWholeFont(font);
}

// Sends the codes 0 to 255 as Type 3 glyphs. The font must already carry a record of this class,
// because the cast below is unchecked; visitDownloadFace sees to that.
std::int16_t GPostScript::downloadWholeFont(GFont* font)
{
    auto* record = static_cast<GPostScriptFontRef*>(font->downloadedFont());
    std::int32_t procedures = 0;
    if (!type3Sent_ && appMode_ == 0) {
        procedures = writeType3ProcSet();
        type3Sent_ = 1;
    }
    const std::int32_t n = fontNumberOf(record->name());
    if (!isFontDefined(n, 0)) {
        reserveFontNumber(n);
        markFontDefined(n, 0);
        // A height below 1 is raised to 1, so that the font is not defined with a zero or negative
        // size.
        const int height = std::max<int>(1, font->height());
        char line[128];
        // For font number 7 and height 50 this gives "7 0 50 50 DefineNewFont /F007000 /DDL007000
        // t3mF".
        const int length =
            std::snprintf(line, sizeof line, "%d 0 %d %d DefineNewFont /F%03d000 /DDL%03d000 t3mF \r\n\r\n",
                          static_cast<int>(n), height, height, static_cast<int>(n), static_cast<int>(n));
        writer_->psWriteString(line);
        record->addMemory(3u * static_cast<std::uint32_t>(length + procedures));
        record->setSequence(useCounter_++);
    }
    if (static_cast<std::uint32_t>(static_cast<std::uint16_t>(record->glyphCount())) + 256 >
        static_cast<std::uint16_t>(record->fontId()))
        record->unload();
    for (int c = 0; c < 256; ++c) {
        // The character to draw may differ from the code it is stored under: the glyph is drawn
        // from the translated value, but keeps c as its code.
        const std::uint16_t rendered = font->characterSet() == 16
                                           ? psfont::winLatin1ToUnicode(static_cast<std::uint8_t>(c), false)
                                           : static_cast<std::uint16_t>(c);
        record->addGlyphs(1);
        writeType3Glyph(n, rendered, c, 0, font, "AddImgStd", record);
    }
    return takeWriteError();
}

// ---- Hex runs of whole tables -----------------------------------------------------------

std::int32_t GPostScript::writeHexChunked(PSLIB& writer, const std::uint8_t* bytes, std::uint32_t count,
                                          bool padToFour)
{
    // The bytes go out in runs of at most 65535: 150000 bytes make two full runs and one of 18930.
    // The first nonzero result ends the writing and is returned.
    constexpr std::uint32_t piece = 65535;
    for (std::uint32_t at = 0; bytes && at < count; at += piece)
        if (const std::int32_t r = writer.psWriteHexRun(bytes + at, std::min(piece, count - at)); r != 0)
            return r;
    // The outer remainder turns 4 into 0 for counts that already fit: 10 bytes get 2 zeros, 8
    // bytes get none.
    const std::uint32_t padding = padToFour ? (4 - count % 4) % 4 : 0;
    if (padding == 0)
        return 0;
    static constexpr std::uint8_t zeros[3] = {0, 0, 0};
    return writer.psWriteHexRun(zeros, padding);
}

std::int32_t GPostScript::writeTableHex(GTTFont* font, std::uint32_t table, bool padToFour)
{
    if (!font)
        return 0;
    const std::vector<std::uint8_t> bytes = sfntsubset::wholeTable(*font, table);
    // An absent table counts as nothing to write, not as an error.
    if (bytes.empty())
        return 0;
    return writeHexChunked(*writer_, bytes.data(), rwbytes::clampTo<std::uint32_t>(bytes.size()), padToFour);
}

// ---- Glyph records ------------------------------------------------------------------------

std::int32_t GPostScript::downloadGlyphRecords(GFont* font, GPostScriptFontRef* record,
                                               const std::vector<std::pair<std::uint16_t, std::uint16_t>>& glyphs)
{
    // Each record carries a glyph together with its components' data, so it does not depend on
    // other records. The result is the number of records sent by this call, 0 when the font cannot
    // be loaded.
    Type42Font t;
    if (!record || !t.load(font))
        return 0;
    const std::vector<std::uint8_t> glyf = sfntsubset::wholeTable(*t.tt, tGlyf);
    if (glyf.empty())
        return 0;
    // Gives a view into glyf, not a copy, so glyf has to outlive its use. A glyph number or range
    // outside the tables gives an empty view, which adds nothing to the record.
    const auto bytesOf = [&](std::uint16_t g) -> std::span<const std::uint8_t> {
        if (std::size_t{g} + 1 >= t.loca.size())
            return {};
        const std::uint32_t start = t.loca[g];
        const std::uint32_t end = t.loca[std::size_t{g} + 1];
        if (start > end || end > glyf.size())
            return {};
        return std::span<const std::uint8_t>(glyf).subspan(start, end - start);
    };
    // A glyph's bytes and those of its components, each glyph once, nested
    // composites to a bounded depth.
    const auto collect = [&](std::uint16_t glyph) {
        std::vector<std::uint8_t> data;
        std::vector<std::uint16_t> seen;
        std::vector<std::pair<std::uint16_t, int>> todo{{glyph, 0}};
        while (!todo.empty()) {
            // The pair is copied out before pop_back; a reference to it would be left dangling.
            const auto [g, depth] = todo.back();
            todo.pop_back();
            if (std::find(seen.begin(), seen.end(), g) != seen.end())
                continue;
            seen.push_back(g);
            const auto bytes = bytesOf(g);
            data.insert(data.end(), bytes.begin(), bytes.end());
            // The list works as a stack, so the last component comes first: a composite of glyphs
            // 5 and 9 gives its own bytes, then those of 9, then those of 5.
            if (depth < maxCompositeDepth)
                for (const std::uint16_t c : glyfcomponents::readComponents(bytes).glyphs())
                    todo.emplace_back(c, depth + 1);
        }
        return data;
    };
    const std::int32_t n = fontNumberOf(record->name());
    // The same form of name that downloadWholeFont gives its font, with 000 for sub-font 0.
    const RWCString name(format("DDL%03d%03d", n, 0).c_str());
    switchMode(drawingMode);
    std::int32_t sent = 0;
    const auto send = [&](std::uint16_t glyph, std::uint16_t code) {
        if (record->hasCode(glyphRecordMark(glyph)))
            return;
        // Collected before anything is written, because the size is announced ahead of the data.
        // The hex run goes out without padding so that it matches that size.
        const std::vector<std::uint8_t> data = collect(glyph);
        writer_->psBeginGlyphData(name, glyph, rwbytes::clampTo<std::int32_t>(data.size()));
        writeHexChunked(*writer_, data.data(), rwbytes::clampTo<std::uint32_t>(data.size()), false);
        writer_->psInsertGlyph(name, glyph, code);
        record->markCode(glyphRecordMark(glyph));
        ++sent;
    };
    // Glyph 0, the one shown for missing characters, goes first under code 0 whether or not the
    // list names it. It counts in the result when it is sent.
    send(0, 0);
    for (const auto& [glyph, code] : glyphs)
        send(glyph, code);
    return sent;
}
