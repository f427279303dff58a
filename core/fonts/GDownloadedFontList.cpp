/*
 * Holds a back-end's download entries in append order, totals and frees the printer memory their
 * records take, and finds a download that a newly selected font can reuse. A search runs through
 * firstServing, which filters on kind, face and style, asks holdsGlyphsFor about the glyphs and
 * then applies a size or direction test that depends on the kind. Unloading acts on the records
 * and leaves the entries in place, so an entry whose memory is 0 can still be found. The first
 * match in list order wins.
 */
#include "GDownloadedFontList.h"

#include "GDeviceFontDescription.h"
#include "GDownloadedFontRef.h"
#include "GFont.h"
#include "GFontImp.h"
#include "GTTFontFile.h"
#include "GTTFontImp.h"
#include "GTrueTypeReader.h"
#include "RWByteOrder.h"

GDownloadedFontList::GDownloadedFontList() noexcept = default;

GDownloadedFontList::~GDownloadedFontList()
{
    // Not the virtual clear: a subclass is already gone here.
    GDownloadedFontList::clear();
}

std::uint32_t GDownloadedFontList::entries() const
{
    return rwbytes::clampTo<std::uint32_t>(entries_.size());
}

void GDownloadedFontList::clear()
{
    // Taken out first, so that a record reached from here finds the list
    // already empty.
    Entries gone;
    gone.swap(entries_);
    // The handles are deleted only when `gone` leaves scope, after the whole loop, so no record is
    // deleted by the list while others still wait to be invalidated.
    for (Entry& e : gone)
        e.reference->invalidate();
}

std::uint32_t GDownloadedFontList::memoryUsed() const
{
    std::uint32_t sum = 0;
    // Unloaded entries stay in the list but add 0, because unload clears the record's memory.
    for (const Entry& e : entries_)
        sum += e.reference->memory();
    return sum;
}

GDownloadedFontRef* GDownloadedFontList::findFor(const GFontInfo&, const GFontRequest&)
{
    return nullptr;
}

void GDownloadedFontList::append(const GFontInfo& info, const GFontRequest& request,
                                 GDownloadedFontRef* reference)
{
    // Owned before anything can throw: from here the handle sits in `owned`, in the temporary
    // Entry or in the list, and whichever holds it deletes it on an exception.
    std::unique_ptr<GDownloadedFontRef> owned(reference);
    // Skipping null keeps Entry::reference non-null, which the loops over the list rely on when
    // they dereference it unchecked.
    if (owned)
        entries_.push_back(Entry{std::move(owned), info, request});
}

std::uint32_t GDownloadedFontList::unloadOldest()
{
    return unloadOldestWhere([](const GDownloadedFontRef&) { return true; });
}

std::uint32_t GDownloadedFontList::unloadOldestWhere(const std::function<bool(const GDownloadedFontRef&)>& eligible)
{
    GDownloadedFontRef* oldest = nullptr;
    for (const Entry& e : entries_) {
        GDownloadedFontRef& ref = *e.reference;
        const std::int32_t kind = ref.kind();
        // Resident fonts (1) and kind 4 are passed over. A record with memory 0 must be too:
        // picking it would return 0, which means that nothing was left to unload.
        if ((kind != 2 && kind != 3) || ref.memory() == 0 || !eligible(ref))
            continue;
        // Strictly less, so a tie keeps the earlier entry: with sequences 7, 3, 3 the second entry
        // is chosen.
        if (!oldest || ref.sequence() < oldest->sequence())
            oldest = &ref;
    }
    if (!oldest)
        return 0;
    // Read before unload, which sets the record's memory to 0.
    const std::uint32_t freed = oldest->memory();
    oldest->unload();
    return freed;
}

void GDownloadedFontList::unloadAll()
{
    for (const Entry& e : entries_)
        e.reference->unload();
}

