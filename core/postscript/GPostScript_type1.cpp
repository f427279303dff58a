// Type 1 outline fonts and Type 3 bitmap fonts: definitions once per job and
// sub-font, then only the glyphs each text run needs.

#include "GPostScript.h"

#include "GBitmapFont.h"
#include "GDataBuffer.h"
#include "GGlyphMetrics.h"
#include "GPostScriptFontRef.h"
#include "GTTFont.h"
#include "GTextString.h"
#include "PSFontCodec.h"
#include "PSFontResources.h"
#include "RWByteOrder.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// This is the size reserved up front, not a limit. The flush test runs after a glyph has been
// appended, so a batch at 31400 that takes a 3000 byte glyph leaves at more than 34000, and the
// vector simply grows.
constexpr std::size_t batchCapacity = 32000;
constexpr std::size_t batchFlushAt = 31500;
// Upper bound on one unencrypted charstring. A longer one makes buildType1Glyph fail, which turns
// the whole font over to bitmaps.
constexpr std::size_t glyphCapacity = 8000;

void appendText(std::vector<std::uint8_t>& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Gives the 512 zeros that conventionally follow an eexec section. The interpreter may read ahead
// while decrypting, so it must meet harmless filler there. Zeros left over as numbers on the stack
// are removed by the cleartomark that callers append.
std::string zeroLines()
{
    std::string out;
    for (int i = 0; i < 8; ++i)
        out += std::string(64, '0') + "\r\n";
    return out;
}

} // namespace

std::int32_t GPostScript::writeType1ProcSet()
{
    const std::string_view text = psfont::type1Procedures();
    writer_->psWriteString(RWCString(std::string(text)));
    return rwbytes::clampTo<std::int32_t>(text.size());
}

// The length returned here ends up in the memory charge of the font whose definition first needed
// the procedures.
std::int32_t GPostScript::writeType3ProcSet()
{
    const std::string_view text = psfont::type3Procedures();
    writer_->psWriteString(RWCString(std::string(text)));
    return rwbytes::clampTo<std::int32_t>(text.size());
}

// ---- Type 1 ---------------------------------------------------------------------------------

std::vector<std::uint8_t> GPostScript::type1PrivateSection()
{
    // Builds the plain text that defineType1Font encrypts. The leading bytes must come first
    // because eexec discards the start of what it decrypts. RD and ND defined here are the names
    // buildType1Glyph uses around each charstring, so the two places must change together.
    std::vector<std::uint8_t> plain;
    plain.reserve(512);
    plain.assign(std::begin(psfont::leadingBytes), std::end(psfont::leadingBytes));
    appendText(plain, "dup/Private 8 dict dup begin/RD{string currentfile exch readstring pop}def/ND{\r\n");
    appendText(plain, "def}def/NP{put}def/BlueValues[-250 0 2200 2200]def/MinFeature{16 16}def\r\n");
    appendText(plain, "/password 5839 def/Subrs 43 array def 2 index/CharStrings 256 dict dup begin\r\n");
    // The 8 must equal the encrypted length of the array below: RD reads exactly that many raw
    // bytes after one space, and a wrong count would make the interpreter take glyph data as
    // program text, or the reverse.
    appendText(plain, "/.notdef 8 RD ");
    // The empty glyph: the leading bytes, "0 0 hsbw endchar".
    const std::uint8_t notdef[8] = {0x47, 0x24, 0xB5, 0xCA, 139, 139, 13, 14};
    const auto encrypted = psfont::encryptType1(notdef, psfont::charstringKey);
    plain.insert(plain.end(), encrypted.begin(), encrypted.end());
    appendText(plain, " ND end end put put dup/FontName get exch definefont pop mark currentfile\r\n");
    appendText(plain, "closefile ");
    return plain;
}

