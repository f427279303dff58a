// Text runs, encodings, device-font matching and the font bookkeeping of
// the PostScript back-end.

#include "GPostScript.h"

#include "GDataBuffer.h"
#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDownloadHeaderCommand.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GObjectIterator.h"
#include "GPostScriptCharCodeMap.h"
#include "GPostScriptFontList.h"
#include "GPostScriptFontRef.h"
#include "GSettingKeys.h"
#include "GTTFont.h"
#include "GTextEscapements.h"
#include "GTextString.h"
#include "GTextStringGraphic.h"
#include "GTrueTypeReader.h"
#include "GUnicodeConverter.h"
#include "PSFontCodec.h"
#include "PSFontResources.h"
#include "RWByteOrder.h"
#include "SfntSubset.h"
#include "SfntTables.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>

namespace {

// The encoding id of text that convertForDeviceFont has to translate into one of a printer font's
// code pages.
constexpr std::int32_t unicodeEncoding = 16;

bool isDoubleByteSet(std::int32_t id) noexcept
{
    // These ids switch on doubleByte_ wherever they turn up, and forgetType3Fonts depends on that
    // flag.
    return id >= 17 && id <= 23;
}

std::string threeDigits(const char* prefix, std::int32_t a, std::int32_t b)
{
    // Font 12 with sub-font 5 and the prefix /F gives /F012005. Three digits are a minimum width,
    // so a number of 1000 or more simply gets longer, and snprintf cuts the text to the buffer.
    char text[40];
    std::snprintf(text, sizeof text, "%s%03d%03d", prefix, static_cast<int>(a), static_cast<int>(b));
    return text;
}

// The units per em of a TrueType font, read from head when the font's
// information carries none.
std::int16_t unitsPerEmOf(GFont* font)
{
    // A positive value in the font's information wins, which saves reading the table.
    std::int16_t tag = font->info().downloadTag;
    if (tag > 0)
        return tag;
    if (auto* tt = dynamic_cast<GTTFont*>(font)) {
        const auto head =
            sfnttables::parsePrefix<sfnttables::Head>(sfntsubset::wholeTable(*tt, GTrueTypeReader::head));
        const std::uint16_t units = head.fields.unitsPerEm.get();
        // TrueType allows 16 to 16384 units per em. A value outside that range, as from a missing
        // or damaged table, is dropped, and the function gives 0.
        if (units >= 16 && units <= 16384)
            return static_cast<std::int16_t>(units);
    }
    return 0;
}

} // namespace

// ---- Bookkeeping --------------------------------------------------------------------------

GPostScriptFontList& GPostScript::fontList()
{
    // Made on first use. The list is registered with the base before it is returned, so later
    // calls find the same one.
    auto* list = dynamic_cast<GPostScriptFontList*>(downloadedFontList());
    if (!list) {
        list = new GPostScriptFontList;
        setDownloadedFontList(list);
    }
    return *list;
}

GPostScriptCharCodeMap& GPostScript::codeMap()
{
    auto* map = dynamic_cast<GPostScriptCharCodeMap*>(charCodeMap());
    if (!map) {
        map = new GPostScriptCharCodeMap;
        setCharCodeMap(map);
    }
    return *map;
}

// Reads back the number createDownloadRecord puts in front of a record's name: 12TTArial gives 12.
// A name that does not start with a digit gives 0.
std::int32_t GPostScript::fontNumberOf(const RWCString& name) noexcept
{
    std::int32_t n = 0;
    const std::string_view text = name.view();
    for (std::size_t i = 0; i < text.size() && i < 31; ++i) {
        if (text[i] < '0' || text[i] > '9')
            break;
        n = n * 10 + (text[i] - '0');
        // Stops before a long row of digits can overflow the integer. The result may then exceed
        // maxFontNumber, and markFontDefined refuses such numbers.
        if (n > maxFontNumber * 10)
            break;
    }
    return n;
}

std::int32_t GPostScript::ensureFontTable()
{
    if (fontTable_.empty()) {
        // Each font has 32 bytes, which is 256 bits or one per sub-font, so the table starts with
        // room for fonts 0 to 511. The value -1 means no font has been marked yet.
        fontTable_.assign(512 * 32, 0);
        highestFont_ = -1;
    }
    return 1;
}

std::int32_t GPostScript::isFontDefined(std::int32_t font, std::int32_t sub) const noexcept
{
    // Numbers outside the table read as not defined, and so does everything while the table is
    // empty.
    if (font < 0 || sub < 0 || sub > 255 || static_cast<std::size_t>(font) * 32 >= fontTable_.size())
        return 0;
    // Font 3 with sub-font 10 is byte 3 * 32 + 1 = 97, bit 2.
    return (fontTable_[static_cast<std::size_t>(font) * 32 + static_cast<std::size_t>(sub / 8)] >>
            (sub % 8)) &
           1;
}

