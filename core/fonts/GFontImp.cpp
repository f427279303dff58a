/*
 * Holds the metrics and the request of one realized font and answers width and cell-height
 * questions by passing its platform handle to a glyph source it owns. Width queries fall back to
 * the default character where the source has no answer. Codes gathered by markUsedCodes are later
 * walked by prepareUsedGlyphs, which runs the glyph and download preparation; in this class those
 * steps only answer constants. The stored form carries the metrics, the request and the glyph
 * source, but not the platform handle, and restoring replaces the font's own fields only after
 * every read has succeeded.
 */
#include "GFontImp.h"

#include "GClassRegistration.h"
#include "GDownloadedFontRef.h"
#include "GFontDatabase.h"
#include "GFontGlyphSource.h"
#include "GOSFactory.h"
#include "GStoredFields.h"
#include "GTextString.h"
#include "RWByteOrder.h"

#include <cmath>

namespace {

// Angles are stored as whole degrees, truncated toward zero.
std::int32_t storedDegrees(const GAngle& a) noexcept
{
    // The fraction does not survive a save: 12.7 is stored as 12 and -12.7 as -12.
    return static_cast<std::int32_t>(std::trunc(a.degrees()));
}

} // namespace

GFontImp::GFontImp() noexcept = default;

GFontImp::GFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request)
    : fontHandle_(fontHandle), uniqueId_(GFontDatabase::nextUniqueId()), info_(info), request_(request)
{
    // Without platform services no source is made here, which is why the width and cell-height
    // queries test for null.
    if (GOSFactory* factory = GOSFactory::instance())
        glyphSource_ = factory->createFontGlyphSource();
}

// Only the GObject part is copied; the members start from their defaults. The glyph source and the
// downloaded font, which the destructor deletes, therefore never get two owners, and a result of
// copy() does not carry the metrics or the request.
GFontImp::GFontImp(const GFontImp& other) noexcept : GObject(other) {}

GFontImp::~GFontImp()
{
    delete glyphSource_;
    delete downloadedFont_;
}

RWCollectable* GFontImp::newSpecies() const
{
    return new GFontImp;
}

RWCollectable* GFontImp::copy() const
{
    return new GFontImp(*this);
}

RWClassID GFontImp::isA() const
{
    return GClassId::GFontImp;
}

int GFontImp::isKindOf(RWClassID id) const
{
    return GClassTable::isKindOf(GClassId::GFontImp, id);
}

// ---- Stored form ----------------------------------------------------------------

std::uint32_t GFontImp::binaryStoreSize() const
{
    // The 118 covers the parts of fixed size and must change with any field added to or removed
    // from saveParts. The face name adds its length, so a five-letter name makes 123, plus the
    // GObject part and the glyph source's record.
    return GObject::binaryStoreSize() + 118 + rwbytes::clampTo<std::uint32_t>(info_.faceName.length()) +
           RWCollectable::recordStoreSize(glyphSource_);
}

// The order of the writes is the format: restoreParts reads the same sequence, and a change on one
// side needs the same change on the other. The font handle, font number, user value, used codes
// and downloaded font are not written.
template <typename Out> void GFontImp::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    using gstored::put;
    const GFontInfo& i = info_;
    const GFontRequest& r = request_;
    put(out, version());
    put(out, i.yResolution);
    put(out, i.xResolution);
    put(out, i.ascent);
    put(out, i.internalLeading);
    put(out, i.externalLeading);
    put(out, i.italic);
    put(out, i.underline);
    put(out, i.strikeOut);
    put(out, i.weight);
    put(out, i.characterSet);
    put(out, i.xScale);
    put(out, i.yScale);
    put(out, i.height);
    put(out, i.extraValue1);
    put(out, i.extraValue2);
    put(out, i.averageCharWidth);
    put(out, i.maxCharWidth);
    put(out, i.firstChar);
    put(out, i.lastChar);
    put(out, i.defaultChar);
    put(out, i.breakChar);
    put(out, i.faceName);
    put(out, i.vertical);
    put(out, i.downloadTag);
    put(out, storedDegrees(r.escapementAngle));
    put(out, storedDegrees(r.orientationAngle));
    put(out, r.requestedWeight);
    put(out, r.requestedItalic);
    put(out, r.requestedUnderline);
    put(out, r.requestedStrikeOut);
    put(out, r.requestFlags);
    put(out, storedDegrees(r.thirdAngle));
    put(out, r.requestValue1);
    put(out, r.requestValue2);
    // Written as a polymorphic record, so that restoring can create the platform's own subclass.
    out << static_cast<const RWCollectable*>(glyphSource_);
    put(out, uniqueId_);
    // A count of -1 is written as 4294967295, and the cast in restoreParts turns it back into -1.
    put(out, static_cast<std::uint32_t>(glyphCount_));
}

