/*
 * Saves, restores, measures and compares a record of regional settings. Two visitors, one for
 * numbers and one for texts, walk the fields in a fixed order, and the other methods pass them a
 * lambda for the work on each field. Saving and restoring both run base part, version word,
 * numbers, texts, so the visitor order is the stored format and changing it makes existing records
 * read wrongly.
 */
#include "GLocaleInfo.h"

#include "GStoredFields.h"
#include "RWByteOrder.h"

GOBJECT_DEFINE(GLocaleInfo)

// The field lists in stored order, shared by save, restore, size and
// equality so that no field can be missed in one of them.
template <typename F, typename Fn> void GLocaleInfo::forEachNumber(F& f, Fn fn)
{
    fn(f.countryCode);
    fn(f.currencyDigits);
    fn(f.currencyFormat);
    fn(f.dateOrder);
    fn(f.decimalDigits);
    fn(f.leadingZero);
    fn(f.measureSystem);
    fn(f.negativeCurrencyFormat);
    fn(f.timeFormat);
    fn(f.timeLeadingZero);
    fn(f.localeId);
}

template <typename F, typename Fn> void GLocaleInfo::forEachText(F& f, Fn fn)
{
    fn(f.amSymbol);
    fn(f.pmSymbol);
    fn(f.countryName);
    fn(f.currencySymbol);
    fn(f.dateSeparator);
    fn(f.decimalSeparator);
    fn(f.language);
    fn(f.listSeparator);
    fn(f.longDateFormat);
    fn(f.shortDateFormat);
    fn(f.thousandSeparator);
    fn(f.timeSeparator);
}

GLocaleInfo::GLocaleInfo() = default;

GLocaleInfo::GLocaleInfo(const std::uint32_t& key) : GObject(key) {}

GLocaleInfo::GLocaleInfo(const GLocaleInfo& other) = default;

GLocaleInfo& GLocaleInfo::operator=(const GLocaleInfo& other)
{
    if (this != &other) {
        GObject::operator=(other);
        f_ = other.f_;
    }
    return *this;
}

GLocaleInfo::~GLocaleInfo() = default;

std::uint32_t GLocaleInfo::binaryStoreSize() const
{
    // The version word, eleven numbers and twelve text lengths: 4 bytes each.
    std::uint32_t size = GObject::binaryStoreSize() + 96;
    // With the default texts, 51 characters in all, the result is the base size plus 147.
    forEachText(f_, [&](const RWCString& t) { size += rwbytes::clampTo<std::uint32_t>(t.length()); });
    return size;
}

template <typename Out> void GLocaleInfo::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    gstored::put(out, version());
    forEachNumber(f_, [&](std::int32_t v) { gstored::put(out, v); });
    forEachText(f_, [&](const RWCString& t) { gstored::put(out, t); });
}

template <typename In> void GLocaleInfo::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!acceptVersion(in, version(), OnFailedRead::stop))
        return;
    // Reading goes into a local record that replaces f_ only when every field arrived. The &&
    // stops calling get after the first failure, though the visitors still run to their end.
    Fields read;
    bool ok = true;
    forEachNumber(read, [&](std::int32_t& v) { ok = ok && gstored::get(in, v); });
    forEachText(read, [&](RWCString& t) { ok = ok && gstored::get(in, t); });
    if (ok)
        f_ = std::move(read);
}

GSTORED_FORM_DEFINE(GLocaleInfo)

int GLocaleInfo::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    if (!other || other->isA() != isA())
        return 0;
    const auto* o = dynamic_cast<const GLocaleInfo*>(other);
    if (!o || !GObject::equalTo(other))
        return 0;
    // Gather both records' fields in order and compare them pairwise.
    std::int32_t mine[11];
    // Pointers into f_ avoid copying the texts. Both array sizes must match the visitors' field
    // counts, as must the 96 in binaryStoreSize, when a field is added.
    const RWCString* myTexts[12];
    int i = 0;
    forEachNumber(f_, [&](std::int32_t v) { mine[i++] = v; });
    i = 0;
    forEachText(f_, [&](const RWCString& t) { myTexts[i++] = &t; });
    bool same = true;
    i = 0;
    // After a mismatch the && also skips i++, so the index stops moving; that is harmless because
    // the result is already false.
    forEachNumber(o->f_, [&](std::int32_t v) { same = same && mine[i++] == v; });
    i = 0;
    forEachText(o->f_, [&](const RWCString& t) { same = same && *myTexts[i++] == t; });
    return same ? 1 : 0;
}