std::int32_t GPostScript::markFontDefined(std::int32_t font, std::int32_t sub)
{
    // An empty table takes no marks, so ensureFontTable has to run before glyphs are sent. The
    // return value is 1 here too and does not tell whether the mark was made.
    if (fontTable_.empty() || font < 0 || font > maxFontNumber || sub < 0 || sub > 255)
        return 1;
    // Font numbers grow from job to job; the table grows with them, so a
    // font is never defined again at every use.
    const std::size_t needed = (static_cast<std::size_t>(font) + 1) * 32;
    // Font 512 needs 513 * 32 = 16416 bytes where the first table has 16384, so it doubles to
    // 32768. Doubling keeps the number of copies low as font numbers climb.
    if (needed > fontTable_.size())
        fontTable_.resize(std::max(needed, fontTable_.size() * 2), 0);
    fontTable_[static_cast<std::size_t>(font) * 32 + static_cast<std::size_t>(sub / 8)] |=
        static_cast<std::uint8_t>(1u << (sub % 8));
    if (font > highestFont_)
        highestFont_ = font;
    return 1;
}

// Forgets all 256 sub-fonts of one font at once and leaves highestFont_ as it is.
void GPostScript::clearFontRow(std::int32_t font) noexcept
{
    if (font >= 0 && static_cast<std::size_t>(font) * 32 < fontTable_.size())
        std::fill_n(fontTable_.begin() + static_cast<std::ptrdiff_t>(font) * 32, 32, std::uint8_t{0});
}

// Clears one sub-font's bit, so the next isFontDefined for it gives 0. Numbers outside the table
// are ignored.
void GPostScript::unmarkFontDefined(std::int32_t font, std::int32_t sub) noexcept
{
    if (font >= 0 && sub >= 0 && sub <= 255 && static_cast<std::size_t>(font) * 32 < fontTable_.size())
        fontTable_[static_cast<std::size_t>(font) * 32 + static_cast<std::size_t>(sub / 8)] &=
            static_cast<std::uint8_t>(~(1u << (sub % 8)));
}

// Nothing to reserve: numbers come from fontCounter_ and the table grows when a font is marked.
std::int32_t GPostScript::reserveFontNumber(std::int32_t) noexcept
{
    return 1;
}

void GPostScript::releaseFontTable() noexcept
{
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity. The
    // empty table is also what tells ensureFontTable to set up a new one.
    std::vector<std::uint8_t>().swap(fontTable_);
    highestFont_ = -1;
}

void GPostScript::forgetType3Fonts()
{
    // Applies once double-byte text has been met and Type 3 fonts have been sent; in other jobs
    // the fonts stay.
    if (!doubleByte_ || !type3Sent_)
        return;
    ++fontGeneration_;
    GPostScriptFontList& list = fontList();
    // The walk's position is kept in the list itself, so the loop body must not start another walk
    // over it.
    for (GPostScriptFontRef* r = list.first(); r; r = list.next()) {
        if (r->kind() != GDownloadedFont::bitmapFont)
            continue;
        const std::int32_t n = fontNumberOf(r->name());
        for (std::int32_t s = 0; s < 256; ++s) {
            if (!isFontDefined(n, s))
                continue;
            char line[160];
            // Writes one line for each sub-font marked as defined. The doubled percent sign prints
            // as one, which starts a PostScript comment up to the end of the line.
            std::snprintf(line, sizeof line,
                          "%d %d %d %d DefineNewFont /F%03d%03d /DDL%03d%03d t3mF %%Font Delete \r\n\r\n", n,
                          s, 100, 100, n, s, n, s);
            writer_->psWriteString(line);
        }
        // The marks go after the lines are written, since they decide which sub-fonts get one.
        // With the row empty and the record unloaded, the next use defines the font again.
        clearFontRow(n);
        r->unload();
    }
}

void GPostScript::finishFonts(bool releaseMemory)
{
    ++fontGeneration_;
    GPostScriptFontList& list = fontList();
    // Read before unloadAll, as the amount belongs to the fonts about to be unloaded. It goes back
    // to the memory budget if the caller asks for that.
    const std::uint32_t used = list.memoryUsed();
    list.unloadAll();
    if (releaseMemory)
        memoryBudget().release(used);
    type1Sent_ = 0;
    type3Sent_ = 0;
    type42Sent_ = 0;
}

// ---- Encodings ----------------------------------------------------------------------------

std::int32_t GPostScript::downloadEncodingFor(std::int32_t id) noexcept
{
    // Encoding 1 and the ids 16 to 23 share the download encoding 2, so 18 gives 2 while 5 stays
    // 5. Text whose own id differs from the record's is converted in visitTextStringGraphic.
    return id == 1 || (id >= 16 && id <= 23) ? 2 : id;
}

// Ids without an entry, such as 10 or 21, give 0. vectorOf builds on these numbers, so a change
// here can also change which encoding vector is chosen.
std::int32_t GPostScript::symbolSetOf(std::int32_t id) noexcept
{
    switch (id) {
    case 1:
        return 1;
    case 2:
        return 2;
    case 3:
        return 621;
    case 4:
        return 629;
    case 5:
        return 293;
    case 6:
        return 180;
    case 7:
        return 295;
    case 8:
        return 296;
    case 9:
        return 310;
    case 12:
        return 620;
    case 14:
        return 306;
    case 15:
        return 628;
    case 16:
        return 590;
    case 17:
        return 619;
    case 18:
        return 579;
    case 19:
        return 643;
    case 20:
        return 616;
    case 22:
        return 584;
    case 23:
        return 596;
    default:
        return 0;
    }
}