template <typename In> void GFontImp::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Values are read into locals first, so a record that breaks off leaves the metrics, request
    // and glyph source as they were.
    GFontInfo i;
    GFontRequest r;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t third = 0;
    using gstored::get;
    // The chain stops at the first failed read, and its order must match saveParts field by field.
    const bool ok =
        get(in, i.yResolution) && get(in, i.xResolution) && get(in, i.ascent) && get(in, i.internalLeading) &&
        get(in, i.externalLeading) && get(in, i.italic) && get(in, i.underline) && get(in, i.strikeOut) &&
        get(in, i.weight) && get(in, i.characterSet) && get(in, i.xScale) && get(in, i.yScale) &&
        get(in, i.height) && get(in, i.extraValue1) && get(in, i.extraValue2) &&
        get(in, i.averageCharWidth) && get(in, i.maxCharWidth) && get(in, i.firstChar) &&
        get(in, i.lastChar) && get(in, i.defaultChar) && get(in, i.breakChar) && get(in, i.faceName) &&
        get(in, i.vertical) && get(in, i.downloadTag) && get(in, escapement) && get(in, orientation) &&
        get(in, r.requestedWeight) && get(in, r.requestedItalic) && get(in, r.requestedUnderline) &&
        get(in, r.requestedStrikeOut) && get(in, r.requestFlags) && get(in, third) &&
        get(in, r.requestValue1) && get(in, r.requestValue2);
    if (!ok)
        return;
    // Until setGlyphSource takes it, the restored source belongs to this function, which is why
    // the failure path below deletes it.
    GFontGlyphSource* source = GClassRegistration::restoreAs<GFontGlyphSource>(in);
    std::uint32_t uniqueId = 0;
    std::uint32_t glyphCount = 0;
    if (!get(in, uniqueId) || !get(in, glyphCount)) {
        delete source;
        return;
    }
    r.escapementAngle = static_cast<float>(escapement);
    r.orientationAngle = static_cast<float>(orientation);
    r.thirdAngle = static_cast<float>(third);
    info_ = i;
    request_ = r;
    // Also deletes the source the font held before.
    setGlyphSource(source);
    uniqueId_ = uniqueId;
    glyphCount_ = static_cast<std::int32_t>(glyphCount);
    // The handle is not part of the stored form, so the font must not keep one that belonged to
    // its earlier contents.
    fontHandle_ = 0;
}

GSTORED_FORM_DEFINE(GFontImp)