// Makes sub-font `sub` exist in the job with nothing but .notdef in it; flushType1Batch adds the
// real glyphs later. Returns true at once if it is already defined, and false if the font cannot
// be sent as outlines.
bool GPostScript::defineType1Font(GFont* font, GPostScriptFontRef* record, std::int32_t sub)
{
    // The procedures must precede the first DefineNewType1Font. They go out ahead of the checks
    // below, so even a font that is then refused can cause them to be written.
    if (!type1Sent_) {
        writeType1ProcSet();
        type1Sent_ = 1;
    }
    const std::int32_t n = fontNumberOf(record->name());
    if (isFontDefined(n, sub))
        return true;
    // Without the outline units per em the font matrix cannot be made:
    // nothing is written or marked, and the caller sends bitmaps instead.
    const std::int16_t units = record->downloadTag();
    if (units <= 0 || !dynamic_cast<GTTFont*>(font))
        return false;
    reserveFontNumber(n);
    markFontDefined(n, sub);
    const auto section = psfont::encryptType1(type1PrivateSection(), psfont::eexecKey);
    char line[96];
    std::snprintf(line, sizeof line, "\r\n\r\n%d %d %d DefineNewType1Font\r\n", static_cast<int>(units),
                  static_cast<int>(sub), static_cast<int>(n));
    // The order is fixed: the operator line, the encrypted section in hex, the zeros, then
    // cleartomark, which clears the mark pushed at the end of the encrypted section.
    std::string text = line;
    text += psfont::hexLines(section, 64);
    text += zeroLines();
    text += "cleartomark\r\n";
    // Both names join the font number and the sub-font, three digits each: font 5, sub-font 18
    // gives /F005018 and /DDL005018. downloadType1Glyphs rebuilds the second name for findfont, so
    // the formats must match.
    std::snprintf(line, sizeof line, "/F%03d%03d /DDL%03d%03d t1mF \r\n", static_cast<int>(n),
                  static_cast<int>(sub), static_cast<int>(n), static_cast<int>(sub));
    text += line;
    writer_->psWriteString(RWCString(std::move(text)));
    record->setSequence(useCounter_++);
    return true;
}

// Puts one complete CharStrings entry into `out`: name, byte count, encrypted charstring, ND. On
// failure `out` is left untouched.
bool GPostScript::buildType1Glyph(GTTFont* font, std::uint16_t glyph, std::uint16_t downloadCode,
                                  std::string& out)
{
    GDataBuffer* image = nullptr;
    const std::int32_t length =
        font->glyphImage(kCacheBypassed, glyph, downloadCode, image, 1, 0, font->info());
    // Takes ownership of the image before any test, so every return below frees it.
    std::unique_ptr<GDataBuffer> held(image);
    if (length <= 0 || !image || image->length() == 0)
        return false;
    std::vector<std::uint8_t> plain;
    // Uses the smaller of the reported length and the buffer's own length, so the converter is
    // never handed bytes past the end of the buffer.
    const std::span<const std::uint8_t> outline(
        image->data(), std::min<std::size_t>(image->length(), static_cast<std::size_t>(length)));
    if (!psfont::charstringFromOutline(outline, plain) || plain.size() > glyphCapacity)
        return false;
    const auto cipher = psfont::encryptType1(plain, psfont::charstringKey);
    char head[32];
    // Only the low byte names the glyph, since the high byte picks the sub-font: code 0x1234
    // becomes /G34 in sub-font 18. The count is that of the encrypted bytes, which follow raw and
    // may include zeros.
    std::snprintf(head, sizeof head, "/G%02X %d RD ", downloadCode & 0xFF,
                  rwbytes::clampTo<int>(cipher.size()));
    out = head;
    out.append(cipher.begin(), cipher.end());
    out += " ND ";
    return true;
}

// Closes, encrypts and writes one batch, then empties it. The empty batch is the signal for
// downloadType1Glyphs to write a new opening before the next glyph. An empty batch writes nothing,
// so the call after each sub-font is harmless when the size test has just flushed.
void GPostScript::flushType1Batch(std::vector<std::uint8_t>& batch)
{
    if (batch.empty())
        return;
    // The two ends close the CharStrings and Private dictionaries opened at the start of the
    // batch.
    appendText(batch, "end end mark currentfile closefile ");
    const auto cipher = psfont::encryptType1(batch, psfont::eexecKey);
    std::string text = "currentfile eexec\r\n";
    text += psfont::hexLines(cipher, 64);
    text += zeroLines();
    text += "cleartomark\r\n";
    writer_->psWriteString(RWCString(std::move(text)));
    batch.clear();
}