std::int32_t GPostScript::isSingleByteCodePage(std::int32_t id) noexcept
{
    // Encoding 3 is not among them, so convertForDeviceFont treats it on its own.
    return (id >= 4 && id <= 9) || id == 12 || id == 14 || id == 15 ? 1 : 0;
}

std::int32_t GPostScript::vectorOf(std::int32_t id) noexcept
{
    // Goes by way of the symbol set: id 5 gives 293 and so vector 1, id 3 gives 621 and so vector
    // 4. The ids 53 to 55 have no symbol set and are recognised by the id itself. Results lie in 0
    // to 5, the range writeAllEncodings sends.
    switch (symbolSetOf(id)) {
    case 293:
        return 1;
    case 180:
        return 2;
    case 620:
        return 3;
    case 621:
        return 4;
    default:
        return id >= 53 && id <= 55 ? 5 : 0;
    }
}

void GPostScript::selectEncoding(std::int32_t id)
{
    GPostScriptFontList& list = fontList();
    // The vector goes out once for an id, until the list forgets that it was sent. With appMode_
    // set the vector itself is not written, but the id is marked all the same.
    if (list.encodingSent(id))
        return;
    if (appMode_ == 0)
        writer_->psWriteString(psfont::encodingVector(vectorOf(id)).c_str());
    list.markEncodingSent(id);
}

void GPostScript::writeAllEncodings()
{
    // The bounds must follow vectorOf, whose results name the vectors that setFont refers to.
    for (int n = 0; n <= 5; ++n)
        writer_->psWriteString(psfont::encodingVector(n).c_str());
}

// ---- Device fonts -------------------------------------------------------------------------

bool GPostScript::faceListMatches(const RWCString& list, const RWCString& face)
{
    if (face.isNull())
        return false;
    // The list holds names that end in a comma, the last one included. With the comma in the key,
    // Arial does not match the entry Arial Black.
    const std::string key = std::string(face.view()) + ",";
    const std::string_view names = list.view();
    const std::size_t at = names.find(key);
    // The match must also begin an entry: Roman is found inside Times New Roman but refused,
    // because a space and not a comma stands before it.
    return at != std::string_view::npos && (at == 0 || names[at - 1] == ',');
}

namespace {

// Carries the wanted font through the untyped user pointer of the list search to
// deviceFontMatches.
struct MatchData {
    const GFontInfo* info;
};

std::int32_t deviceFontMatches(const GDeviceFontDescription& d, void* user)
{
    const GFontInfo& info = *static_cast<MatchData*>(user)->info;
    // The weight must be equal, with no nearest match, while italic is compared as yes or no.
    if (d.weight() != info.weight || (d.italic() != 0) != (info.italic != 0))
        return 0;
    bool hasSet = false;
    if (const GSymbolSetVector* sets = d.symbolSets())
        for (std::size_t i = 0; i < sets->entries(); ++i)
            hasSet = hasSet || (*sets)[i] == info.characterSet;
    if (!hasSet)
        return 0;
    // A font that is not scalable fits at its own height and without stretching; a scalable one
    // skips this test.
    if (d.scalability() != 1 && (d.height() != info.height || info.xScale != 1.0f || info.yScale != 1.0f))
        return 0;
    return GPostScript::faceListMatches(d.faceName(), info.faceName) ? 1 : 0;
}

} // namespace

const GDeviceFontDescription* GPostScript::searchDeviceFonts(const GFontInfo& info, GObject** listOut)
{
    // The device font list may itself be a font list or a composite of several. It is tried as a
    // list first and its members after that, and the first match ends the search.
    GObject* lists = deviceFontList();
    if (!lists)
        return nullptr;
    MatchData data{&info};
    auto tryList = [&](GObject* object) -> const GDeviceFontDescription* {
        auto* list = dynamic_cast<GDeviceFontList*>(object);
        // Restriction 2 admits the list kept under the resident font key and passes over the
        // others.
        if (!list || (deviceFontRestriction_ == 2 && list->key() != SettingKey::residentFontList))
            return nullptr;
        const GDeviceFontDescription* found = nullptr;
        if (list->findDescription(&deviceFontMatches, &data, found) && found) {
            if (listOut)
                *listOut = list;
            return found;
        }
        return nullptr;
    };
    if (const GDeviceFontDescription* d = tryList(lists))
        return d;
    if (!lists->isComposite())
        return nullptr;
    std::unique_ptr<GObjectIterator> it(lists->newIterator());
    while (it && (*it)())
        if (const GDeviceFontDescription* d = tryList(it->key()))
            return d;
    return nullptr;
}

