/*
 * Builds, stores, reads back and compares the record of one printer font. saveParts writes the
 * fields in a fixed order, restoreParts reads them in that same order, and binaryStoreSize has to
 * add up to what saveParts writes, so a new stored field touches all three, the version word and
 * equalTo. Restoring fills a temporary record first and copies it over only once every read has
 * succeeded. namesFace stands apart from this: it treats the face name as a possible comma-ended
 * list.
 */
#include "GDeviceFontDescription.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GDeviceFontDescription)

GDeviceFontDescription::GDeviceFontDescription() = default;

GDeviceFontDescription::GDeviceFontDescription(const RWCString& faceName, const RWCString& selectionString,
                                               std::int32_t defaultSymbolSet,
                                               const GSymbolSetVector& symbolSets, std::uint16_t weight,
                                               std::int32_t italic, std::int32_t family,
                                               std::int32_t fixedPitch, std::int32_t scalability,
                                               std::int16_t height, std::uint16_t nameId,
                                               std::int32_t location)
    : faceName_(faceName), selectionString_(selectionString), defaultSymbolSet_(defaultSymbolSet),
      weight_(weight), italic_(italic), family_(family), fixedPitch_(fixedPitch), scalability_(scalability),
      height_(height), nameId_(nameId), location_(location)
{
    // symbolSets_ is left out of the initializer list, so it starts with symbolSetCapacity from
    // its member initializer and is then filled id by id.
    for (std::int32_t set : symbolSets)
        symbolSets_.append(set);
}

GDeviceFontDescription::GDeviceFontDescription(const GDeviceFontDescription& other) = default;

GDeviceFontDescription& GDeviceFontDescription::operator=(const GDeviceFontDescription& other) = default;

GDeviceFontDescription::~GDeviceFontDescription() = default;

std::uint32_t GDeviceFontDescription::binaryStoreSize() const
{
    // The 46 fixed bytes are the version (4), two string length words (8), default symbol set (4),
    // set count (4), weight (2), four i32 values (16), height (2), name id (2) and location (4). A
    // 7-character face name, a 10-character selection string and 3 symbol sets add 7 + 10 + 12,
    // giving 75 on top of the GObject part.
    return GObject::binaryStoreSize() + 46 + rwbytes::clampTo<std::uint32_t>(faceName_.length()) +
           rwbytes::clampTo<std::uint32_t>(selectionString_.length()) +
           4 * rwbytes::clampTo<std::uint32_t>(symbolSets_.entries());
}

template <typename Out> void GDeviceFontDescription::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    gstored::put(out, faceName_);
    gstored::put(out, selectionString_);
    gstored::put(out, defaultSymbolSet_);
    gstored::put(out, rwbytes::clampTo<std::uint32_t>(symbolSets_.entries()));
    for (std::int32_t set : symbolSets_)
        gstored::put(out, set);
    gstored::put(out, weight_);
    gstored::put(out, italic_);
    gstored::put(out, family_);
    gstored::put(out, fixedPitch_);
    gstored::put(out, scalability_);
    gstored::put(out, height_);
    gstored::put(out, nameId_);
    gstored::put(out, location_);
}

template <typename In> void GDeviceFontDescription::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (restoreRefused())
        return;
    std::uint32_t v = 0;
    if (!gstored::get(in, v))
        return;
    // Version 0 is refused before any field is read, so the members keep their values. A version
    // above 2 is read with the version 2 layout.
    if (v == 0) {
        refuseRestore();
        return;
    }
    GDeviceFontDescription r;
    std::uint32_t n = 0;
    if (!gstored::get(in, r.faceName_) || !gstored::get(in, r.selectionString_) ||
        !gstored::get(in, r.defaultSymbolSet_) || !gstored::get(in, n))
        return;
    // The count comes from the input, so it is checked against the bytes that remain, 4 per id,
    // before the loop appends anything. A corrupt count then fails the stream at once instead of
    // growing the vector.
    if (!gstored::fits(in, n, 4)) {
        gstored::fail(in);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        std::int32_t set = 0;
        if (!gstored::get(in, set))
            return;
        r.symbolSets_.append(set);
    }
    if (!gstored::get(in, r.weight_) || !gstored::get(in, r.italic_) || !gstored::get(in, r.family_) ||
        !gstored::get(in, r.fixedPitch_) || !gstored::get(in, r.scalability_) || !gstored::get(in, r.height_))
        return;
    // A version 1 record ends at the height; name id and location then keep the 0 they have in the
    // fresh record r, and those zeros replace any earlier values below.
    if (v >= 2 && (!gstored::get(in, r.nameId_) || !gstored::get(in, r.location_)))
        return;
    // No read can fail from here on. Every early return above leaves these members as they were,
    // although the GObject part has already been restored in place.
    faceName_ = r.faceName_;
    selectionString_ = r.selectionString_;
    defaultSymbolSet_ = r.defaultSymbolSet_;
    symbolSets_.clear();
    for (std::int32_t set : r.symbolSets_)
        symbolSets_.append(set);
    weight_ = r.weight_;
    italic_ = r.italic_;
    family_ = r.family_;
    fixedPitch_ = r.fixedPitch_;
    scalability_ = r.scalability_;
    height_ = r.height_;
    nameId_ = r.nameId_;
    location_ = r.location_;
}

GSTORED_FORM_DEFINE(GDeviceFontDescription)

bool GDeviceFontDescription::namesFace(std::string_view name) const noexcept
{
    const std::string_view faces = faceName_.view();
    if (faces == name)
        return true;
    // Only text closed by a comma counts as a list entry. With "Arial,Courier," both "Arial" and
    // "Courier" match; with "Arial,Courier" the scan finds "Arial", then meets no further comma
    // and stops, so "Courier" does not match. A single name without a comma is caught by the
    // whole-string comparison above.
    for (std::size_t at = 0; at < faces.size();) {
        const std::size_t end = faces.find(',', at);
        if (end == std::string_view::npos)
            return false;
        if (faces.substr(at, end - at) == name)
            return true;
        at = end + 1;
    }
    return false;
}

int GDeviceFontDescription::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA() || !GObject::equalTo(other))
        return 0;
    const auto* o = dynamic_cast<const GDeviceFontDescription*>(other);
    return o && o->faceName_ == faceName_ && o->selectionString_ == selectionString_ &&
                   o->defaultSymbolSet_ == defaultSymbolSet_ && o->weight_ == weight_ &&
                   o->italic_ == italic_ && o->family_ == family_ && o->fixedPitch_ == fixedPitch_ &&
                   o->scalability_ == scalability_ && o->height_ == height_ && o->location_ == location_ &&
                   o->nameId_ == nameId_ && o->symbolSets_ == symbolSets_
               ? 1
               : 0;
}