bool GDownloadedFontList::sameFontSize(const GFontInfo& a, const GFontRequest& ra, const GFontInfo& b,
                                       const GFontRequest& rb)
{
    // Italic and weight come from the requests here; firstServing has already compared those of
    // the infos. The scales must match exactly, without tolerance.
    return a.height == b.height && ra.requestedItalic == rb.requestedItalic &&
           ra.requestedWeight == rb.requestedWeight && a.vertical == b.vertical &&
           ra.orientationAngle.degrees() == rb.orientationAngle.degrees() && a.xScale == b.xScale &&
           a.yScale == b.yScale;
}

std::uint32_t GDownloadedFontList::fontSourceOf(const GFont& font)
{
    // Asked at every font selection: the class id answers the common case
    // without a dynamic_cast down the implementation hierarchy.
    const GFontImp* imp = font.implementation();
    const GTTFontImp* trueType = !imp                                   ? nullptr
                                 : imp->isA() == GClassId::GTTFontImp ? static_cast<const GTTFontImp*>(imp)
                                                                        : dynamic_cast<const GTTFontImp*>(imp);
    const GTTFontFile* file = trueType ? trueType->fontFile() : nullptr;
    const GTrueTypeReader* reader = file ? file->reader() : nullptr;
    return reader ? reader->id() : 0;
}

bool GDownloadedFontList::holdsGlyphsFor(const GDownloadedFontRef& ref, const GFontInfo& info,
                                         std::uint32_t fontSource, std::int32_t textEncoding)
{
    const GDownloadedFont* record = ref.font();
    if (!record || ref.kind() == GDownloadedFont::residentFont)
        return true;
    // Both sources must be known to refuse: for a nameless face 5 against 7 fails, while 5 against
    // 0 passes. A named face skips this test.
    if (info.faceName.length() == 0 && fontSource != 0 && record->fontSource() != 0 &&
        record->fontSource() != fontSource)
        return false;
    return textEncoding < 0 || record->textEncoding() < 0 || record->textEncoding() == textEncoding;
}

const GDownloadedFontList::Entry* GDownloadedFontList::firstServing(const GFontInfo& info,
                                                                   const GFontRequest& request,
                                                                   std::uint16_t kinds, ScalableRule rule,
                                                                   std::uint32_t fontSource,
                                                                   std::int32_t textEncoding) const
{
    const bool trueType = (kinds & GFontImp::trueTypeData) != 0;
    const bool bitmap = (kinds & GFontImp::bitmapGlyphs) != 0;
    // The request flag outranks the kinds, and TrueType outranks bitmap when both bits are set.
    // With neither bit set 2 is wanted, but `bitmap` is false then, so nothing serves.
    const std::int32_t wanted = (request.requestFlags & GFontRequest::noGlyphPreparation) ? 1
                                : trueType                                                ? 3
                                                                                          : 2;
    for (const Entry& e : entries_) {
        const GDownloadedFontRef* ref = e.reference.get();
        if (ref->kind() != wanted || e.info.faceName != info.faceName || e.info.italic != info.italic ||
            e.info.weight != info.weight || e.info.characterSet != info.characterSet ||
            !holdsGlyphsFor(*ref, info, fontSource, textEncoding))
            continue;
        bool serves = false;
        if (wanted == GDownloadedFont::residentFont) {
            const GDeviceFontDescription* d = ref->description();
            const bool scalable = d && (rule == ScalableRule::scalabilityOne ? d->scalability() == 1
                                                                             : d->scalability() != 0);
            serves = scalable || sameFontSize(e.info, e.request, info, request);
        } else if (wanted == GDownloadedFont::trueTypeFont) {
            // Size is not compared: one TrueType download serves every height, but only in its own
            // direction.
            serves = trueType && e.info.vertical == info.vertical;
        } else {
            serves = bitmap && sameFontSize(e.info, e.request, info, request);
        }
        if (serves)
            return &e;
    }
    return nullptr;
}
