// Text: the choice between a resident font and a TrueType or bitmap
// download, the font headers and characters, the selection cache.
//
// Font data inside the little-endian stream is big-endian throughout.

#include "GDataBuffer.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GFont.h"
#include "GObjectIterator.h"
#include "GScaledFont.h"
#include "GSettingKeys.h"
#include "GTTFont.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "GTransformAttribute.h"
#include "GTrueTypeReader.h"
#include "GZephrin.h"
#include "GZephrinCodeMap.h"
#include "GZephrinDownloadedFontList.h"
#include "GZephrinDownloadedFontRef.h"
#include "GlyfComponents.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"
#include "XlFontData.h"
#include "XlOperators.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

namespace {

using T = GTrueTypeReader::Table;

// A piece's length travels as a 16-bit value in xlReadFontHeader, so 65535 bytes is the most one
// operator can announce. sendHeaderBlock splits longer data at this size.
constexpr std::uint32_t maxHeaderPiece = 65535;
constexpr std::uint32_t bitScaleFlag = 0x10000;
// A record's set of marked codes holds two kinds of entry: character codes up to 0xFFFF and the
// glyph indexes already sent. The offset keeps them apart, so glyph 5 is marked as 0x10005 and
// cannot be taken for character 5.
constexpr std::uint32_t glyphMark = 0x10000;
// Glyph 0 and the components of composite glyphs are sent under this code. They do not stand for a
// character of the text, and the glyph index in the character header tells them apart.
constexpr std::uint16_t glyphZeroCode = 0xFFFF;
constexpr int maxGlyphDepth = glyfcomponents::maxDepth;
// Emboldening sent when the requested weight is above the weight of the font in hand; otherwise 0
// is sent.
constexpr float boldValue = 0.015f;
// Horizontal shear that slants an upright font when italic was requested. It applies to TrueType
// downloads and scalable resident fonts; bitmap downloads are sent unslanted.
constexpr float italicShear = 0.31623f;

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::uint32_t v)
{
    rwbytes::appendBe16(b, v);
}
void put32(Bytes& b, std::uint32_t v)
{
    rwbytes::appendBe32(b, v);
}

