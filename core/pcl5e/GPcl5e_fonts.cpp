// Font bookkeeping of the PCL 5e back-end: its list and code map, resident
// matches, soft-font records, deletion, symbol sets and the classification
// answers of the printer-language base.

#include "GPcl5e.h"

#include "GDeviceFontDescription.h"
#include "GDeviceFontList.h"
#include "GDeviceFontListComposite.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GObjectIterator.h"
#include "GPcl5eCodeMap.h"
#include "GPcl5eDownloadedFontList.h"
#include "GPcl5eDownloadedFontRef.h"
#include "GScaledFont.h"
#include "GSettingKeys.h"
#include "GSymbolSetValue.h"
#include "GTTFont.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

// The range 17 to 23 is inclusive. Without fontFormatCapability_, both classification methods
// refuse a font whose character set falls in it.
bool isMultiByteCharacterSet(std::int32_t set)
{
    return set >= 17 && set <= 23;
}

// Locations 4 to 6 turn a device font's answer from 8 into 0x48.
bool onMassStorage(const GDeviceFontDescription& d)
{
    return d.location() >= 4 && d.location() <= 6;
}

// Callback for findDescription: userValue must point to a GFontInfo, and a nonzero result is a
// match. A description without symbol sets never matches, even if face, weight and italic agree.
std::int32_t deviceFontMatches(const GDeviceFontDescription& d, void* userValue)
{
    const auto& info = *static_cast<const GFontInfo*>(userValue);
    if (d.faceName() != info.faceName || d.weight() != info.weight || d.italic() != info.italic)
        return 0;
    const GSymbolSetVector* sets = d.symbolSets();
    if (!sets || !sets->contains(info.characterSet))
        return 0;
    // A scalable description serves any size. Otherwise the height must be equal and both scales
    // exactly 1, so a font of the same height stretched to xScale 2.0 is not matched.
    return d.scalability() == 1 || (d.height() == info.height && info.xScale == 1.0f && info.yScale == 1.0f);
}

// The list holding `d` among the lists of `source`, or null.
const GDeviceFontList* searchLists(GObject* source, const GFontInfo& info, const GDeviceFontDescription*& out)
{
    if (auto* list = dynamic_cast<GDeviceFontList*>(source)) {
        // The callback takes its user value as a non-const pointer, so a local copy is passed
        // instead of the caller's const info.
        GFontInfo probe = info;
        return list->findDescription(deviceFontMatches, &probe, out) ? list : nullptr;
    }
    if (!source || !source->isComposite())
        return nullptr;
    // The iterator is owned here. Keys that are not device font lists are passed over, and the
    // first list with a match wins, so the iteration order decides between equal fonts.
    std::unique_ptr<GObjectIterator> it(source->newIterator());
    while (it && (*it)())
        if (auto* list = dynamic_cast<GDeviceFontList*>(it->key())) {
            GFontInfo probe = info;
            if (list->findDescription(deviceFontMatches, &probe, out))
                return list;
        }
    return nullptr;
}

std::pair<std::int32_t, std::int32_t> banksFor(std::int32_t n, std::int32_t singleBankLimit)
{
    // The second value is 1 once the limit is passed. With a limit of 255, 224 characters give {1,
    // 0}, 256 give {1, 1} and 257 give {2, 1}.
    if (n <= singleBankLimit)
        return {1, 0};
    return {(n + 255) / 256, 1};
}

RWCString downloadName(std::uint32_t number, const char* kind, const RWCString& face)
{
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%u%s", number, kind);
    // snprintf returns the length it wanted, or a negative value on failure. Clamping to 0 to 23
    // keeps the string inside the buffer in both cases.
    RWCString name(text, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof text) - 1)));
    name += face;
    return name;
}

} // namespace

// The counters in back-end words 0 and 1 are not touched here, so use sequences and download
// numbers are not restarted by this call.
void GPcl5e::resetFonts()
{
    setDownloadedFontList(new GPcl5eDownloadedFontList);
    setCharCodeMap(new GPcl5eCodeMap);
    text_ = GPcl5eTextState{};
    turnedFonts_.clear();
}

// Document end and job abort call this before their flush, so that anything unloading writes still
// goes out with the job.
void GPcl5e::unloadFonts()
{
    if (downloadedFontList())
        downloadedFontList()->unloadAll();
}

GPcl5eDownloadedFontList& GPcl5e::fontList()
{
    // A missing list, or one of another type, is replaced, so callers always get a usable
    // reference. It should not be held across resetFonts, which installs a new list.
    auto* list = dynamic_cast<GPcl5eDownloadedFontList*>(downloadedFontList());
    if (!list) {
        list = new GPcl5eDownloadedFontList;
        setDownloadedFontList(list);
    }
    return *list;
}

GPcl5eCodeMap& GPcl5e::codeMap()
{
    auto* map = dynamic_cast<GPcl5eCodeMap*>(charCodeMap());
    if (!map) {
        map = new GPcl5eCodeMap;
        setCharCodeMap(map);
    }
    return *map;
}