// Gives the font a record for a matching printer font, or returns null if device fonts are barred
// for this request, nothing matches or memory runs out. The caller then goes on to a download.
GPostScriptFontRef* GPostScript::findDeviceFont(GFont* font)
{
    if (font->requestFlags() & GFontRequest::noDeviceFont)
        return nullptr;
    const GDeviceFontDescription* d = searchDeviceFonts(font->info());
    if (!d)
        return nullptr;
    auto* record = newFontRecord();
    if (!record)
        return nullptr;
    record->setKind(GDownloadedFont::residentFont);
    record->setDescription(const_cast<GDeviceFontDescription*>(d));
    record->setName(RWCString(std::string(font->faceName().view())));
    // Memory is counted in blocks of 256 characters: 32 to 255 are 224 characters and take 1
    // block. From 256 on an extra block is added, so 300 characters take 2 + 1 = 3 blocks on top
    // of the fixed overhead.
    const std::uint16_t span = static_cast<std::uint16_t>(font->lastChar() - font->firstChar() + 1);
    const std::uint32_t blocks = span < 256 ? 1u : (span + 255u) / 256u;
    const std::uint32_t extra = span < 256 ? 0u : 1u;
    record->addMemory((memoryBudget().downloadOverheadKB() + blocks + extra) * 1024u);
    if (!listRecord(font, record))
        return nullptr;
    font->setDownloadedFont(record);
    return record;
}

// A failed allocation becomes null plus recordFailed_, which lets visitTextStringGraphic tell lack
// of memory from a font that cannot be sent.
GPostScriptFontRef* GPostScript::newFontRecord() noexcept
{
    try {
        return new GPostScriptFontRef(this);
    } catch (const std::bad_alloc&) {
        recordFailed_ = 1;
        return nullptr;
    }
}

// The list receives a clone, and on success the record stays with the caller, who attaches it to
// the font. On failure the record is deleted and the caller's pointer set to null, so it must not
// be used after false.
bool GPostScript::listRecord(GFont* font, GPostScriptFontRef*& record) noexcept
{
    try {
        fontList().append(font->info(), font->request(), record->clone());
        return true;
    } catch (const std::bad_alloc&) {
        delete record;
        record = nullptr;
        recordFailed_ = 1;
        return false;
    }
}

GPostScriptFontRef* GPostScript::createDownloadRecord(GFont* font, std::int32_t downloadEncoding,
                                                      std::int32_t kind)
{
    // Besides naming the kind, the letters end the number in front: without them a face name
    // starting with a digit would run into it and fontNumberOf would read a wrong number.
    const char* tag = kind == GDownloadedFont::bitmapFont ? "BM" : "TT";
    auto* record = newFontRecord();
    if (!record)
        return nullptr;
    record->setKind(kind);
    // Every new font takes a number of its own: a number in use would
    // print this font with the other's glyphs.
    record->setName(RWCString(std::to_string(fontCounter_) + tag + std::string(font->faceName().view())));
    // Raised before the record is listed, so a number whose listing fails is skipped and not given
    // out twice.
    ++fontCounter_;
    record->setEncoding(downloadEncoding);
    // For outline fonts the tag holds the units per em, for bitmap fonts the value from the font's
    // information.
    record->setDownloadTag(kind == GDownloadedFont::bitmapFont ? font->info().downloadTag
                                                               : unitsPerEmOf(font));
    if (!listRecord(font, record))
        return nullptr;
    font->setDownloadedFont(record);
    ensureFontTable();
    return record;
}

// Tries four sources in order: the font's own record, a listed one, a printer font and last a new
// download. Null means the text cannot be printed, either for lack of memory or because the font
// offers no data to send.
GPostScriptFontRef* GPostScript::recordFor(GFont* font, std::int32_t encoding)
{
    if (GDownloadedFontRef* own = font->downloadedFont()) {
        auto* mine = dynamic_cast<GPostScriptFontRef*>(own);
        // A download holding another encoding's codes stays in the list.
        if (own->isValid() && mine && own->font()->backEnd() == this &&
            GDownloadedFontList::holdsGlyphsFor(*own, font->info(), 0, encoding))
            return mine;
        // The record does not fit this printer or these codes. It is detached from the font before
        // it is deleted, so the font keeps no pointer to it.
        delete font->takeDownloadedFont();
    }
    if (GPostScriptFontRef* listed = fontList().findFor(font, encoding))
        return listed;
    // Codes of encoding 1 are a printer font's own codes in its own
    // encoding; only a TrueType font's are glyph indexes, which no printer
    // font has.
    if (encoding != 1 || !(font->downloadKinds() & GFontImp::trueTypeData))
        if (GPostScriptFontRef* resident = findDeviceFont(font))
            return resident;
    // Outline data is preferred to bitmaps when the font offers both, and mode 8 picks the
    // PostScript TrueType form for it.
    const std::uint16_t kinds = font->downloadKinds();
    std::int32_t kind = 0;
    if (kinds & 2)
        kind = trueTypeMode_ == 8 ? GDownloadedFont::postScriptTrueTypeFont : GDownloadedFont::trueTypeFont;
    else if (kinds & 1)
        kind = GDownloadedFont::bitmapFont;
    else
        return nullptr; // no way to the printer: the text is left out
    GPostScriptFontRef* record = createDownloadRecord(font, downloadEncodingFor(encoding), kind);
    // The key ties the record to the font's source and the text's own encoding, not to the
    // download encoding, so that later runs can be compared with what it holds.
    if (record)
        record->font()->setGlyphKey(GDownloadedFontList::fontSourceOf(*font), encoding);
    if (isDoubleByteSet(font->characterSet()) || isDoubleByteSet(font->request().requestValue1))
        doubleByte_ = 1;
    return record;
}