int GFontImp::equalTo(const GObject* other) const
{
    // Compares what the font looks like, not which object it is: handles, unique ids and glyph
    // counts play no part.
    if (other == this)
        return 1;
    if (!GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GFontImp*>(other);
    if (!o || !(o->info_ == info_))
        return 0;
    const GFontRequest& a = request_;
    const GFontRequest& b = o->request_;
    if (a.escapementAngle.degrees() != b.escapementAngle.degrees() ||
        a.orientationAngle.degrees() != b.orientationAngle.degrees() ||
        a.requestedWeight != b.requestedWeight || a.requestedItalic != b.requestedItalic ||
        a.requestedUnderline != b.requestedUnderline || a.requestedStrikeOut != b.requestedStrikeOut ||
        a.requestValue1 != b.requestValue1 || a.requestValue2 != b.requestValue2)
        return 0;
    // Covers two fonts without a source as well as a shared one; when just one of them has a
    // source, they differ.
    if (glyphSource_ == o->glyphSource_)
        return 1;
    if (!glyphSource_ || !o->glyphSource_)
        return 0;
    return glyphSource_->equalTo(o->glyphSource_);
}

// ---- Getters --------------------------------------------------------------------

std::uint16_t GFontImp::downloadKinds() const
{
    return 0;
}

std::int32_t GFontImp::isComplete() const
{
    return 0;
}

const GFontInfo& GFontImp::info() const
{
    return info_;
}

const GFontRequest& GFontImp::request() const
{
    return request_;
}

std::uint32_t GFontImp::fontHandle() const
{
    return fontHandle_;
}

std::int16_t GFontImp::xResolution() const
{
    return info_.xResolution;
}

std::int16_t GFontImp::yResolution() const
{
    return info_.yResolution;
}

std::int16_t GFontImp::ascent() const
{
    return info_.ascent;
}

std::int16_t GFontImp::internalLeading() const
{
    return info_.internalLeading;
}

std::int16_t GFontImp::externalLeading() const
{
    return info_.externalLeading;
}

std::int32_t GFontImp::isItalic() const
{
    return info_.italic;
}

std::int32_t GFontImp::isUnderline() const
{
    return info_.underline;
}

std::int32_t GFontImp::isStrikeOut() const
{
    return info_.strikeOut;
}

std::uint16_t GFontImp::weight() const
{
    return info_.weight;
}

std::int32_t GFontImp::characterSet() const
{
    return info_.characterSet;
}

float GFontImp::xScale() const
{
    return info_.xScale;
}

float GFontImp::yScale() const
{
    return info_.yScale;
}

std::int16_t GFontImp::height() const
{
    return info_.height;
}

std::int32_t GFontImp::extraValue1() const
{
    return info_.extraValue1;
}

std::int32_t GFontImp::extraValue2() const
{
    return info_.extraValue2;
}

std::int16_t GFontImp::averageCharWidth() const
{
    return info_.averageCharWidth;
}

std::int16_t GFontImp::maxCharWidth() const
{
    return info_.maxCharWidth;
}

std::uint16_t GFontImp::firstChar() const
{
    return info_.firstChar;
}

std::uint16_t GFontImp::lastChar() const
{
    return info_.lastChar;
}

std::uint16_t GFontImp::defaultChar() const
{
    return info_.defaultChar;
}

std::uint16_t GFontImp::breakChar() const
{
    return info_.breakChar;
}

const RWCString& GFontImp::faceName() const
{
    return info_.faceName;
}

std::int32_t GFontImp::isVertical() const
{
    return info_.vertical;
}

GAngle& GFontImp::escapementAngle(GAngle& out) const
{
    // The caller's object is filled and returned by reference, so the call can be used inside an
    // expression; the other two angle getters work the same way.
    out = request_.escapementAngle;
    return out;
}

GAngle& GFontImp::orientationAngle(GAngle& out) const
{
    out = request_.orientationAngle;
    return out;
}

GAngle& GFontImp::thirdAngle(GAngle& out) const
{
    out = request_.thirdAngle;
    return out;
}

std::int32_t GFontImp::requestedItalic() const
{
    return request_.requestedItalic;
}

std::int32_t GFontImp::requestedUnderline() const
{
    return request_.requestedUnderline;
}

std::int32_t GFontImp::requestedStrikeOut() const
{
    return request_.requestedStrikeOut;
}

std::uint16_t GFontImp::requestedWeight() const
{
    return request_.requestedWeight;
}

std::uint32_t GFontImp::requestFlags() const
{
    return request_.requestFlags;
}

std::uint16_t GFontImp::fontNumber() const
{
    return fontNumber_;
}

void GFontImp::setFontNumber(std::uint16_t number)
{
    fontNumber_ = number;
}

std::uint32_t GFontImp::userValue() const
{
    return userValue_;
}

void GFontImp::setUserValue(std::uint32_t value)
{
    userValue_ = value;
}

// ---- Operations -----------------------------------------------------------------

void GFontImp::markForSaving(std::uint32_t)
{
    // The argument is ignored: the font has a single mark, not one for each session.
    markedForSaving_ = 1;
}

void GFontImp::adoptResources(GFontImp*) {}

std::int32_t GFontImp::countNewGlyph()
{
    // A count of -1 is sticky: 4 becomes 5, but -1 stays -1 however many glyphs follow.
    if (glyphCount_ != -1)
        ++glyphCount_;
    return glyphCount_;
}

std::int32_t GFontImp::defaultWidth(std::int16_t& width)
{
    // Needs a glyph source; widthsForText and widthsForRange test for one before calling. Any
    // non-zero answer becomes 1.
    return glyphSource_->charWidth(fontHandle_, info_.defaultChar, width) != 0 ? 1 : 0;
}

std::int32_t GFontImp::widthsForText(const GTextString& text, Widths& widths)
{
    const std::uint32_t n = text.length();
    // The array must have room for the whole text, and makePrivate must succeed before anything is
    // written to it. An empty text then passes the loop untouched and answers 1.
    if (!glyphSource_ || widths.count() < n || !widths.makePrivate())
        return 0;
    bool haveDefault = false;
    std::int16_t fallback = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int16_t w = 0;
        if (glyphSource_->charWidth(fontHandle_, text.codeAt(i), w) == 0) {
            // The default width is fetched at the first code without an answer and reused for
            // later ones. If it cannot be had, the result is 0, although widths for earlier codes
            // may already be written.
            if (!haveDefault) {
                if (!defaultWidth(fallback))
                    return 0;
                haveDefault = true;
            }
            w = fallback;
        }
        widths.set(i, w);
    }
    return 1;
}