std::uint32_t GPcl5e::nextUseSequence()
{
    // Word 0 holds the last number given out. Page start takes that word plus 1 as
    // pageFirstSequence_, so numbers drawn during a page are at or above it, which makeRoom relies
    // on.
    const std::uint32_t next = backEndWord(0) + 1;
    setBackEndWord(0, next);
    return next;
}

void GPcl5e::makeRoom(std::uint64_t bytes, const GPcl5eDownloadedFont* keep)
{
    // A download this page has drawn with is wanted again before the page
    // ends: unloading it frees nothing the page can use and only sends it
    // once more (the default overhead alone makes one font's estimate as
    // large as the default budget, so every new face would unload the rest).
    GPcl5eDownloadedFontList& list = fontList();
    // The loop also ends when nothing more can be unloaded, so the method may return with less
    // room than asked for and does not report it.
    while (memoryBudget().available() < bytes)
        if (list.unloadOldestBefore(pageFirstSequence_, keep) == 0)
            break;
}

void GPcl5e::removeFont(const RWCString&) {}

std::int32_t GPcl5e::downloadEncoding(std::int32_t encoding) noexcept
{
    // Encodings 1 and 16 to 23 all become 2, and others pass unchanged: 16 gives 2, 24 stays 24.
    return encoding == 1 || (encoding >= 16 && encoding <= 23) ? 2 : encoding;
}

std::uint16_t GPcl5e::symbolSetValue(std::int32_t encoding) noexcept
{
    return symbolSetValueOf(encoding);
}

void GPcl5e::deleteFont(std::int32_t id)
{
    // Drawing may have left the printer in vector mode, so the switch to PCL has to precede the
    // delete command.
    enterPclMode(0, 0);
    send(Tpl::deleteFont, {id});
    if (id == text_.currentFontId) {
        text_.currentFontName = GPcl5eTextState::noFont;
        text_.currentFontId = 0;
    }
    // A font downloaded again under the same id is not selected by that.
    if (id == text_.selectedFontId)
        text_.selectedFontId = -1;
}

const GDeviceFontDescription* GPcl5e::findDeviceFont(const GFontInfo& info)
{
    // A configured list replaces the device's own list completely: when it has no match, the
    // device's list is not tried. Having neither is fine, as searchLists accepts null.
    GObject* lists = configured(SettingKey::deviceFontList);
    if (!lists)
        lists = deviceFontList();
    const GDeviceFontDescription* found = nullptr;
    return searchLists(lists, info, found) ? found : nullptr;
}

GPcl5eDownloadedFontRef* GPcl5e::findResidentFont(GFont& font)
{
    if (!font.implementation() || (font.requestFlags() & GFontRequest::noDeviceFont))
        return nullptr;
    const GDeviceFontDescription* d = findDeviceFont(font.info());
    if (!d)
        return nullptr;
    auto* ref = new GPcl5eDownloadedFontRef(this);
    ref->setKind(GDownloadedFont::residentFont);
    ref->setDescription(const_cast<GDeviceFontDescription*>(d));
    const std::int32_t n = static_cast<std::uint16_t>(font.lastChar() - font.firstChar() + 1);
    const auto [banks, twoByte] = banksFor(n, 255);
    // One KB per bank, plus one if the flag is set, is added to the configured overhead.
    // Characters 32 to 255 are 224, giving overhead + 1 KB; 0 to 255 are 256, giving overhead + 2
    // KB.
    const std::uint64_t bytes =
        (std::uint64_t{memoryBudget().downloadOverheadKB()} + std::uint64_t(banks) + std::uint64_t(twoByte)) *
        1024;
    ref->addMemory(static_cast<std::uint32_t>(bytes));
    // The reference is filled in before it is cloned. The list receives the clone, while the font
    // receives the original that is also returned.
    fontList().append(font.info(), font.request(), ref->clone());
    font.setDownloadedFont(ref);
    return ref;
}