// Returns a new single-byte string that the caller must delete, or null when the codes cannot be
// expressed that way. A run is converted whole or not at all: one character missing from a code
// page rules that page out.
GTextString* GPostScript::convertForDeviceFont(const GTextString& text, const GDeviceFontDescription& d)
{
    const std::int32_t id = text.encoding();
    const std::uint16_t n = text.length();
    auto narrow = [&](const std::vector<std::uint8_t>& bytes, std::int32_t encoding) {
        return new GTextString(GArrayBuffer<std::uint8_t>::copyOf(bytes.data(), n), n, encoding);
    };
    // Codes of a single-byte code page given as 16-bit codes (text placed
    // glyph by glyph) are that code page's bytes already.
    bool ownBytes = isSingleByteCodePage(id) != 0;
    for (std::uint16_t i = 0; i < n && ownBytes; ++i)
        ownBytes = text.codeAt(i) < 256;
    if (id == 3 || (id >= 53 && id <= 55) || ownBytes) {
        std::vector<std::uint8_t> bytes(n);
        for (std::uint16_t i = 0; i < n; ++i)
            bytes[i] = static_cast<std::uint8_t>(text.codeAt(i));
        return narrow(bytes, id);
    }
    if (id != unicodeEncoding)
        return nullptr;
    const GSymbolSetVector* sets = d.symbolSets();
    GUnicodeConverter* converter = GUnicodeConverter::instance();
    if (!sets || sets->entries() == 0 || !converter)
        return nullptr;
    const std::size_t count = sets->entries();
    // The search starts with the encoding in force, which saves a change of encoding between runs.
    // With sets 4, 5 and 12 and 5 current, the order is 5, 12, 4; if the current one is not
    // listed, it starts at the first.
    std::size_t start = 0;
    for (std::size_t i = 0; i < count; ++i)
        if ((*sets)[i] == currentEncoding_)
            start = i;
    for (std::size_t k = 0; k < count; ++k) {
        const std::int32_t set = (*sets)[(start + k) % count];
        if (!isSingleByteCodePage(set))
            continue;
        std::vector<std::uint8_t> bytes(n);
        bool all = true;
        for (std::uint16_t i = 0; i < n && all; ++i) {
            const std::uint16_t c = text.codeAt(i);
            // The code pages share the range below 128, so these codes pass unchanged. Above it
            // the converter has to return 128 to 255, and another result gives up this page.
            if (c < 128) {
                bytes[i] = static_cast<std::uint8_t>(c);
                continue;
            }
            const std::uint16_t converted = converter->fromUnicode(c, static_cast<std::uint32_t>(set));
            all = converted >= 128 && converted <= 255;
            bytes[i] = static_cast<std::uint8_t>(converted);
        }
        if (all)
            return narrow(bytes, set);
    }
    return nullptr;
}

// ---- Showing ---------------------------------------------------------------------------------

void GPostScript::setFont(GFont* font, GPostScriptFontRef* record, std::int32_t encoding,
                          std::int32_t runKind, std::int32_t subFont)
{
    // Works out the font's printer name and transformation, stores them in currentFont_ and
    // defines the font. The position must be set beforehand and the text shown afterwards, as
    // showText does.
    const std::int32_t kind = record->kind();
    std::string name;
    if (kind == GDownloadedFont::residentFont) {
        const GDeviceFontDescription* d = record->description();
        std::string printerName = d ? std::string(d->selectionString().view()) : std::string();
        // Without a selection string the first face name up to the comma serves. The three-digit
        // vector number is appended, so encoding 3 turns Courier into (Courier004).
        if (printerName.empty() && d) {
            printerName = std::string(d->faceName().view());
            printerName = printerName.substr(0, printerName.find(','));
        }
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, "%03d", static_cast<int>(vectorOf(encoding)));
        name = "(" + printerName + suffix + ")";
    } else {
        // A downloaded font is named by its number and sub-font, the same pattern that
        // forgetType3Fonts writes when it deletes one.
        name = threeDigits("/F", fontNumberOf(record->name()), subFont);
    }
    const GFontRequest& request = font->request();
    GAngle angle;
    font->orientationAngle(angle);
    CurrentFont f;
    f.name = RWCString(name);
    f.size = font->height();
    f.symbolSet = static_cast<std::int16_t>(symbolSetOf(encoding));
    f.runKind = static_cast<std::int16_t>(runKind);
    f.xScale = font->xScale();
    f.yScale = font->yScale();
    f.angle = kind == GDownloadedFont::trueTypeFont && request.requestValue2 == 2
                  ? 0.0f
                  : static_cast<float>(angle.degrees());
    // An upright font asked for as italic is slanted here, unless the request value is 4. A font
    // that is italic already gets no slant, which would otherwise be doubled.
    f.skew = !font->isItalic() && font->requestedItalic() && request.requestValue2 != 4 ? 0.31623f : 0.0f;
    f.vertical1 = f.vertical2 = font->isVertical() ? 1 : 0;
    currentFont_ = f;
    // Bitmap fonts are defined with no slant, no rotation and scale 1, while currentFont_ keeps
    // the values worked out above.
    if (kind == GDownloadedFont::bitmapFont)
        writer_->psDefineFont(f.name, f.size, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
    else
        writer_->psDefineFont(f.name, f.size, f.skew, 0.0f, f.xScale, f.yScale, f.angle);
}