std::int32_t GFontImp::widthsForRange(std::uint16_t first, std::uint16_t last, Widths& widths)
{
    if (!glyphSource_ || last < first)
        return 0;
    // Widened first, because the range 0 to 65535 has 65536 codes, one more than 16 bits can hold.
    const std::uint32_t n = std::uint32_t{last} - first + 1;
    if (widths.count() < n || !widths.makePrivate())
        return 0;
    const std::uint16_t lo = info_.firstChar;
    const std::uint16_t hi = info_.lastChar;

    bool haveDefault = false;
    std::int16_t fallback = 0;
    // Codes outside the font's own range get the default width without asking for each one. For a
    // font covering 32 to 255 and a request for 20 to 40, codes 20 to 31 fill elements 0 to 11.
    if (first < lo || hi < last) {
        if (!defaultWidth(fallback))
            return 0;
        haveDefault = true;
        // The counter has 32 bits because a 16-bit one could never pass a last code of 65535, and
        // the loop would not end.
        for (std::uint32_t c = first; c <= last; ++c)
            if (c < lo || c > hi)
                widths.set(c - first, fallback);
    }
    // With no overlap, or a font range that is itself empty, the loop above has already filled
    // every element.
    if (last < lo || first > hi || lo > hi)
        return 1;

    const std::uint16_t start = first > lo ? first : lo;
    const std::uint16_t end = last < hi ? last : hi;
    // The glyph source expects exactly as many elements as codes. In the example of 20 to 40,
    // start is 32 and end is 40, so the slice begins at element 12 and has 9 elements.
    std::span<std::int16_t> slice(widths.data() + (start - first), std::size_t{end} - start + 1);
    if (glyphSource_->widthsForRange(fontHandle_, start, end, slice) != 0)
        return 1;

    // The block query failed, so the codes are asked for one by one. The default is fetched now if
    // the part outside the font's range did not need it.
    if (!haveDefault && !defaultWidth(fallback))
        return 0;
    for (std::uint32_t c = start; c <= end; ++c) {
        std::int16_t w = 0;
        if (glyphSource_->charWidth(fontHandle_, static_cast<std::uint16_t>(c), w) == 0)
            w = fallback;
        // Indexed from first, not start, because widths covers the whole request; this overwrites
        // whatever the failed block query left behind.
        widths.set(c - first, w);
    }
    return 1;
}