GPcl5eDownloadedFontRef* GPcl5e::createSoftFont(GFont& font, std::int32_t encoding, std::int32_t textEncoding)
{
    if (!font.implementation())
        return nullptr;
    const std::uint16_t kinds = font.downloadKinds();
    const auto* trueType = dynamic_cast<const GTTFont*>(&font);
    std::int32_t header = headerNotSent;
    std::vector<std::uint8_t> probe;
    // A TrueType header the format cannot carry goes as a bitmap download.
    if ((kinds & GFontImp::trueTypeData) && trueType)
        probe = buildTrueTypeHeader(*trueType, 0, header);
    // Only a header found too large rules TrueType out. A font that offers TrueType data but is
    // not a GTTFont leaves header at headerNotSent and still counts as TrueType.
    const bool asTrueType = (kinds & GFontImp::trueTypeData) && header != headerTooLarge;
    const bool asBitmap = !asTrueType && (kinds & GFontImp::bitmapGlyphs);
    if (!asTrueType && !asBitmap)
        return nullptr;

    auto* ref = new GPcl5eDownloadedFontRef(this);
    // The number leads the name, so two downloads of the same face get different names: with the
    // counter at 7, a TrueType name starts with 7TT.
    const std::uint32_t number = backEndWord(1);
    setBackEndWord(1, number + 1);
    ref->setName(downloadName(number, asTrueType ? "TT" : "BM", font.faceName()));
    ref->setKind(asTrueType ? GDownloadedFont::trueTypeFont : GDownloadedFont::bitmapFont);
    ref->setEncoding(encoding);
    font.setDownloadedFont(ref);
    GPcl5eDownloadedFont& record = *ref->record();
    record.setGlyphKey(GDownloadedFontList::fontSourceOf(font), textEncoding);
    if (asTrueType) {
        if (trueType && downloadTrueTypeFont(*trueType, record) == headerSent) {
            downloadStandardGlyphs(*trueType, record);
        } else {
            // No header went out, yet the record is still appended to the list below. It gets no
            // capacity, and a sequence number belonging to the current page.
            record.setCapacity(0);
            record.setSequence(nextUseSequence());
        }
    } else {
        // Bitmaps are made for the size at which they print, so the page transform's scale goes
        // into the font. currentScale turns a zero factor into 1.
        const GScaleFactors scale = currentScale();
        const GScaledFont scaled(font, scale.x(), scale.y());
        downloadBitmapFont(scaled, record);
    }
    fontList().append(font.info(), font.request(), ref->clone());
    return ref;
}

std::int32_t GPcl5e::classifyFont(GFont* font)
{
    if (!font)
        return 0x80;
    const GFontInfo& info = font->info();
    // Without the capability, a style the font itself lacks is refused: weight 700 requested from
    // a font of weight 400 answers 0x80, as does italic requested from an upright one.
    if (!fontFormatCapability_ &&
        (isMultiByteCharacterSet(info.characterSet) || font->requestedWeight() > info.weight ||
         (!info.italic && font->requestedItalic() == 1)))
        return 0x80;
    const std::uint16_t kinds = font->downloadKinds();
    std::int32_t r = (kinds & GFontImp::trueTypeData) ? 0x10 : 0;
    // A font without bitmap glyphs gets 4, which skips the device search: TrueType alone answers
    // 0x14, while both kinds give 0x30 and go on to the search.
    r |= (kinds & GFontImp::bitmapGlyphs) ? 0x20 : 4;
    if (!(r & 4)) {
        setHasDeviceFonts(1);
        // A device match replaces the download bits instead of adding to them.
        if (const GDeviceFontDescription* d = findDeviceFont(info))
            r = onMassStorage(*d) ? 0x48 : 8;
    }
    // Device fonts are exempt from this limit: with a last character of 1000, 0x30 becomes 0x80
    // but 8 stays.
    if (!fontFormatCapability_ && info.lastChar > 255 && !(r & (8 | 0x40)))
        r = 0x80;
    return r;
}

std::int32_t GPcl5e::matchDeviceFont(GFont* font, std::int32_t mode, std::int32_t which, const char*& nameOut,
                                     std::int32_t italic, std::int32_t weight,
                                     GDeviceFontDescription* descriptionOut)
{
    // Cleared before any return, so the caller sees null unless a name is really found.
    nameOut = nullptr;
    if (!font)
        return 0x80;
    const GFontInfo& info = font->info();
    if (!fontFormatCapability_ &&
        (isMultiByteCharacterSet(info.characterSet) || info.weight < weight || (italic && !info.italic)))
        return 0x80;
    // Modes other than 0, 1 and 2 give 4, which skips the search.
    std::int32_t r = mode == 0 ? 0x20 : (mode == 1 || mode == 2) ? 0x30 : 4;
    if (!(r & 4)) {
        setHasDeviceFonts(1);
        // The search uses the weight and italic passed in, with everything else from the font. The
        // copy leaves the font's own info unchanged.
        GFontInfo wanted = info;
        wanted.weight = static_cast<std::uint16_t>(weight);
        wanted.italic = italic;
        GObject* lists = configured(SettingKey::deviceFontList);
        if (!lists)
            lists = deviceFontList();
        const GDeviceFontDescription* d = nullptr;
        if (const GDeviceFontList* list = searchLists(lists, wanted, d)) {
            const RWCString* text = nullptr;
            // For other values of which, or a name id of 0, no text is fetched: the answer still
            // reports the device font, but nameOut stays null.
            if (which == 0 && d->nameId() != 0)
                text = list->stringForId(d->nameId());
            else if (which == 1)
                text = list->stringForKey(static_cast<std::uint32_t>(info.characterSet));
            // This points into the string the list returned and copies nothing, so it is valid
            // only while that string lives.
            if (text)
                nameOut = text->data();
            if (descriptionOut)
                *descriptionOut = *d;
            r = onMassStorage(*d) ? 0x48 : 8;
        }
    }
    if (!fontFormatCapability_ && info.lastChar >= 256 && !(r & (8 | 0x40)))
        r = 0x80;
    return r;
}