void GPostScript::showText(GFont* font, GPostScriptFontRef* record, std::int32_t encoding, std::int16_t x,
                           std::int16_t y, const GTextString& text, const GTextEscapements* advances)
{
    const std::int32_t kind = record->kind();
    // Thickness added when a heavier face was asked for than the font has, for TrueType downloads
    // and weights from 600 up. The fraction is cut off: height 100 gives 2, and heights below 34
    // give 0.
    std::uint16_t bold = 0;
    if (font->requestedWeight() > font->weight() && font->requestedWeight() >= 600 &&
        (kind == GDownloadedFont::trueTypeFont || kind == GDownloadedFont::postScriptTrueTypeFont))
        bold = static_cast<std::uint16_t>(font->height() * 0.029909);
    PSLIB& w = *writer_;
    w.psWriteString("BRUSH_TYPE psisfill pop\r\n");
    const std::uint16_t n = text.length();
    // Advances that cover less than the run are ignored altogether, since the loops read one for
    // each character.
    const bool usable = advances && advances->count() >= n;
    const std::int16_t* xs = usable ? advances->xArray() : nullptr;
    const std::int16_t* ys = usable ? advances->yArray() : nullptr;
    // Positions that move along neither axis put every character on one
    // point (an accent over its letter): none advances, as the printer's
    // own advances would set them side by side.
    std::vector<std::int16_t> inPlace;
    if (usable && !xs && !ys && n > 1) {
        inPlace.assign(n, 0);
        xs = inPlace.data();
    }
    // Single-byte text fits one sub-font, number 0, and goes out in one piece.
    if (text.codeSize() == 1) {
        std::vector<std::uint8_t> codes(n);
        for (std::uint16_t i = 0; i < n; ++i)
            codes[i] = static_cast<std::uint8_t>(text.codeAt(i));
        w.psMoveLine(x, y);
        setFont(font, record, encoding, 1, 0);
        w.psShowText(codes.data(), n, xs, ys, 1, bold);
        return;
    }
    // The loop below reads the first code before it tests anything, so an empty run must leave
    // here.
    if (text.codeSize() != 2 || n == 0)
        return;
    // A PostScript font shows 256 codes, so two-byte text is split by high byte into sub-fonts.
    // Each pass shows the characters of one high byte, wherever they stand in the run, and marks
    // that byte done. The loop therefore ends after at most 256 passes.
    std::array<bool, 256> done{};
    std::uint32_t start = 0;
    std::int32_t px = x;
    std::int32_t py = y;
    for (;;) {
        const std::uint16_t h = static_cast<std::uint16_t>(text.codeAt(start) >> 8);
        std::vector<std::uint8_t> codes{static_cast<std::uint8_t>(text.codeAt(start))};
        std::vector<std::int16_t> ax{xs ? xs[start] : std::int16_t{0}};
        std::vector<std::int16_t> ay{ys ? ys[start] : std::int16_t{0}};
        std::int32_t penX = px + (xs ? xs[start] : 0);
        std::int32_t penY = py + (ys ? ys[start] : 0);
        std::int32_t next = -1;
        std::int32_t nextX = 0;
        std::int32_t nextY = 0;
        for (std::uint32_t i = start + 1; i < n; ++i) {
            const std::uint16_t c = text.codeAt(i);
            const std::int16_t dx = xs ? xs[i] : 0;
            const std::int16_t dy = ys ? ys[i] : 0;
            if ((c >> 8) == h) {
                codes.push_back(static_cast<std::uint8_t>(c));
                ax.push_back(dx);
                ay.push_back(dy);
            } else {
                // The advance of a character from another sub-font is added to the last one
                // collected, so the next one still lands in its place. For codes 0041, 0142, 0043
                // with advances 10, 12, 8 the first pass shows 41 and 43 with advances 22 and 8.
                ax.back() = static_cast<std::int16_t>(ax.back() + dx);
                ay.back() = static_cast<std::int16_t>(ay.back() + dy);
                // The first character of a sub-font not yet shown starts the next pass, at the pen
                // position reached before it. In the same example that is 0142, 10 units after the
                // start.
                if (next < 0 && !done[c >> 8]) {
                    next = static_cast<std::int32_t>(i);
                    nextX = penX;
                    nextY = penY;
                }
            }
            penX += dx;
            penY += dy;
        }
        done[h] = true;
        w.psMoveLine(px, py);
        setFont(font, record, encoding, 2, h);
        w.psShowText(codes.data(), rwbytes::clampTo<std::uint32_t>(codes.size()), xs ? ax.data() : nullptr,
                     ys ? ay.data() : nullptr, 1, bold);
        if (next < 0)
            break;
        start = static_cast<std::uint32_t>(next);
        px = nextX;
        py = nextY;
    }
}