// `text` and `codes` run in parallel: the character at a position in `text` selects the outline,
// and the code at the same position in `codes` gives the sub-font and glyph name. A false return
// means no glyph of this run was sent.
bool GPostScript::downloadType1Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text,
                                      const GTextString& codes)
{
    auto* tt = dynamic_cast<GTTFont*>(font);
    struct Wanted {
        std::uint16_t code;
        std::uint16_t textCode;
    };
    std::vector<Wanted> wanted;
    for (std::uint32_t i = 0; i < codes.length(); ++i) {
        const std::uint16_t c = codes.codeAt(i);
        if (record->hasCode(c))
            continue;
        // Marking at once makes a repeat later in the same run skip, so each code is queued once.
        // Code 0 is marked and counted but never queued.
        record->markCode(c);
        record->addGlyphs(1);
        if (c != 0)
            wanted.push_back({c, text.codeAt(i)});
    }
    if (wanted.empty())
        return true;
    // Every glyph is converted before anything is sent: a glyph without a
    // usable outline would print as nothing, so the font goes as bitmaps
    // (Type 3) from here on, under fresh definitions of the same names.
    std::vector<std::string> built(wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const std::uint16_t index = tt ? tt->glyphIndex(wanted[i].textCode, text.encoding()) : 0;
        if (!tt || !buildType1Glyph(tt, index, wanted[i].code, built[i])) {
            record->unload();
            clearFontRow(fontNumberOf(record->name()));
            return false;
        }
    }
    // Sub-fonts in order of first appearance, codes in text order within each.
    std::vector<std::uint16_t> order;
    for (const Wanted& w : wanted)
        if (std::find(order.begin(), order.end(), w.code >> 8) == order.end())
            order.push_back(static_cast<std::uint16_t>(w.code >> 8));
    // All needed sub-fonts are defined before the first batch, because each batch opens with a
    // findfont on its name.
    for (const std::uint16_t s : order) {
        if (!defineType1Font(font, record, s)) {
            record->unload();
            clearFontRow(fontNumberOf(record->name()));
            return false;
        }
    }
    const std::int32_t n = fontNumberOf(record->name());
    std::vector<std::uint8_t> batch;
    batch.reserve(batchCapacity);
    // Codes 0x0141, 0x0203, 0x0142 give the order 1, 2: G41 and G42 go out for sub-font 1, then
    // G03 for sub-font 2.
    for (const std::uint16_t s : order) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if ((wanted[i].code >> 8) != s)
                continue;
            if (batch.empty()) {
                batch.assign(std::begin(psfont::leadingBytes), std::end(psfont::leadingBytes));
                char name[40];
                std::snprintf(name, sizeof name, "/DDL%03d%03d ", static_cast<int>(n), static_cast<int>(s));
                appendText(batch, name);
                appendText(batch, "findfont dup /Private get begin /CharStrings get begin");
            }
            appendText(batch, built[i]);
            if (batch.size() > batchFlushAt)
                flushType1Batch(batch);
        }
        // A batch opens a single font, so the remainder must leave before the next sub-font
        // starts.
        flushType1Batch(batch);
    }
    return true;
}

// ---- Type 3 ---------------------------------------------------------------------------------

bool GPostScript::defineType3Font(GFont* font, GPostScriptFontRef* record, std::int32_t sub)
{
    // Stays 0 unless this call sends the procedures.
    std::int32_t procedures = 0;
    if (!type3Sent_) {
        procedures = writeType3ProcSet();
        type3Sent_ = 1;
    }
    const std::int32_t n = fontNumberOf(record->name());
    if (isFontDefined(n, sub))
        return true;
    reserveFontNumber(n);
    markFontDefined(n, sub);
    // A height of zero or less is sent as 1.
    const int height = std::max<int>(1, font->height());
    char line[160];
    const int length =
        std::snprintf(line, sizeof line, "%d %d %d %d DefineNewFont /F%03d%03d /DDL%03d%03d t3mF \r\n\r\n",
                      static_cast<int>(n), static_cast<int>(sub), height, height, static_cast<int>(n),
                      static_cast<int>(sub), static_cast<int>(n), static_cast<int>(sub));
    writer_->psWriteString(line);
    const auto charge = static_cast<std::uint32_t>(length + procedures);
    record->addMemory(charge);
    record->addMemory(2 * charge);
    record->setSequence(useCounter_++);
    return true;
}