// The result points into the string's own storage, so it must be used before the string changes or
// goes away. Callers pass the length separately.
const std::uint8_t* nameBytes(const RWCString& s)
{
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// A scale of 0 counts as 1, so an unset scale neither collapses the characters nor keeps a
// fixed-size printer font from matching.
float unitScale(float v)
{
    return v == 0.0f ? 1.0f : v;
}

// Characters declared in a header: the font's range, at most 1,024; the
// pages and extra kilobytes the estimates charge for them.
struct Declared {
    std::uint16_t count;
    std::uint32_t pages;
    std::uint32_t extra;
};
// With first 32 and last 255 the range is 224, giving {224, 1, 0}. With first 0 and last 65535 it
// is 65536, cut to 1024, giving {1024, 4, 1}. A reversed range ends at 0. The cap also lets the
// count fit the 16-bit signed font id that it becomes.
Declared declaredCharacters(std::uint16_t first, std::uint16_t last)
{
    // A font that reports no range at all (last code 0) may hold anything.
    const std::int32_t range = last == 0 ? 1024 : std::int32_t{last} - std::int32_t{first} + 1;
    const auto n = static_cast<std::uint16_t>(std::clamp(range, 0, 1024));
    // The extra kilobyte begins at exactly 256 characters: 256 gives (256 + 255) / 256 = 1 page
    // plus 1 extra, while 255 gives one page and no extra.
    if (n >= 256)
        return {n, (n + 255u) / 256u, 1};
    return {n, 1, 0};
}

// GC segments.
Bytes gcSegment(int regions)
{
    // Two tag bytes, a 32-bit length that counts what follows it, then 16-bit words: three fixed
    // ones and three for each region. That makes 6, 12 and 24 bytes for 0, 1 and 3 regions. An
    // argument other than 0 or 1 yields the three-region form, so the lengths must be changed
    // together with the words.
    Bytes b{0x47, 0x43};
    if (regions == 0) {
        put32(b, 6);
        put16(b, 0);
        put16(b, 0xFFFF);
        put16(b, 0);
    } else if (regions == 1) {
        put32(b, 12);
        put16(b, 0);
        put16(b, 0xFFFF);
        put16(b, 1);
        put16(b, 0);
        put16(b, 0xFF);
        put16(b, 0xA5);
    } else {
        put32(b, 24);
        put16(b, 0);
        put16(b, 0xFFFF);
        put16(b, 3);
        // Each region is a first code, a last code and a replacement code. The three regions share
        // the replacement 0xFF65, which sendInitialGlyphs downloads in advance for the fonts that
        // get this form.
        for (auto [a, z] : {std::pair{0x20, 0x7D}, {0x203E, 0x203E}, {0xFF61, 0xFF9F}}) {
            put16(b, a);
            put16(b, z);
            put16(b, 0xFF65);
        }
    }
    return b;
}

using Ranges = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The length covers the 16-bit range count and four bytes per range, but not the tag or the length
// field itself. The four ranges of ve4 give 2 + 4 * 4 = 18.
Bytes veSegment(const Ranges& ranges)
{
    Bytes b{0x56, 0x45};
    put32(b, rwbytes::clampTo<std::uint32_t>(2 + 4 * ranges.size()));
    put16(b, rwbytes::clampTo<std::uint32_t>(ranges.size()));
    for (auto [a, z] : ranges) {
        put16(b, a);
        put16(b, z);
    }
    return b;
}

// A name ending in a hexadecimal code is a single range from 0 to that code. In ve23, ve13, ve12
// and ve4 the number is how many ranges the list holds. The ranges are kept ascending and without
// overlap.
const Ranges ve00FF{{0x0000, 0x00FF}};
const Ranges ve007F{{0x0000, 0x007F}};
const Ranges ve23{{0x0000, 0x00A6}, {0x00A9, 0x00AF}, {0x00B2, 0x00B3}, {0x00B5, 0x00B5}, {0x00B7, 0x00F6},
                  {0x00F8, 0x00FF}, {0x20A9, 0x20A9}, {0x2195, 0x2195}, {0x21B5, 0x21B5}, {0x22A0, 0x22A0},
                  {0x2550, 0x2551}, {0x2554, 0x2554}, {0x2557, 0x2557}, {0x255A, 0x255A}, {0x255D, 0x255D},
                  {0x2560, 0x2560}, {0x2563, 0x2563}, {0x2566, 0x2566}, {0x2569, 0x2569}, {0x256C, 0x256C},
                  {0x2591, 0x2592}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
const Ranges ve13{{0x0000, 0x00A6}, {0x00A9, 0x00AF}, {0x00B2, 0x00DF}, {0x00E2, 0x00E7}, {0x00EB, 0x00EB},
                  {0x00EE, 0x00F1}, {0x00F4, 0x00F6}, {0x00F8, 0x00F8}, {0x00FB, 0x00FB}, {0x00FD, 0x00FF},
                  {0x20A9, 0x20A9}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
const Ranges ve12{{0x0000, 0x00A1}, {0x00A4, 0x00A4}, {0x00A6, 0x00A6}, {0x00A9, 0x00AF},
                  {0x00B2, 0x00B3}, {0x00B6, 0x00B6}, {0x00B9, 0x00D6}, {0x00D8, 0x00F6},
                  {0x00F8, 0x00FF}, {0x20A9, 0x20A9}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};
const Ranges ve4{{0x0000, 0x00FF}, {0x20A9, 0x20A9}, {0xFF60, 0xFFDF}, {0xFFE7, 0xFFFF}};

// The VE ranges of a vertical font; null when the combination has none.
const Ranges* verticalRanges(std::int32_t characterSet, std::int32_t encoding)
{
    const auto in = [](std::int32_t v, std::initializer_list<std::int32_t> set) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    // The font's character set picks the case and the text's encoding picks the list within it.
    // Character set 18 with encoding 19 gives ve007F, with 16 gives ve13, and with anything else
    // null, on which sendTrueTypeHeader writes no VE segment. Character set 16 and the default
    // case ignore the encoding.
    switch (characterSet) {
    case 17:
        return encoding == 17 ? &ve00FF : encoding == 16 ? &ve23 : nullptr;
    case 23:
        return encoding == 23 ? &ve007F : encoding == 16 ? &ve12 : nullptr;
    case 18:
    case 19:
        return in(encoding, {18, 19}) ? &ve007F : encoding == 16 ? &ve13 : nullptr;
    case 20:
    case 21:
    case 22:
        return in(encoding, {20, 21, 22}) ? &ve007F : encoding == 16 ? &ve4 : nullptr;
    case 16:
        return &ve4;
    default:
        return &ve007F;
    }
}

/// The codes of an encoding-1 text as single bytes in the printer font's
/// own symbol set: a code past a byte has no place there and prints nothing.
GTextString ownCodes(const GTextString& text, std::int32_t symbolSet)
{
    const std::uint16_t n = rwbytes::clampTo<std::uint16_t>(text.length());
    std::vector<std::uint8_t> bytes(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        const std::uint16_t c = text.codeAt(i);
        // Writing 0 in place of a wide code, rather than dropping it, keeps the positions, so the
        // escapements that writeText takes by index still belong to the right characters. Code
        // 0x41 stays 0x41, while 0x3042 becomes 0.
        bytes[i] = static_cast<std::uint8_t>(c < 256 ? c : 0);
    }
    return GTextString(GArrayBuffer<std::uint8_t>::copyOf(bytes.data(), n), n, symbolSet);
}

} // namespace

// ---- Objects and counters ---------------------------------------------------------

void GZephrin::createFontObjects()
{
    // Each object is made only when absent, so chooseRecord can call this for every text. Later
    // code casts both to the Zephrin types without a check, so whatever is installed here must be
    // of those types.
    if (!downloadedFontList())
        setDownloadedFontList(new GZephrinDownloadedFontList);
    if (!charCodeMap())
        setCharCodeMap(new GZephrinCodeMap);
}

// The counter lives in back-end word 0 and is raised before it is returned. Records are stamped
// with it on download and again on use, so a smaller number means a font used longer ago;
// freePrinterMemory relies on that order.
std::uint32_t GZephrin::nextSequence()
{
    const std::uint32_t next = backEndWord(0) + 1;
    setBackEndWord(0, next);
    return next;
}

// The running number in back-end word 1 comes first in the name, which keeps two downloads of the
// same face distinct. Number 7, kind "TT" and face "Sans" give "7TTSans".
RWCString GZephrin::nextDownloadName(const char* kind, const RWCString& face)
{
    const std::uint32_t number = backEndWord(1) + 1;
    setBackEndWord(1, number);
    // The number takes up to 10 digits, which leaves 13 characters for the kind and one for the
    // terminator. The string is built from the length snprintf reports, which is the untruncated
    // one, so the kind must stay within that room.
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%u%s", number, kind);
    RWCString name(text, static_cast<std::size_t>(std::max(n, 0)));
    name += face;
    return name;
}

// ---- Printer-language operations -------------------------------------------------

void GZephrin::removeFont(const RWCString& name)
{
    ++fontGeneration_;
    if (stream_)
        xlRemoveFont(stream_, nameBytes(name), rwbytes::clampTo<std::uint32_t>(name.length()));
    // The cached selection must forget a removed font. Otherwise a later download under the same
    // name and size would look already selected, and selectFont would not send the font operator
    // for it.
    if (name == fontSelection_.name)
        fontSelection_.name = RWCString("No Font");
}

// Tries the list as a whole first and then, for a composite, its members; the first description
// that passes the test wins. listOut is written only on a match, so a caller may read it only when
// the result is not null.
const GDeviceFontDescription* GZephrin::findDeviceFont(GFont& font, const GDeviceFontList** listOut)
{
    setHasDeviceFonts(1);
    GObject* lists = deviceFontList();
    if (!lists)
        return nullptr;
    struct Want {
        const GFontInfo* info;
    } want{&font.info()};
    // The test captures nothing and receives the wanted font through the user pointer, so want
    // must outlive the searches below.
    const auto test = [](const GDeviceFontDescription& d, void* user) -> std::int32_t {
        const GFontInfo& f = *static_cast<Want*>(user)->info;
        // Italic is compared as set or not set, because the two sides may use different nonzero
        // values for it.
        if (d.weight() != f.weight || (d.italic() != 0) != (f.italic != 0) || d.faceName() != f.faceName)
            return 0;
        const GSymbolSetVector* sets = d.symbolSets();
        if (!sets || !sets->contains(f.characterSet))
            return 0;
        if (d.scalability() != 0)
            return 1;
        // A font that cannot be scaled matches only at its own height and without stretching,
        // since the printer could not reach another size. Scalable fonts have already passed at
        // any height.
        return d.height() == f.height && unitScale(f.xScale) == 1.0f && unitScale(f.yScale) == 1.0f ? 1 : 0;
    };
    const auto search = [&](const GObject* o) -> const GDeviceFontDescription* {
        const auto* list = dynamic_cast<const GDeviceFontList*>(o);
        const GDeviceFontDescription* found = nullptr;
        if (list && list->findDescription(test, &want, found) && found) {
            if (listOut)
                *listOut = list;
            return found;
        }
        return nullptr;
    };
    if (const auto* d = search(lists))
        return d;
    // Members are searched one level deep: a composite inside a composite is tested as a plain
    // list and its own members are not visited.
    if (lists->isComposite()) {
        std::unique_ptr<GObjectIterator> it(lists->newIterator());
        while (it && (*it)())
            if (const auto* d = search(it->key()))
                return d;
    }
    return nullptr;
}

// The result starts from what the font can supply: 0x10 for TrueType data, and either 0x20 for
// bitmaps or 4 without them. A TrueType font without bitmaps thus returns 0x14 before printer
// fonts are looked at. With bitmaps, a matching printer font replaces the whole value by 0x48
// (location 4 to 6) or 8.
std::int32_t GZephrin::classifyFont(GFont* font)
{
    if (!font)
        return 4;
    const std::uint16_t kinds = font->downloadKinds();
    std::int32_t result = (kinds & GFontImp::trueTypeData) ? 0x10 : 0;
    result |= (kinds & GFontImp::bitmapGlyphs) ? 0x20 : 4;
    if (result & 4)
        return result;
    if (const GDeviceFontDescription* d = findDeviceFont(*font, nullptr))
        result = d->location() >= 4 && d->location() <= 6 ? 0x48 : 8;
    return result;
}

std::int32_t GZephrin::matchDeviceFont(GFont* font, std::int32_t mode, std::int32_t which,
                                       const char*& nameOut, std::int32_t, std::int32_t,
                                       GDeviceFontDescription* descriptionOut)
{
    // Cleared first, so the early returns below leave the caller with null rather than an old
    // pointer. When it is set, it points into a string obtained from the font list and is not the
    // caller's to free.
    nameOut = nullptr;
    std::int32_t result = mode == 0 ? 0x20 : (mode == 1 || mode == 2) ? 0x30 : 4;
    if (result == 4 || !font)
        return result;
    const GDeviceFontList* list = nullptr;
    const GDeviceFontDescription* d = findDeviceFont(*font, &list);
    if (!d)
        return result;
    const RWCString* name = nullptr;
    // No null check on list is needed: findDeviceFont fills it whenever it returns a description.
    // With which 0 the name goes by the description's name id, with 1 by the font's character set;
    // other values leave it null.
    if (which == 0 && d->nameId() != 0)
        name = list->stringForId(d->nameId());
    else if (which == 1)
        name = list->stringForKey(static_cast<std::uint32_t>(font->characterSet()));
    if (name)
        nameOut = name->data();
    if (descriptionOut)
        *descriptionOut = *d;
    return d->location() >= 4 && d->location() <= 6 ? 0x48 : 8;
}

// ---- Choosing the way ----------------------------------------------------------------

GDownloadedFontRef* GZephrin::chooseRecord(GFont& font, std::int32_t encoding)
{
    // The list is used without a null check further down, so it must exist first. The order of
    // choice is the record the font holds, a matching one in the list, a printer font, and last a
    // new download. Each step costs more printer memory or output than the one before it.
    createFontObjects();
    // Records live on the implementation: a font without one prints nothing.
    if (!font.implementation())
        return nullptr;
    if (GDownloadedFontRef* held = font.downloadedFont()) {
        // A record another back-end made stays with that back-end's list;
        // one that holds another encoding's codes stays in the list.
        if (held->isValid() && held->font()->backEnd() == this &&
            GDownloadedFontList::holdsGlyphsFor(*held, font.info(), 0, encoding))
            return held;
        // takeDownloadedFont hands the record over, so it is deleted here. The list works with its
        // own clone, so that entry outlives this one.
        delete font.takeDownloadedFont();
    }
    auto* list = static_cast<GZephrinDownloadedFontList*>(downloadedFontList());
    if (GDownloadedFontRef* found = list->findFor(font, encoding))
        return found;
    // Codes of encoding 1 are a printer font's own codes in its own symbol
    // set; only a TrueType font's are glyph indexes, which no printer font has.
    if (encoding != 1 || !(font.downloadKinds() & GFontImp::trueTypeData))
        if (GDownloadedFontRef* resident = matchResident(font))
            return resident;
    // Texts of encoding 1 and 16 to 23 are downloaded under encoding 2, whose codes come from the
    // code map; others keep their own. Encoding 17 becomes 2 and encoding 0 stays 0. The text's
    // encoding goes along separately, because the glyph key and the vertical ranges still depend
    // on it.
    const std::int32_t downloadEncoding =
        (encoding == 1 || (encoding >= 16 && encoding <= 23)) ? 2 : encoding;
    return createDownload(font, downloadEncoding, encoding);
}

GDownloadedFontRef* GZephrin::matchResident(GFont& font)
{
    if (font.requestFlags() & GFontRequest::noDeviceFont)
        return nullptr;
    const GDeviceFontDescription* d = findDeviceFont(font, nullptr);
    if (!d)
        return nullptr;
    auto* record = new GZephrinDownloadedFontRef(this);
    // A resident font is selected by the printer's own selection string, so it needs no generated
    // name and no header.
    record->setName(d->selectionString());
    record->setKind(GDownloadedFont::residentFont);
    record->setDescription(const_cast<GDeviceFontDescription*>(d));
    // Same charge as for a download, but without the cap of 1,024 characters. A range of 32 to 255
    // is 224 characters, 1 page and no extra; 32 to 288 is 257 characters, 2 pages and 1 extra. A
    // reversed range costs no page at all.
    const std::int32_t characters = std::int32_t{font.lastChar()} - std::int32_t{font.firstChar()} + 1;
    const std::uint32_t pages = characters > 0 ? static_cast<std::uint32_t>((characters + 255) / 256) : 0;
    const std::uint32_t extra = characters > 255 ? 1 : 0;
    record->addMemory((memoryBudget().downloadOverheadKB() + pages + extra) * 1024u);
    // The list gets a clone and the font the record itself, so each can delete its own. The clone
    // is taken last so that it carries the fields set above.
    downloadedFontList()->append(font.info(), font.request(), record->clone());
    return font.setDownloadedFont(record);
}

GDownloadedFontRef* GZephrin::createDownload(GFont& font, std::int32_t encoding, std::int32_t textEncoding)
{
    const std::uint16_t kinds = font.downloadKinds();
    const bool trueType = (kinds & GFontImp::trueTypeData) != 0;
    const bool bitmap = (kinds & GFontImp::bitmapGlyphs) != 0;
    if (!trueType && !bitmap)
        return nullptr;

    // Fills the record before any font data is sent, because the header functions read its name
    // and encoding.
    auto* record = new GZephrinDownloadedFontRef(this);
    record->setName(nextDownloadName(trueType ? "TT" : "BM", font.faceName()));
    record->setKind(trueType ? GDownloadedFont::trueTypeFont : GDownloadedFont::bitmapFont);
    record->setEncoding(encoding);
    record->font()->setGlyphKey(GDownloadedFontList::fontSourceOf(font), textEncoding);
    // From here the font owns the record, so none of the paths below has to delete it.
    font.setDownloadedFont(record);

    bool sent = false;
    if (trueType) {
        auto* tt = dynamic_cast<GTTFont*>(&font);
        sent = tt && sendTrueTypeHeader(*tt, *record, textEncoding);
        if (sent) {
            sendInitialGlyphs(*tt, *record);
        } else if (bitmap) {
            // A font whose tables do not make a header still prints as bitmaps.
            record->setName(nextDownloadName("BM", font.faceName()));
            // Turning the kind to bitmap makes the block further down send a bitmap header. The
            // record also took a fresh name, so the number used for the TrueType name is simply
            // passed over.
            record->setKind(GDownloadedFont::bitmapFont);
        } else {
            // Font id 0 marks a font that cannot be printed; sendTrueTypeGlyphs and
            // visitTextStringGraphic both skip it. It has to be set explicitly, since
            // sendTrueTypeHeader may have stored a count in the record before it returned false.
            record->setFontId(0);
            record->setSequence(nextSequence());
        }
    }
    // Reached both by fonts that have only bitmaps and by TrueType fonts that fell back above, so
    // it tests the record's kind and not the font's.
    if (record->kind() == GDownloadedFont::bitmapFont) {
        float x = 1.0f, y = 1.0f;
        bitmapScale(font, x, y);
        const GScaledFont scaled(font, x, y);
        sendBitmapHeader(scaled, *record);
    }
    // Appended after the header has been sent, so that the clone starts with the font id, memory
    // and sequence number the header gave the record.
    downloadedFontList()->append(font.info(), font.request(), record->clone());
    return record;
}

void GZephrin::bitmapScale(GFont& font, float& x, float& y)
{
    // Set before the tests, so that each early return leaves the bitmaps unscaled. Scales come
    // from the graphic state's transform, and only for requests carrying bitScaleFlag. Header and
    // characters are both scaled through this function, and must agree.
    x = 1.0f;
    y = 1.0f;
    if (!(font.request().requestValue2 & bitScaleFlag))
        return;
    GAttribute* graphic = stateFor(SettingKey::graphicState);
    auto* transform =
        graphic ? dynamic_cast<GTransformAttribute*>(graphic->findByClassId(GClassId::GTransformAttribute))
                : nullptr;
    if (!transform)
        return;
    GScaleFactors scale;
    transform->scale(scale);
    x = unitScale(scale.x());
    y = unitScale(scale.y());
}

// ---- Memory --------------------------------------------------------------------------

void GZephrin::freePrinterMemory(std::uint64_t bytes, const RWCString& keep)
{
    // Unloads one font at a time, oldest first, and checks the budget again after each. It may
    // return with less than was asked for, when nothing more can go, and callers then send anyway.
    // The font named by keep is the one about to receive characters, so it must not be unloaded to
    // make its own room.
    auto* list = static_cast<GZephrinDownloadedFontList*>(downloadedFontList());
    // Only downloads this page has not used go: one the page draws with is
    // needed again before the page ends, so unloading it frees nothing the
    // page could use and only sends it once more (with the default budget a
    // single font's estimate exceeds the whole printer, and every line in
    // another face would unload and resend the rest).
    while (list && memoryBudget().available() < bytes)
        if (list->unloadOldestBefore(pageFirstSequence_, keep) == 0)
            break;
}

void GZephrin::restartCodeMap()
{
    // Every code a download of encoding 2 holds came from the map: those
    // downloads start again with it.
    auto* list = static_cast<GZephrinDownloadedFontList*>(downloadedFontList());
    // The downloads must go before the map is cleared: afterwards the map may give the same code
    // to another character, and a font still loaded would print the old glyph for it. Callers
    // restart before converting a text, never in the middle of one, so a line's codes come from a
    // single state of the map.
    list->unloadEncoding(GTextString::downloadedFontEncoding);
    ++fontGeneration_;
    charCodeMap()->clear();
}

// ---- Font headers ------------------------------------------------------------------

void GZephrin::sendHeaderBlock(const std::uint8_t* data, std::uint32_t length, std::uint32_t padding)
{
    static constexpr std::uint8_t zeros[4] = {0, 0, 0, 0};
    // The comparison is strict, so exactly 65535 bytes still go out as one last piece. A block of
    // 70000 bytes becomes 65535 and then 4465.
    while (length > maxHeaderPiece) {
        xlReadFontHeader(stream_, static_cast<std::uint16_t>(maxHeaderPiece));
        xlWriteDataLength(stream_, maxHeaderPiece);
        xlWriteRawBytes(stream_, data, maxHeaderPiece);
        data += maxHeaderPiece;
        length -= maxHeaderPiece;
    }
    // The padding joins the last piece if both fit. With 65534 bytes and 2 of padding the sum is
    // 65536, one too many, so the zeros get an operator of their own. With neither data nor
    // padding nothing is written.
    const bool padTogether = length + padding <= maxHeaderPiece;
    const std::uint32_t last = length + (padTogether ? padding : 0);
    if (last > 0) {
        xlReadFontHeader(stream_, static_cast<std::uint16_t>(last));
        xlWriteDataLength(stream_, last);
        xlWriteRawBytes(stream_, data, length);
        if (padTogether && padding)
            xlWriteRawBytes(stream_, zeros, padding);
    }
    // The padding cannot be 0 here: length is at most maxHeaderPiece after the loop, so only added
    // padding can push the sum over it.
    if (!padTogether) {
        xlReadFontHeader(stream_, static_cast<std::uint16_t>(padding));
        xlWriteDataLength(stream_, padding);
        xlWriteRawBytes(stream_, zeros, padding);
    }
}

// Every check that can fail comes before xlBeginFontHeader, so a false result leaves no partial
// header in the stream. The record's user value and font id may have changed by then. The encoding
// parameter is the text's, which can differ from the record's.
bool GZephrin::sendTrueTypeHeader(GTTFont& font, GZephrinDownloadedFontRef& record, std::int32_t encoding)
{
    std::uint16_t glyphs = 0;
    std::int16_t descender = 0;
    const bool vertical = font.isVertical() != 0;
    // hhea and hmtx are required although they are not sent: each character carries its own
    // metrics, and those are read from these tables. The descender matters only to vertical fonts,
    // for the VR segment.
    if (font.tableSize(T::head) == 0 || font.tableSize(T::maxp) == 0 || font.tableSize(T::hhea) == 0 ||
        font.tableSize(T::hmtx) == 0 || !font.glyphCount(glyphs) ||
        (vertical && !font.typoDescender(descender)))
        return false;

    // Tables in tag order, gdir listed empty among them.
    static constexpr std::pair<const char*, std::uint32_t> listed[] = {
        {"cvt ", T::cvt}, {"fpgm", T::fpgm}, {"gdir", T::gdir}, {"head", T::head}, {"maxp", T::maxp}, {"prep", T::prep}};
    std::array<Bytes, std::size(listed)> data;
    std::vector<sfntsubset::Table> tables;
    for (std::size_t i = 0; i < std::size(listed); ++i) {
        const auto [name, index] = listed[i];
        const std::uint32_t tag = sfntsubset::tagOf(name);
        if (index == T::gdir) {
            tables.push_back({tag, {}, sfntsubset::Listing::tagOnly});
            continue;
        }
        // head and maxp must yield data or the header fails. cvt, fpgm and prep are optional and
        // are left out of the directory when empty.
        const bool required = index == T::head || index == T::maxp;
        if (font.tableSize(index))
            data[i] = sfntsubset::wholeTable(font, index);
        if (data[i].empty() && required)
            return false;
        if (!data[i].empty())
            tables.push_back({tag, data[i], sfntsubset::Listing::withData});
    }

    // sendTrueTypeGlyph reads this value to choose between the 10-byte and the 12-byte character
    // header, so it has to be settled before the first glyph. A vertical font lacking vhea or vmtx
    // gets the horizontal form.
    record.setUserValue(vertical && font.tableSize(T::vhea) && font.tableSize(T::vmtx)
                            ? GZephrinDownloadedFont::verticalMetrics
                            : 0);
    const Declared declared = declaredCharacters(font.firstChar(), font.lastChar());
    // The declared count doubles as the font id. sendTrueTypeGlyphs later uses it as the number of
    // characters the font may hold.
    record.setFontId(static_cast<std::int16_t>(declared.count));

    // The GT segment states its size in 32 bits, so anything larger cannot be described and is
    // refused.
    const std::uint64_t segmentSize = sfntsubset::fileSize(tables);
    if (segmentSize > 0xFFFFFFFFull)
        return false;
    // Kilobytes for overhead, pages and extra, plus four bytes for each glyph in the font. For 224
    // declared characters and 500 glyphs that is (overhead + 1) * 1024 + 2000 bytes.
    const std::uint64_t estimate =
        (std::uint64_t{memoryBudget().downloadOverheadKB()} + declared.pages + declared.extra) * 1024u +
        4ull * glyphs;
    freePrinterMemory(estimate + segmentSize + 682);

    // Taken before the first header operator, so that the difference at the end is the number of
    // bytes this header put into the stream.
    const std::int64_t before = stream_->total;
    xlBeginFontHeader(stream_, nameBytes(record.name()),
                      rwbytes::clampTo<std::uint32_t>(record.name().length()), 0);
    // Eight bytes in all: two zeros, the symbol set, 0x01 for TrueType outlines, a zero and the
    // character count. sendBitmapHeader writes the same layout with 0xFE in the fifth place.
    Bytes head{0, 0};
    put16(head, xlSymbolSetOf(record.encoding()));
    head.push_back(0x01);
    head.push_back(0x00);
    put16(head, declared.count);
    sendHeaderBlock(head.data(), rwbytes::clampTo<std::uint32_t>(head.size()));

    // The printer takes directory lengths with their padding and no checksums.
    const sfntsubset::Subset sfnt = sfntsubset::build(tables, {.checksums = false, .paddedLengths = true});
    Bytes directory{0x47, 0x54};
    // The stated size covers the directory and the padded tables together, although they go out as
    // separate blocks. The tables below must therefore follow without another segment between
    // them.
    put32(directory, static_cast<std::uint32_t>(segmentSize));
    directory.insert(directory.end(), sfnt.bytes.begin(), sfnt.bytes.begin() + sfnt.directoryEnd);
    sendHeaderBlock(directory.data(), rwbytes::clampTo<std::uint32_t>(directory.size()));
    // Each table is sent with the zeros that bring it to its padded length, such as 3 for a table
    // of 53 bytes. Entries of length 0, like gdir, are in the directory only.
    for (const sfntsubset::Placement& p : sfnt.placements)
        if (p.length != 0)
            sendHeaderBlock(sfnt.bytes.data() + p.offset, p.length,
                            static_cast<std::uint32_t>(sfntsubset::padded(p.length)) - p.length);

    const std::int32_t characterSet = font.characterSet();
    const std::int32_t recordEncoding = record.encoding();
    // Fonts of a character set other than 17 get the segment without regions. For 17 the form
    // follows the record's encoding, and an encoding not listed gets no GC segment.
    const Bytes gc = characterSet != 17                              ? gcSegment(0)
                     : (recordEncoding == 17 || recordEncoding == 2) ? gcSegment(1)
                     : recordEncoding == 16                          ? gcSegment(3)
                                                                     : Bytes{};
    if (!gc.empty())
        sendHeaderBlock(gc.data(), rwbytes::clampTo<std::uint32_t>(gc.size()));
    if (vertical) {
        // This takes the text's encoding, since the record's has often been changed to 2 by
        // chooseRecord. With character set 17 a text encoding of 17 gives ve00FF, while 2 would
        // give no ranges.
        if (const Ranges* ranges = verticalRanges(characterSet, encoding)) {
            const Bytes ve = veSegment(*ranges);
            sendHeaderBlock(ve.data(), rwbytes::clampTo<std::uint32_t>(ve.size()));
        }
        if (descender != -36) {
            Bytes vr{0x56, 0x52};
            put32(vr, 4);
            put16(vr, 0);
            // The cast keeps the two's complement bits of the signed value: a descender of -120 is
            // written as 0xFF88.
            put16(vr, static_cast<std::uint16_t>(descender));
            sendHeaderBlock(vr.data(), rwbytes::clampTo<std::uint32_t>(vr.size()));
        }
    }
    // A segment with tag 0xFFFF and length 0 closes the list, so it has to come last.
    static constexpr std::uint8_t nullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};
    sendHeaderBlock(nullSegment, sizeof nullSegment);
    xlEndFontHeader(stream_);

    // The record is charged for the bytes sent and for the estimate. This also leaves its memory
    // nonzero, which sendTrueTypeGlyphs takes as the sign that the header is on the printer.
    record.addMemory(static_cast<std::uint32_t>(stream_->total - before));
    record.addMemory(rwbytes::clampTo<std::uint32_t>(estimate + 650));
    record.setSequence(nextSequence());
    return true;
}

void GZephrin::sendInitialGlyphs(GTTFont& font, GZephrinDownloadedFontRef& record)
{
    const std::int64_t before = stream_->total;
    // Starts as true because the character block is opened right here, so sendTrueTypeGlyph must
    // not open another.
    bool begun = true;
    xlBeginChar(stream_, nameBytes(record.name()), rwbytes::clampTo<std::uint32_t>(record.name().length()));
    (void)sendTrueTypeGlyph(font, record, 0, glyphZeroCode, begun, 0);
    // Marked so that a text code of 0xFFFF is not taken for a missing character and sent over
    // glyph 0. It is not added to the glyph count.
    record.markCode(glyphZeroCode);
    if (font.characterSet() == 17) {
        const std::int32_t e = record.encoding();
        std::uint16_t code = 0;
        std::int32_t lookup = 0;
        // These are the codes that gcSegment names as replacements for the same record encodings:
        // 0xA5 for 2 and 17, 0xFF65 for 16. The header refers to them, so their glyph is sent
        // before any text needs it.
        if (e == 2 || e == 17) {
            code = 0xA5;
            lookup = 17;
        } else if (e == 16) {
            code = 0xFF65;
            lookup = 16;
        }
        if (code) {
            (void)sendTrueTypeGlyph(font, record, font.glyphIndex(code, lookup), code, begun, 0);
            record.markCode(code);
            record.addGlyphs(1);
        }
    }
    xlEndChar(stream_);
    record.addMemory(static_cast<std::uint32_t>(stream_->total - before));
}

bool GZephrin::sendTrueTypeGlyph(GTTFont& font, GZephrinDownloadedFontRef& record, std::uint16_t glyph,
                                 std::uint16_t code, bool& begun, int depth)
{
    // Marked before anything can fail or recurse. Components are checked against this mark, so a
    // part shared by several glyphs is sent once and a glyph that names itself does not loop.
    // Top-level calls do not check it: one glyph may be needed under two character codes.
    record.markCode(glyphMark + glyph);
    GDataBuffer* raw = nullptr;
    const std::uint32_t reported = font.glyphData(kCacheUsed, glyph, raw);
    std::unique_ptr<GDataBuffer> owned(raw);
    // Never trusts the reported size beyond the buffer that came with it. A glyph without data,
    // such as a space, gets length 0 and goes out as a header alone, so that its advance is still
    // known.
    const std::uint32_t length = raw && raw->data() ? std::min(reported, raw->length()) : 0;
    const std::uint8_t* data = length ? raw->data() : nullptr;

    const bool vertical = record.userValue() == GZephrinDownloadedFont::verticalMetrics;
    std::uint16_t advance = 0, verticalAdvance = 0;
    std::int16_t bearing = 0, topBearing = 0;
    // A glyph without metrics, or too long for the record's size field, is
    // left out whole: a character header without its outline would not match.
    if (!font.horizontalMetrics(glyph, advance, bearing) ||
        (vertical && !font.verticalMetrics(glyph, verticalAdvance, topBearing)))
        return false;
    const std::uint32_t headerSize = vertical ? 12 : 10;
    // The size field counts everything after the first two header bytes, itself included. An
    // outline of 100 bytes gives 108, or 110 in the vertical form. The longest outline that fits
    // the 10-byte header is 65527 bytes.
    if (length + headerSize - 2 > 0xFFFF)
        return false;

    // The block is opened only when a glyph is really going out. The flag is shared with the
    // caller and with the recursive calls, so one block holds them all, and the caller closes it
    // if the flag is set.
    if (!begun) {
        xlBeginChar(stream_, nameBytes(record.name()),
                    rwbytes::clampTo<std::uint32_t>(record.name().length()));
        begun = true;
    }
    Bytes header{0x01, static_cast<std::uint8_t>(vertical ? 2 : 1)};
    put16(header, length + headerSize - 2);
    put16(header, static_cast<std::uint16_t>(bearing));
    put16(header, advance);
    if (vertical)
        put16(header, static_cast<std::uint16_t>(topBearing));
    put16(header, glyph);
    xlReadChar(stream_, code, length + headerSize);
    xlWriteDataLength(stream_, length + headerSize);
    xlWriteRawBytes(stream_, header.data(), headerSize);
    if (length) {
        // The header carries this glyph's own metrics. A component's, named
        // by the use-my-metrics flag, would take their place, and some
        // interpreters then move the whole glyph left by that component's
        // side bearing; the glyph's metrics are the same by the font's rules.
        std::vector<std::uint8_t> outline(data, data + length);
        glyfcomponents::clearUseMyMetrics(outline);
        xlWriteRawBytes(stream_, outline.data(), length);
    }

    // Parts follow their composite in the same character block. A part that fails is passed over
    // and does not undo the glyph already sent. The depth limit ends chains that the marks alone
    // would let grow long.
    if (depth < maxGlyphDepth && data) {
        const auto parts =
            glyfcomponents::readComponents(std::span<const std::uint8_t>(data, length)).glyphs();
        for (std::uint16_t part : parts)
            if (!record.hasCode(glyphMark + part))
                (void)sendTrueTypeGlyph(font, record, part, glyphZeroCode, begun, depth + 1);
    }
    return true;
}

namespace {

// How many of the first `n` codes the downloaded font lacks, and where the
// first of them is. A line repeats its letters: a code found downloaded is
// not asked for again.
template <typename Code>
void countMissing(const Code* codes, std::uint32_t count, std::uint32_t n, const GDownloadedFontRef& record,
                  std::uint32_t& missing, std::uint32_t& first)
{
    // One bit for each code below 256, in four 64-bit words: code 65 is bit 1 of word 1. Only
    // codes found in the record are noted. A missing letter counts each time it occurs, so missing
    // is an upper limit, not a number of distinct characters.
    std::array<std::uint64_t, 4> present{};
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t code = i < count ? codes[i] : 0;
        const bool low = code < 256;
        if (low && (present[code >> 6] >> (code & 63) & 1) != 0)
            continue;
        if (!record.hasCode(code)) {
            ++missing;
            first = std::min(first, i);
        } else if (low) {
            present[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    }
}

} // namespace

void GZephrin::sendTrueTypeGlyphs(GTTFont& font, GZephrinDownloadedFontRef& record, const GTextString& text,
                                  const GTextString& mapped)
{
    const std::uint32_t n = mapped.length();
    std::uint32_t missing = 0;
    std::uint32_t first = n; // the characters before it were all downloaded
    // Every character of every line passes here: the codes are read in
    // place, as codeAt reads them (0 past the codes or without any).
    if (const auto* bytes = mapped.codeSize() == 1 ? mapped.bytes() : nullptr)
        countMissing(bytes->data(), bytes->count(), n, record, missing, first);
    else if (const auto* words = mapped.codeSize() == 2 ? mapped.words() : nullptr)
        countMissing(words->data(), words->count(), n, record, missing, first);
    else
        countMissing(static_cast<const std::uint16_t*>(nullptr), 0, n, record, missing, first);
    // Font id 0 means that no header could be built, so there is nothing to add characters to.
    if (missing == 0 || record.fontId() == 0)
        return;
    // The font must not hold more characters than its header declared. With 224 declared, 220 held
    // and 6 missing, 226 does not fit: the font is unloaded and sent again, now with the
    // characters of this line alone.
    if (std::int32_t{record.fontId()} < std::int32_t(missing) + record.glyphCount()) {
        record.unload();
        missing = n;
        first = 0;
    }
    // Room is asked for at a flat 250 bytes per missing character. Naming this font keeps it
    // loaded while others are removed.
    freePrinterMemory(250ull * missing, record.name());
    if (record.memory() == 0) {
        first = 0; // a font sent anew holds none of the line's characters
        if (!sendTrueTypeHeader(font, record, text.encoding()))
            return;
        sendInitialGlyphs(font, record);
    }
    // Taken after the header and the initial glyphs, which charge their own bytes to the record;
    // starting earlier would count those twice.
    const std::int64_t before = stream_->total;
    bool begun = false;
    for (std::uint32_t i = first; i < n; ++i) {
        const std::uint16_t code = mapped.codeAt(i);
        // Tested again on each turn, because a letter that repeats in the line was marked by its
        // first occurrence.
        if (record.hasCode(code))
            continue;
        record.addGlyphs(1);
        // Marked whether or not a glyph follows, so a character the font lacks is not looked up
        // again for each line.
        record.markCode(code);
        // The glyph is looked up by the original code and sent under the mapped one. A text code
        // 0x3042 mapped to 0x21 finds its glyph by 0x3042, and the printer knows it as 0x21. Both
        // texts must therefore have the same length and order.
        const std::uint16_t glyph = font.glyphIndex(text.codeAt(i), text.encoding());
        if (glyph != 0)
            (void)sendTrueTypeGlyph(font, record, glyph, code, begun, 0);
    }
    if (begun)
        xlEndChar(stream_);
    record.addMemory(static_cast<std::uint32_t>(stream_->total - before));
}

void GZephrin::sendBitmapHeader(const GScaledFont& font, GDownloadedFontRef& record)
{
    const Declared declared = declaredCharacters(font.firstChar(), font.lastChar());
    record.setFontId(static_cast<std::int16_t>(declared.count));
    // As for TrueType, but without the four bytes per glyph: the bitmaps are accounted for when
    // their characters are sent.
    const std::uint64_t estimate =
        (std::uint64_t{memoryBudget().downloadOverheadKB()} + declared.pages + declared.extra) * 1024u;
    freePrinterMemory(estimate + 658);

    xlBeginFontHeader(stream_, nameBytes(record.name()),
                      rwbytes::clampTo<std::uint32_t>(record.name().length()), 0);
    Bytes head{0, 0};
    put16(head, xlSymbolSetOf(record.encoding()));
    head.push_back(0xFE);
    head.push_back(0x00);
    put16(head, declared.count);
    sendHeaderBlock(head.data(), rwbytes::clampTo<std::uint32_t>(head.size()));
    // Four bytes of data: the horizontal and the vertical resolution the bitmaps are made for.
    Bytes br{0x42, 0x52};
    put32(br, 4);
    put16(br, xResolution_);
    put16(br, yResolution_);
    sendHeaderBlock(br.data(), rwbytes::clampTo<std::uint32_t>(br.size()));
    static constexpr std::uint8_t nullSegment[6] = {0xFF, 0xFF, 0, 0, 0, 0};
    sendHeaderBlock(nullSegment, sizeof nullSegment);
    xlEndFontHeader(stream_);
    // The header's own bytes are charged as a fixed amount here, where sendTrueTypeHeader measures
    // the stream.
    record.addMemory(24);
    record.addMemory(rwbytes::clampTo<std::uint32_t>(estimate + 650));
    record.setSequence(nextSequence());
}

void GZephrin::sendBitmapCharacters(const GScaledFont& font, GDownloadedFontRef& record,
                                    const GTextString& text, const GTextString& mapped)
{
    const std::uint32_t n = mapped.length();
    std::uint32_t missing = 0;
    // Repeated letters count each time, as in countMissing, so the total may exceed the number of
    // characters actually sent.
    for (std::uint32_t i = 0; i < n; ++i)
        if (!record.hasCode(mapped.codeAt(i)))
            ++missing;
    if (missing == 0)
        return;
    // Same limit as in sendTrueTypeGlyphs: a font that would outgrow its declared count is dropped
    // and begun again with this line.
    if (std::int32_t{record.fontId()} < std::int32_t(missing) + record.glyphCount()) {
        record.unload();
        missing = n;
    }
    const std::uint64_t height = static_cast<std::uint64_t>(std::max<std::int16_t>(font.height(), 0));
    // Each character is taken as a square bitmap of the font's height: at height 80 that is 80 *
    // 10 = 800 bytes. A negative height was raised to 0 above and asks for no room.
    freePrinterMemory(height * (height / 8) * missing, record.name());
    if (record.memory() == 0)
        sendBitmapHeader(font, record);

    const std::int64_t before = stream_->total;
    bool begun = false;
    Bytes packed;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint16_t code = mapped.codeAt(i);
        if (record.hasCode(code))
            continue;
        record.addGlyphs(1);
        GGlyphMetrics metrics;
        GDataBuffer* raw = nullptr;
        const std::uint32_t size = font.glyph(text.codeAt(i), 1, metrics, raw);
        std::unique_ptr<GDataBuffer> owned(raw);
        // A glyph without a bitmap (a space) has nothing to send, now or later.
        record.markCode(code);
        if (!raw || !raw->data() || size == 0 || metrics.width <= 0 || metrics.height <= 0)
            continue;
        // The glyph rows are padded to 32 bits; characters take byte rows.
        const std::uint32_t width = static_cast<std::uint32_t>(metrics.width);
        const std::uint32_t rows = static_cast<std::uint32_t>(metrics.height);
        // For a width of 35 pixels the source row takes 8 bytes and the row to send (35 + 7) / 8 =
        // 5, so the last 3 bytes of each row are dropped.
        const std::uint32_t stride = GGlyphMetrics::rowBytes(width);
        const std::uint32_t rowBytes = (width + 7) / 8;
        // A buffer too short for the stated rows is skipped, as the copy below would read past its
        // end. The code stays marked, so it is not tried again.
        if (std::uint64_t{stride} * rows > std::min(size, raw->length()))
            continue;
        packed.resize(std::size_t{rowBytes} * rows);
        for (std::uint32_t r = 0; r < rows; ++r)
            std::copy_n(raw->data() + std::size_t{r} * stride, rowBytes,
                        packed.begin() + std::size_t{r} * rowBytes);
        if (!begun) {
            xlBeginChar(stream_, nameBytes(record.name()),
                        rwbytes::clampTo<std::uint32_t>(record.name().length()));
            begun = true;
        }
        // Ten bytes: two zeros, then left, top, width and height. A bitmap 35 wide and 20 high has
        // 5 * 20 = 100 bytes of rows, so 110 are announced.
        Bytes header{0x00, 0x00};
        put16(header, static_cast<std::uint16_t>(metrics.left));
        put16(header, static_cast<std::uint16_t>(metrics.top));
        put16(header, width);
        put16(header, rows);
        const auto dataSize = rwbytes::clampTo<std::uint32_t>(packed.size() + header.size());
        xlReadChar(stream_, code, dataSize);
        xlWriteDataLength(stream_, dataSize);
        xlWriteRawBytes(stream_, header.data(), rwbytes::clampTo<std::uint32_t>(header.size()));
        xlWriteRawBytes(stream_, packed.data(), rwbytes::clampTo<std::uint32_t>(packed.size()));
    }
    if (begun)
        xlEndChar(stream_);
    record.addMemory(static_cast<std::uint32_t>(stream_->total - before));
}

// ---- Selection -------------------------------------------------------------------------

void GZephrin::selectFont(const FontSelection& r)
{
    // The cache mirrors what the stream was last told, and only differences are written. This
    // holds as long as these attributes are set nowhere else without the cache being changed too,
    // as removeFont does for the name.
    FontSelection& c = fontSelection_;
    if (r.boldValue != c.boldValue) {
        xlSetCharBoldValue(stream_, r.boldValue);
        c.boldValue = r.boldValue;
    }
    // Shear, scale and angle are sent as a group, in this order, when any one of them differs.
    if (r.shearX != c.shearX || r.shearY != c.shearY || r.scaleX != c.scaleX || r.scaleY != c.scaleY ||
        r.angle != c.angle) {
        xlSetCharShear(stream_, r.shearX, r.shearY);
        xlSetCharScale(stream_, r.scaleX, r.scaleY);
        xlSetCharAngle(stream_, r.angle);
        c.shearX = r.shearX;
        c.shearY = r.shearY;
        c.scaleX = r.scaleX;
        c.scaleY = r.scaleY;
        c.angle = r.angle;
    }
    if (r.subMode != c.subMode) {
        xlSetCharSubMode(stream_, &r.subMode, 1);
        c.subMode = r.subMode;
    }
    if (r.writingMode != c.writingMode) {
        xlSetCharAttributes(stream_, r.writingMode);
        c.writingMode = r.writingMode;
    }
    if (r.name != c.name || r.size != c.size || r.symbolSet != c.symbolSet) {
        // A size of 0 or less goes out as a tiny positive one. The cache keeps the size as
        // requested, so asking for the same size again still compares equal and sends nothing.
        xlSetFont(stream_, nameBytes(r.name), rwbytes::clampTo<std::uint32_t>(r.name.length()),
                  r.size > 0.0f ? r.size : 0.000001f, r.symbolSet);
        c.name = r.name;
        c.size = r.size;
        c.symbolSet = r.symbolSet;
    }
}

// ---- The text command ------------------------------------------------------------------

void GZephrin::writeText(const GTextStringGraphic& graphic, const GTextString& text)
{
    const GPoint& at = graphic.startPoint();
    xlSetCursor(stream_, at.x(), at.y());
    const std::uint32_t n = text.length();
    const GTextEscapements* e = graphic.escapements();
    // The operators take plain arrays, so the escapements are copied out by index. The text given
    // may be a converted one, but it must have as many codes as the graphic's own, or the
    // distances would shift to other characters.
    std::vector<std::int16_t> dx, dy;
    if (e && e->xArray()) {
        dx.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            dx[i] = e->xAt(i);
    }
    if (e && e->yArray()) {
        dy.resize(n);
        for (std::uint32_t i = 0; i < n; ++i)
            dy[i] = e->yAt(i);
    }
    // A null pointer stands for an axis without distances and decides which of the four operators
    // is used. A code size other than 1 or 2 moves the cursor but prints nothing.
    const std::int16_t* x = dx.empty() ? nullptr : dx.data();
    const std::int16_t* y = dy.empty() ? nullptr : dy.data();
    if (text.codeSize() == 1) {
        const auto* codes = static_cast<const std::uint8_t*>(text.data());
        if (x && y)
            xlTextXY(stream_, codes, n, x, y);
        else if (x)
            xlTextX(stream_, codes, n, x);
        else if (y)
            xlTextY(stream_, codes, n, y);
        else
            xlText(stream_, codes, n);
    } else if (text.codeSize() == 2) {
        const auto* codes = static_cast<const std::uint16_t*>(text.data());
        if (x && y)
            xlText16XY(stream_, codes, n, x, y);
        else if (x)
            xlText16X(stream_, codes, n, x);
        else if (y)
            xlText16Y(stream_, codes, n, y);
        else
            xlText16(stream_, codes, n);
    }
}

std::int16_t GZephrin::visitTextStringGraphic(GTextStringGraphic* graphic)
{
    // Even when there is nothing to draw, a write error still pending from earlier output is
    // reported rather than lost.
    if (!graphic || !graphic->font() || !graphic->text() || !stream_)
        return takeWriteError();
    GFont& font = *graphic->font();
    const GTextString& text = *graphic->text();
    if (text.length() == 0 || !text.data())
        return takeWriteError();
    const std::int32_t encoding = text.encoding();

    openPath();
    // Glyphs are filled with the brush; without one they would not print,
    // so text then goes in black, and the brush is taken away again after.
    const bool noBrush = brushKind_ == 3;
    if (noBrush)
        sendBlackBrush();
    // The two transparency modes are set to 0 for the text alone and put back to 1 at the end, so
    // nothing between here and there may return early.
    const bool switched = (brushKind_ == 0 || brushKind_ == 2) && transparentMode_ == 1;
    if (switched) {
        xlSetPatternTxMode(stream_, 0);
        xlSetSourceTxMode(stream_, 0);
    }

    float bitmapX = 1.0f, bitmapY = 1.0f;
    // Without a record nothing is printed, but control still reaches the lines that restore the
    // modes and the brush.
    if (GDownloadedFontRef* record = chooseRecord(font, encoding)) {
        bitmapScale(font, bitmapX, bitmapY);
        const std::int32_t kind = record->kind();
        GAngle angle;
        font.orientationAngle(angle);
        if (kind == GDownloadedFont::residentFont && record->description()) {
            const GDeviceFontDescription& d = *record->description();
            const GSymbolSetVector* sets = d.symbolSets();
            std::int32_t symbolSet = font.characterSet();
            // The text's own encoding is preferred if the printer font offers it; otherwise the
            // font's character set is used and the text is converted. Encoding 1 is never a symbol
            // set, so it keeps the font's character set.
            if (encoding != 1 &&
                ((sets && sets->contains(encoding)) || (encoding == 16 && d.defaultSymbolSet() == 16))) {
                symbolSet = encoding;
                // Encoding 3 gives way to a default of 53, 54 or 55. With a default of 54 the
                // symbol set becomes 54, no longer equals the encoding, and the text is converted
                // below.
                if (symbolSet == 3 &&
                    (d.defaultSymbolSet() == 53 || d.defaultSymbolSet() == 55 || d.defaultSymbolSet() == 54))
                    symbolSet = d.defaultSymbolSet();
            }
            FontSelection r;
            r.name = d.selectionString();
            r.size = static_cast<float>(font.height());
            r.symbolSet = xlSymbolSetOf(symbolSet);
            // For a fixed-size font the remaining fields keep their defaults, as it is used
            // without emboldening, slant, scaling or rotation.
            if (d.scalability() != 0) {
                r.boldValue = d.weight() < font.requestedWeight() ? boldValue : 0.0f;
                r.shearX = d.italic() == 0 && font.requestedItalic() != 0 ? italicShear : 0.0f;
                r.scaleX = unitScale(font.xScale());
                r.scaleY = unitScale(font.yScale());
                r.angle = static_cast<float>(angle.degrees());
                r.subMode = font.isVertical() ? 1 : 0;
                r.writingMode = font.isVertical() ? 1 : 0;
            }
            selectFont(r);
            if (symbolSet == encoding) {
                writeText(*graphic, text);
            } else if (encoding == 1) {
                // Already the font's own codes: no conversion knows encoding 1.
                writeText(*graphic, ownCodes(text, symbolSet));
            } else {
                // Conversion may take a new code for each character, so the map must have room for
                // the whole text beforehand. With 5 codes left and 8 characters the map starts
                // again.
                if (symbolSet == GTextString::downloadedFontEncoding && text.codeSize() == 2 &&
                    static_cast<GZephrinCodeMap*>(charCodeMap())->remaining() < text.length())
                    restartCodeMap();
                const GTextString converted(text, symbolSet, charCodeMap());
                writeText(*graphic, converted);
            }
        } else if (kind == GDownloadedFont::trueTypeFont || kind == GDownloadedFont::bitmapFont) {
            // The cast holds because chooseRecord accepts a held record only from this back-end
            // and otherwise creates this type itself.
            auto& own = static_cast<GZephrinDownloadedFontRef&>(*record);
            const std::int32_t d = record->encoding();
            std::unique_ptr<GTextString> converted;
            if (d != encoding) {
                // The restart also unloads this record if its encoding is 2. It therefore has to
                // come before the conversion and before the characters are checked and sent.
                if (d == GTextString::downloadedFontEncoding && text.codeSize() == 2 &&
                    static_cast<GZephrinCodeMap*>(charCodeMap())->remaining() < text.length())
                    restartCodeMap();
                converted = std::make_unique<GTextString>(text, d, charCodeMap());
            }
            const GTextString& out = converted ? *converted : text;
            FontSelection r;
            r.name = record->name();
            r.symbolSet = xlSymbolSetOf(d);
            bool printable = true;
            if (kind == GDownloadedFont::trueTypeFont) {
                auto* tt = kindCast<GTTFont>(&font, GClassId::GTTFont);
                // A font whose header could not be built has nothing on the printer.
                printable = tt && record->fontId() != 0;
                if (printable)
                    sendTrueTypeGlyphs(*tt, own, text, out);
                // Tested after sending, because the header may have been sent anew there and
                // failed. Memory 0 means the printer does not have the font, so it must not be
                // selected by name.
                printable = printable && record->memory() != 0;
                r.size = static_cast<float>(font.height());
                r.boldValue = font.weight() < font.requestedWeight() ? boldValue : 0.0f;
                r.shearX = font.isItalic() == 0 && font.requestedItalic() != 0 ? italicShear : 0.0f;
                r.scaleX = unitScale(font.xScale());
                r.scaleY = unitScale(font.yScale());
                r.angle = static_cast<float>(angle.degrees());
                r.writingMode = font.isVertical() ? 1 : 0;
            } else {
                // Scaling is already in the bitmaps, so the size is the scaled height and the
                // selection's scale, angle, shear and bold value stay at their defaults.
                const GScaledFont scaled(font, bitmapX, bitmapY);
                sendBitmapCharacters(scaled, *record, text, out);
                r.size = static_cast<float>(scaled.height());
            }
            if (printable) {
                selectFont(r);
                writeText(*graphic, out);
            }
            // Stamped on each use and not just on download, so a font this page draws with counts
            // as recent and freePrinterMemory leaves it loaded.
            record->setSequence(nextSequence());
        }
    }

    if (switched) {
        xlSetPatternTxMode(stream_, 1);
        xlSetSourceTxMode(stream_, 1);
    }
    if (noBrush)
        xlSetBrushSourceNull(stream_);
    return takeWriteError();
}