// Finds or makes the font's record, converts the codes to what the record holds, sends missing
// glyphs and then shows the text. Printer fonts go first; if their code pages cannot take the
// codes, the run falls through to the download path.
std::int16_t GPostScript::visitTextStringGraphic(GTextStringGraphic* graphic)
{
    GFont* font = graphic ? graphic->font() : nullptr;
    GTextString* text = graphic ? graphic->text() : nullptr;
    if (!font || !text || text->length() == 0)
        return takeWriteError();
    switchMode(drawingMode);
    if (!isInPath())
        writer_->psNewPath();
    std::int32_t encoding = text->encoding();
    if (isDoubleByteSet(font->characterSet()))
        doubleByte_ = 1;
    // Cleared so that a failure left from an earlier run is not reported for this one.
    recordFailed_ = 0;
    GPostScriptFontRef* record = recordFor(font, encoding);
    if (!record) {
        // A write error comes first, then lack of memory. If neither happened, the font has no
        // printable form and the text is left out without an error.
        const std::int16_t error = takeWriteError();
        return error != 0 ? error : recordFailed_ ? outOfMemory : 0;
    }
    // A record kept from an earlier job finds the table released; without
    // it every use would define the font again.
    ensureFontTable();
    font->setDownloadTag(record->downloadTag());
    const std::int16_t x = static_cast<std::int16_t>(graphic->startPoint().x());
    const std::int16_t y = static_cast<std::int16_t>(graphic->startPoint().y());
    const GTextEscapements* advances = graphic->escapements();

    if (record->kind() == GDownloadedFont::residentFont) {
        const GDeviceFontDescription* d = record->description();
        const std::int32_t own = d ? d->defaultSymbolSet() : 0;
        // A printer font whose default set is 53, 54 or 55 is addressed by that id, which vectorOf
        // maps to vector 5 instead of 4.
        if (encoding == 3 && (own == 53 || own == 54 || own == 55))
            encoding = own;
        std::unique_ptr<GTextString> converted;
        if (encoding == 1) {
            // Already the font's own codes, in its own character set; a
            // code past a byte has no place there and prints nothing.
            encoding = font->characterSet();
            const std::uint16_t n = text->length();
            std::vector<std::uint8_t> bytes(n);
            for (std::uint16_t i = 0; i < n; ++i) {
                const std::uint16_t c = text->codeAt(i);
                bytes[i] = static_cast<std::uint8_t>(c < 256 ? c : 0);
            }
            converted = std::make_unique<GTextString>(GArrayBuffer<std::uint8_t>::copyOf(bytes.data(), n), n,
                                                      encoding);
        } else if (text->codeSize() == 2) {
            if (d)
                converted.reset(convertForDeviceFont(*text, *d));
            if (converted && converted->encoding() != 0)
                encoding = converted->encoding();
            else
                converted.reset();
        }
        if (text->codeSize() == 1 || converted) {
            // The encoding vector has to be out before the font definition that refers to it. It
            // is looked at again just when the encoding changes.
            if (encoding != currentEncoding_) {
                currentEncoding_ = encoding;
                selectEncoding(encoding);
            }
            showText(font, record, encoding, x, y, converted ? *converted : *text, advances);
            return takeWriteError();
        }
        // No single-byte code page of the printer font holds these codes:
        // the font is sent instead, so the text is not lost.
        const std::uint16_t kinds = font->downloadKinds();
        const std::int32_t kind = (kinds & 2) ? (trueTypeMode_ == 8 ? GDownloadedFont::postScriptTrueTypeFont
                                                                    : GDownloadedFont::trueTypeFont)
                                  : (kinds & 1) ? GDownloadedFont::bitmapFont
                                                : 0;
        if (kind == 0)
            return takeWriteError();
        record = createDownloadRecord(font, downloadEncodingFor(text->encoding()), kind);
        if (!record) {
            const std::int16_t error = takeWriteError();
            return error != 0 ? error : outOfMemory;
        }
        // Back to the text's own encoding, as the trial with the printer font may have changed it.
        encoding = text->encoding();
    }

    const std::int32_t d = record->encoding();
    // The kinds are tried in steps, and a failed download changes the kind in the record, so the
    // checks below pick the run up as bitmaps. This form takes the text's own codes, so it comes
    // before the conversion.
    if (record->kind() == GDownloadedFont::postScriptTrueTypeFont &&
        !downloadType42Glyphs(font, record, *text))
        record->setKind(GDownloadedFont::bitmapFont); // no usable character map: bitmaps instead
    if (record->kind() != GDownloadedFont::postScriptTrueTypeFont) {
        std::unique_ptr<GTextString> converted;
        if (d != encoding)
            converted = std::make_unique<GTextString>(*text, d, &codeMap());
        const GTextString& codes = converted ? *converted : *text;
        if (record->kind() == GDownloadedFont::trueTypeFont &&
            !downloadType1Glyphs(font, record, *text, codes))
            record->setKind(GDownloadedFont::bitmapFont); // no outlines to be had: bitmaps instead
        // A separate test and not an else, because the step above may have just turned the record
        // into a bitmap font. Glyphs must be sent before showText uses them.
        if (record->kind() == GDownloadedFont::bitmapFont)
            downloadType3Glyphs(font, record, *text, codes);
        showText(font, record, d, x, y, codes, advances);
    } else {
        showText(font, record, d, x, y, *text, advances);
    }
    // Numbers records in order of their use; a higher value means used more recently.
    record->setSequence(useCounter_++);
    return takeWriteError();
}