// Writes one bitmap glyph as a bracketed list of numbers, the operator `op`, and the rows in hex.
// `renderCode` picks the shape, while `nameCode` and `sub` say where it is stored.
void GPostScript::writeType3Glyph(std::int32_t n, std::uint16_t renderCode, std::int32_t nameCode,
                                  std::int32_t sub, GFont* font, const char* op, GPostScriptFontRef* record)
{
    auto* bitmapFont = dynamic_cast<GBitmapFont*>(font);
    GGlyphMetrics metrics;
    GDataBuffer* bitmap = nullptr;
    if (bitmapFont)
        bitmapFont->renderGlyph(renderCode, kCacheBypassed, metrics, bitmap);
    std::unique_ptr<GDataBuffer> held(bitmap);
    std::int16_t advance = metrics.width;
    // The font's own width for this one code replaces the bitmap width as the advance when the
    // lookup succeeds.
    if (std::unique_ptr<GFont::Widths> widths(GFont::Widths::zeros(1));
        widths && font->widthsForRange(renderCode, renderCode, *widths))
        advance = widths->at(0);
    const std::uint32_t rowBytes = GGlyphMetrics::rowBytes(metrics.width);
    // The buffer must hold every row before any is read. Dividing the length avoids a product that
    // could overflow, and the max guards against division by zero.
    const bool drawn =
        bitmap && metrics.width > 0 && metrics.height > 0 &&
        bitmap->length() / std::max<std::uint32_t>(rowBytes, 1) >= static_cast<std::uint32_t>(metrics.height);
    char line[128];
    // A glyph that cannot be drawn is still sent, with zero width and height but its real advance,
    // so text after it keeps its position.
    std::snprintf(line, sizeof line, "[%d %d %d 0 %d %d %d %d %d] %s", static_cast<int>(n),
                  static_cast<int>(nameCode), static_cast<int>(advance), static_cast<int>(metrics.left),
                  -static_cast<int>(metrics.top), drawn ? static_cast<int>(metrics.width) : 0,
                  drawn ? static_cast<int>(metrics.height) : 0, static_cast<int>(sub), op);
    std::string text = line;
    if (!drawn) {
        text += " \r\n\r\n";
        writer_->psWriteString(RWCString(std::move(text)));
        return;
    }
    text += "\r\n";
    const std::size_t header = text.size();
    // Rows are rowBytes apart, but only the bytes that carry pixels are written: a width of 10
    // needs (10 + 7) / 8 = 2 bytes.
    const std::uint32_t used = (static_cast<std::uint32_t>(metrics.width) + 7) / 8;
    for (std::int32_t row = 0; row < metrics.height; ++row) {
        text += psfont::hexLines(std::span<const std::uint8_t>(bitmap->data() + row * rowBytes, used), 0);
        text += "\r\n";
    }
    text += "\r\n";
    record->addMemory(rwbytes::clampTo<std::uint32_t>(text.size() - header));
    writer_->psWriteString(RWCString(std::move(text)));
}

void GPostScript::downloadType3Glyphs(GFont* font, GPostScriptFontRef* record, const GTextString& text,
                                      const GTextString& codes)
{
    // An upper bound: codes are not marked during this count, so a new code used twice counts
    // twice.
    std::uint32_t fresh = 0;
    for (std::uint32_t i = 0; i < codes.length(); ++i)
        if (!record->hasCode(codes.codeAt(i)))
            ++fresh;
    if (fresh == 0)
        return;
    // The value of fontId() serves as the glyph limit here. With 250 glyphs held, 10 fresh and a
    // limit of 255, the record is unloaded before anything is written.
    if (static_cast<std::uint32_t>(static_cast<std::uint16_t>(record->glyphCount())) + fresh >
        static_cast<std::uint16_t>(record->fontId()))
        record->unload();
    const std::int32_t n = fontNumberOf(record->name());
    for (std::uint32_t i = 0; i < codes.length(); ++i) {
        const std::uint16_t c = codes.codeAt(i);
        const std::int32_t s = c >> 8;
        // Called for every code, but after the first for a sub-font it returns early. It must
        // precede the glyph, which refers to that sub-font.
        defineType3Font(font, record, s);
        if (record->hasCode(c))
            continue;
        record->addGlyphs(1);
        writeType3Glyph(n, text.codeAt(i), c & 0xFF, s, font, "AddImg", record);
        // Marked once written, so later repeats in the run are skipped by the test above.
        record->markCode(c);
    }
}