std::int32_t GFontImp::queryAtCellHeight1(std::int32_t a, std::int32_t b)
{
    if (!glyphSource_)
        return 0;
    // The cell height is the font height plus the internal leading, so 12 and 3 give 15. The sum
    // is an int and is narrowed to the 16 bits the source takes.
    const auto cell = static_cast<std::int16_t>(info_.height + info_.internalLeading);
    return glyphSource_->queryAtCellHeight1(fontHandle_, cell, a, b);
}

std::int32_t GFontImp::queryAtCellHeight2(std::int32_t a, std::int32_t b)
{
    if (!glyphSource_)
        return 0;
    const auto cell = static_cast<std::int16_t>(info_.height + info_.internalLeading);
    return glyphSource_->queryAtCellHeight2(fontHandle_, cell, a, b);
}

std::int32_t GFontImp::prepareDownload()
{
    return 1;
}

std::int32_t GFontImp::prepareGlyph(std::uint16_t, std::int32_t)
{
    return 0;
}

std::int32_t GFontImp::prepareRange(std::uint16_t, std::int32_t)
{
    return 0;
}

std::int32_t GFontImp::prepareText(const GTextString&, std::uint16_t)
{
    return 0;
}

GDownloadedFontRef* GFontImp::setDownloadedFont(GDownloadedFontRef* reference)
{
    // The font owns the reference from here on, and null just drops the old one. Setting the
    // reference already held must change nothing, or it would be deleted while still in use.
    if (reference != downloadedFont_) {
        delete downloadedFont_;
        downloadedFont_ = reference;
    }
    return reference;
}

GDownloadedFontRef* GFontImp::takeDownloadedFont() noexcept
{
    GDownloadedFontRef* reference = downloadedFont_;
    // Ownership passes to the caller; without this reset the destructor would delete the object as
    // well.
    downloadedFont_ = nullptr;
    return reference;
}

void GFontImp::setGlyphSource(GFontGlyphSource* source)
{
    // Takes ownership under the same rule as setDownloadedFont: the source already held is left
    // alone.
    if (source != glyphSource_) {
        delete glyphSource_;
        glyphSource_ = source;
    }
}

std::int32_t GFontImp::markUsedCodes(const GTextString& text)
{
    const std::uint32_t n = text.length();
    for (std::uint32_t i = 0; i < n; ++i)
        usedCodes_.setBit(text.codeAt(i));
    // Counts the codes in the text, not the distinct ones: "AAB" sets two bits and returns 3.
    return static_cast<std::int32_t>(n);
}

std::int32_t GFontImp::prepareUsedGlyphs()
{
    // The callback captures nothing and gets its context through a void pointer, so the font and
    // its character set travel in this struct. It lives on the stack and is valid only during
    // forEachSet.
    struct Visit {
        GFontImp* self;
        std::int32_t characterSet;
    } visit{this, info_.characterSet};
    const std::int32_t last = usedCodes_.forEachSet(
        [](std::uint32_t code, void* data) -> int {
            auto* v = static_cast<Visit*>(data);
            return v->self->prepareGlyph(static_cast<std::uint16_t>(code), v->characterSet);
        },
        &visit);
    // A zero from the walk over the used codes ends here with 0; otherwise the answer is that of
    // prepareDownload.
    return last == 0 ? 0 : prepareDownload();
}