// ---- The core's font questions -----------------------------------------------------------

std::int32_t GPostScript::classifyFont(GFont* font)
{
    if (!font)
        return 0x04;
    // Double-byte fonts answer before the download kinds and the printer's fonts are looked at.
    // The question itself already sets doubleByte_.
    if (isDoubleByteSet(font->characterSet())) {
        doubleByte_ = 1;
        return 0x80;
    }
    const std::uint16_t kinds = font->downloadKinds();
    if (font->isVertical() && (kinds & 2))
        return 0x80;
    std::int32_t flags = 0;
    // The two bits combine: a font with both outline and bitmap data gives 0x30. One with neither
    // gives 0x04 without a search of the printer's fonts.
    if (kinds & 2)
        flags |= 0x10;
    if (kinds & 1)
        flags |= 0x20;
    if (flags == 0)
        return 0x04;
    deviceFontsConsulted_ = 1;
    // A printer font answers 0x08 in place of the download bits, not in addition to them.
    if (searchDeviceFonts(font->info()))
        return 0x08;
    return flags;
}

std::int32_t GPostScript::matchDeviceFont(GFont* font, std::int32_t selector, std::int32_t nameMode,
                                          const char*& nameOut, std::int32_t, std::int32_t,
                                          GDeviceFontDescription* descriptionOut)
{
    // Cleared at once, so the early returns and a match without a name leave the caller a null
    // pointer.
    nameOut = nullptr;
    if (!font)
        return 0x04;
    const GFontInfo& info = font->info();
    if (info.vertical && (selector == 1 || selector == 2))
        return 0x80;
    if (isDoubleByteSet(info.characterSet)) {
        doubleByte_ = 1;
        return 0x80;
    }
    // Selector 0 answers 0x20 when no printer font matches, 1 and 2 answer 0x30, and other values
    // end with 0x04 before the search.
    std::int32_t flags = selector == 0 ? 0x20 : selector == 1 || selector == 2 ? 0x30 : 0;
    if (flags == 0)
        return 0x04;
    // The search also reports which list held the match, because the name strings belong to that
    // list.
    GObject* list = nullptr;
    const GDeviceFontDescription* d = searchDeviceFonts(info, &list);
    if (!d)
        return flags;
    if (descriptionOut)
        *descriptionOut = *d;
    if (auto* fonts = dynamic_cast<GDeviceFontList*>(list)) {
        const RWCString* name = nullptr;
        if (nameMode == 0 && d->nameId() != 0)
            name = fonts->stringForId(d->nameId());
        else if (nameMode == 1)
            name = fonts->stringForKey(static_cast<std::uint32_t>(info.characterSet));
        // The caller gets a pointer into the list's string, not a copy, so it must not free it or
        // keep it longer than the list.
        if (name)
            nameOut = name->data();
    }
    return 0x08;
}

// ---- Download header ---------------------------------------------------------------------

std::int16_t GPostScript::visitDownloadHeaderCommand(GDownloadHeaderCommand* command)
{
    if (!command)
        return 0;
    // Header 19 asks for procset 2 alone. Other ids get procset 0, followed by the font procedures
    // when appMode_ is set.
    if (command->headerId() == 19) {
        writer_->psWriteProcSetResource(2);
        return 0;
    }
    writer_->psWriteProcSetResource(0);
    if (appMode_ != 0)
        insertFontProcedures(true);
    return 0;
}

// ---- Small helpers ----------------------------------------------------------------------

RWCString GPostScript::nameWithUnderscores(const RWCString& text)
{
    // Replaces characters one for one, so the length stays: Times New becomes Times_New. White
    // space would end a PostScript name.
    std::string out(text.view());
    for (char& c : out)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')
            c = '_';
    return RWCString(out.c_str(), out.size());
}

std::int32_t GPostScript::pointInBox(const GPoint& point, const GRect& box) noexcept
{
    // Points on the four edges count as inside, the same rule countVisibleCharacters uses.
    return point.x() >= box.left() && point.x() <= box.right() && point.y() >= box.top() &&
                   point.y() <= box.bottom()
               ? 1
               : 0;
}
