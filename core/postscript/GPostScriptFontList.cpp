/*
 * Looks up an earlier download that can serve a font and remembers which encoding vectors the
 * printer already has. findFor narrows the base's entries by face, style and kind, then applies
 * that kind's own size or style test and hands the font a clone of the handle. unloadAll drops the
 * encoding marks along with the records, while first and next walk the entries through one shared
 * cursor.
 */
#include "GPostScriptFontList.h"

#include "GDeviceFontDescription.h"
#include "GFont.h"
#include "GPostScriptFontRef.h"

namespace {

// The kind of record a font needs from this list.
std::int32_t expectedKind(const GFont& font)
{
    // The request flag is tested first and wins over the download kinds. Without it, bit 2 picks
    // TrueType and anything else falls back to bitmap.
    if (font.requestFlags() & GFontRequest::noGlyphPreparation)
        return GDownloadedFont::residentFont;
    return (font.downloadKinds() & 2) ? GDownloadedFont::trueTypeFont : GDownloadedFont::bitmapFont;
}

} // namespace

GPostScriptFontList::~GPostScriptFontList() = default;

GPostScriptFontRef* GPostScriptFontList::findFor(GFont* font, std::int32_t textEncoding)
{
    if (!font)
        return nullptr;
    const std::uint32_t source = fontSourceOf(*font);
    const GFontInfo& info = font->info();
    const GFontRequest& request = font->request();
    const std::int32_t kind = expectedKind(*font);
    for (const Entry& e : entryList()) {
        auto* handle = dynamic_cast<GPostScriptFontRef*>(e.reference.get());
        if (!handle || !handle->isValid())
            continue;
        if (e.info.faceName.compareTo(info.faceName) != 0 || (e.info.italic != 0) != (info.italic != 0) ||
            e.info.weight != info.weight || e.info.characterSet != info.characterSet)
            continue;
        if (handle->kind() != kind || !holdsGlyphsFor(*handle, info, source, textEncoding))
            continue;
        bool match = false;
        // A description with scalability 1 matches at any size; other resident fonts need the same
        // size.
        if (kind == GDownloadedFont::residentFont) {
            const GDeviceFontDescription* d = handle->description();
            match = (d && d->scalability() == 1) || sameFontSize(e.info, e.request, info, request);
        } else if (kind == GDownloadedFont::trueTypeFont) {
            match = (font->downloadKinds() & 2) && e.info.vertical == info.vertical;
            if (match && e.request.requestValue2 == 4)
                match = e.request.requestedItalic == request.requestedItalic &&
                        e.request.requestedWeight == request.requestedWeight;
        } else {
            match = (font->downloadKinds() & 1) && sameFontSize(e.info, e.request, info, request);
        }
        if (!match)
            continue;
        // The clone shares the entry's record, so what is marked through the font shows in the
        // list too.
        auto* clone = static_cast<GPostScriptFontRef*>(handle->clone());
        font->setDownloadedFont(clone);
        return clone;
    }
    return nullptr;
}

void GPostScriptFontList::unloadAll()
{
    GDownloadedFontList::unloadAll();
    encodings_.clear();
}

std::int32_t GPostScriptFontList::encodingSent(std::int32_t id) const noexcept
{
    // A negative id reads as not sent, in step with markEncodingSent, which ignores it.
    return id >= 0 ? encodings_.testBit(static_cast<std::uint32_t>(id)) : 0;
}

void GPostScriptFontList::markEncodingSent(std::int32_t id)
{
    if (id >= 0)
        encodings_.setBit(static_cast<std::uint32_t>(id));
}

void GPostScriptFontList::clear()
{
    GDownloadedFontList::clear();
    // The cursor is an iterator into the entries, so it is set again once they are gone; next then
    // returns null.
    cursor_ = entryList().end();
}

GPostScriptFontRef* GPostScriptFontList::first() noexcept
{
    cursor_ = entryList().begin();
    return atCursor();
}

GPostScriptFontRef* GPostScriptFontList::next() noexcept
{
    if (cursor_ == entryList().end())
        return nullptr;
    ++cursor_;
    return atCursor();
}

GPostScriptFontRef* GPostScriptFontList::atCursor() const noexcept
{
    return cursor_ != entryList().end() ? dynamic_cast<GPostScriptFontRef*>(cursor_->reference.get())
                                        : nullptr;
}
