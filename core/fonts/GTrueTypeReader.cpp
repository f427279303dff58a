/*
 * Answers questions about one TrueType font: its tables, metrics, glyph outlines and the glyph for
 * a character code. Requests run through readTable or readTablePart, which try the table cache
 * before the platform and may keep a whole table for later. Values taken from the tables are
 * remembered in the reader, and merge and restore replace or drop them. Character lookup picks a
 * `cmap` subtable, adjusts the code to it and then searches it; outline preparation follows
 * composites down to their parts. A buffer handed out through a reference parameter belongs to the
 * caller, who deletes it.
 */
#include "GTrueTypeReader.h"

#include "GCacheUse.h"
#include "GClassRegistration.h"
#include "GDataBuffer.h"
#include "GFatalError.h"
#include "GFontInfo.h"
#include "GGlyphCache.h"
#include "GGlyphCacheNode.h"
#include "GLock.h"
#include "GOSFactory.h"
#include "GStoredFields.h"
#include "GTTCharacterMap.h"
#include "GTTTableCache.h"
#include "GUnicodeConverter.h"
#include "GlyfComponents.h"
#include "RWByteOrder.h"
#include "SfntTables.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Indexed by the Table values, so the order here has to follow that enumeration. Tags are four
// characters long, padded with a blank as in "cvt ", and the fifth byte is the terminator.
constexpr char tagNames[GTrueTypeReader::tableCount][5] = {
    "cmap", "head", "glyf", "loca", "maxp", "mort", "name", "OS/2", "post", "cvt ", "edt0", "edt1", "cryp",
    "fpgm", "gdir", "hdmx", "hhea", "hmtx", "vhea", "vmtx", "kern", "LTSH", "GSUB", "prep", "PCLT"};

using T = GTrueTypeReader::Table;
constexpr T requiredTables[] = {T::cmap, T::glyf, T::head, T::hhea, T::hmtx,
                                T::loca, T::maxp, T::name, T::post, T::os2};
// `glyf` and `loca` are left out. Preparing glyph 0 in preloadTables reads them through
// readTablePart, which decides by size whether to keep them.
constexpr T preloadedTables[] = {T::cmap, T::maxp, T::mort, T::name, T::os2,  T::cvt,  T::head,
                                 T::fpgm, T::hhea, T::hmtx, T::vhea, T::vmtx, T::gsub, T::prep};

// In the cache a buffer of length 0 records that the font lacks a table, so the platform is not
// asked for it again.
GDataBuffer* emptyBuffer()
{
    return new GDataBuffer(nullptr, 0, GDataBuffer::Ownership::owned);
}

// The composite walk's bounds are the ones every reader of composites keeps.
static_assert(GTrueTypeReader::maxCompositeDepth == glyfcomponents::maxDepth);
static_assert(GTrueTypeReader::maxCompositeComponents == glyfcomponents::maxComponents);

// Tells prepareGlyph whether the renderer is given the glyph index or the character code.
bool rendersByGlyphIndex(std::int32_t encoding) noexcept
{
    return encoding == 1 || (encoding >= 16 && encoding <= 23);
}

} // namespace

// Kept apart from the table cache, so that a reader that may not cache
// tables still reads them once; a restore or a merge drops them. Only
// tables that were read are kept: one the platform could not give is asked
// for again at the next code.
struct GTrueTypeReader::CharacterTables {
    // Set only after `maxp` was parsed. This count is separate from the one glyphCount remembers,
    // which is part of the stored form.
    bool numGlyphsRead = false;
    std::uint16_t numGlyphs = 0;
    // Covers firstChar, lastChar and cmap together: they are filled in one go, and none of them
    // means anything while this is false.
    bool mapRead = false;
    std::uint16_t firstChar = 0; ///< usFirstCharIndex, 0 when `OS/2` is too short
    std::uint16_t lastChar = 0;  ///< usLastCharIndex, the same
    std::vector<std::uint8_t> cmap;
    /// The subtable chosen per encoding, found or not.
    std::vector<std::pair<std::int32_t, GTTCmapChoice>> choices;
    static constexpr std::size_t keptChoices = 16;
    // Says which parser verticalTable is meant for; while it is `unread` the bytes are not to be
    // used.
    enum class Vertical : std::uint8_t { unread, mort, gsub } vertical = Vertical::unread;
    std::vector<std::uint8_t> verticalTable;
};

std::uint32_t GTrueTypeReader::tagOf(std::uint32_t index) noexcept
{
    if (index >= tableCount)
        return 0;
    const char* t = tagNames[index];
    // The first letter goes into the lowest byte: "head" is 0x68, 0x65, 0x61, 0x64 and becomes
    // 0x64616568.
    return std::uint32_t{static_cast<std::uint8_t>(t[0])} |
           std::uint32_t{static_cast<std::uint8_t>(t[1])} << 8 |
           std::uint32_t{static_cast<std::uint8_t>(t[2])} << 16 |
           std::uint32_t{static_cast<std::uint8_t>(t[3])} << 24;
}

GTrueTypeReader::GTrueTypeReader() noexcept
{
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(lock_);
}

GTrueTypeReader::GTrueTypeReader(std::uint32_t id) noexcept : id_(id)
{
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(lock_);
}

// Takes over the id and the values already known, but not the caches, the character tables or the
// session lists. The copy has a lock of its own and reads tables afresh when it needs them.
GTrueTypeReader::GTrueTypeReader(const GTrueTypeReader& other) noexcept
    : GObject(other), extraMetrics1(other.extraMetrics1), extraMetrics2(other.extraMetrics2), id_(other.id_),
      locFormat_(other.locFormat_), numGlyphsKnown_(other.numGlyphsKnown_), numGlyphs_(other.numGlyphs_),
      typoDescenderKnown_(other.typoDescenderKnown_), typoDescender_(other.typoDescender_),
      hMetricsKnown_(other.hMetricsKnown_), numberOfHMetrics_(other.numberOfHMetrics_),
      vMetricsKnown_(other.vMetricsKnown_), numOfLongVerMetrics_(other.numOfLongVerMetrics_)
{
    if (GOSFactory* factory = GOSFactory::instance())
        factory->ensureLock(lock_);
}

GTrueTypeReader::~GTrueTypeReader()
{
    delete tableCache_;
    delete glyphCache_;
    delete lock_.exchange(nullptr);
}

int GTrueTypeReader::isKindOf(RWClassID id) const
{
    return id == isA() || GClassTable::isKindOf(GClassId::GTrueTypeReader, id);
}

void GTrueTypeReader::lock()
{
    // With no lock object, lock and unlock change nothing but the flag.
    if (GLock* l = lock_.load(); l != nullptr && l->acquire() != 0)
        reportFatalError(2, 301, "ttftfile", __LINE__, "");
    // Set after the acquire, and cleared in unlock before the release, so the flag does not change
    // at a moment when another holder may already have the lock.
    lockHeld_ = 1;
}

void GTrueTypeReader::unlock()
{
    lockHeld_ = 0;
    if (GLock* l = lock_.load(); l != nullptr && l->release() == GLock::releaseFailed)
        reportFatalError(2, 302, "ttftfile", __LINE__, "");
}

// ---- Tables ------------------------------------------------------------------------

std::int32_t GTrueTypeReader::hasRequiredTables(std::uint32_t fontHandle)
{
    for (T t : requiredTables)
        if (platformTableSize(fontHandle, tagOf(t)) == 0)
            return 0;
    return 1;
}

std::uint32_t GTrueTypeReader::tableSize(std::uint32_t fontHandle, std::uint32_t index)
{
    // A table recorded as missing answers 0 from here, without a platform call.
    if (tableCache_ && tableCache_->holds(index))
        return tableCache_->sizeOf(index);
    return index < tableCount ? platformTableSize(fontHandle, tagOf(index)) : 0;
}

// Gives the buffer to the cache; callers must not delete it afterwards.
std::uint32_t GTrueTypeReader::cacheTable(std::uint32_t index, GDataBuffer* buffer)
{
    if (!tableCache_)
        tableCache_ = new GTTTableCache;
    const std::uint32_t before = tableCache_->count();
    tableCache_->put(index, buffer);
    // The version moves only when the number of entries changes, so putting a table in place of
    // one already held leaves it as it was.
    if (tableCache_->count() != before)
        bumpVersion();
    return tableCache_->count();
}

std::uint32_t GTrueTypeReader::cachedTable(std::uint32_t index, GDataBuffer*& buffer) const
{
    buffer = tableCache_ ? tableCache_->get(index) : nullptr;
    return buffer ? buffer->length() : 0;
}

std::uint32_t GTrueTypeReader::cachedTablePart(std::uint32_t index, std::uint32_t offset,
                                               std::uint8_t* destination, std::uint32_t length) const
{
    if (!tableCache_ || !tableCache_->holds(index) || length == 0 || !destination)
        return 0;
    // All or nothing: offset 10 with length 4 needs a cached table of at least 14 bytes, otherwise
    // nothing is copied and the answer is 0.
    if (!rwbytes::fits(offset, length, tableCache_->sizeOf(index)))
        return 0;
    std::memcpy(destination, tableCache_->bytesOf(index) + offset, length);
    return length;
}

// Returns the full length or 0, not a partial count. The cache is tried first whatever `useCache`
// says; the flag decides only whether a table not yet held may be loaded whole and kept. Otherwise
// just the wanted range is asked of the platform.
std::uint32_t GTrueTypeReader::readTablePart(std::uint32_t fontHandle, std::uint32_t index,
                                             std::uint32_t offset, std::int32_t useCache,
                                             std::uint8_t* destination, std::uint32_t length)
{
    if (index >= tableCount || !destination)
        return 0;
    if (cachedTablePart(index, offset, destination, length) == length && length != 0)
        return length;
    const std::uint32_t tag = tagOf(index);
    if (useCache && cachingAllowed() && !(tableCache_ && tableCache_->holds(index))) {
        const std::uint32_t size = platformTableSize(fontHandle, tag);
        if (size == 0) {
            cacheTable(index, emptyBuffer());
            return 0;
        }
        // Checked before the load, so that a range outside the table does not cost reading all of
        // it.
        if (!rwbytes::fits(offset, length, size))
            return 0;
        // A table of tableCacheLimit bytes or more is not kept; only the requested range is
        // fetched, again on every call.
        if (size >= tableCacheLimit)
            return loadTablePart(fontHandle, tag, offset, destination, length) == length ? length : 0;
        GDataBuffer* whole = nullptr;
        const std::uint32_t got = loadTable(fontHandle, tag, whole, size);
        if (got != size || !whole || whole->length() != size) {
            delete whole;
            return 0;
        }
        if (length)
            std::memcpy(destination, whole->data() + offset, length);
        GDataBuffer* owned = whole->transfer();
        delete whole;
        // If no buffer could be transferred, the table is simply not cached. The bytes are already
        // in `destination`, so the read still counts as a success.
        if (owned)
            cacheTable(index, owned);
        return length;
    }
    if (tableCache_ && tableCache_->holds(index)) {
        // A cached table that does not hold the whole range: the platform's
        // answer could differ only for a table the cache recorded as missing.
        if (tableCache_->sizeOf(index) == 0 || !rwbytes::fits(offset, length, tableCache_->sizeOf(index)))
            return 0;
    }
    if (length == 0)
        return 0;
    return loadTablePart(fontHandle, tag, offset, destination, length) == length ? length : 0;
}

// Hands out a whole table, and returns its length. A return of 0 may come with a null or an empty
// buffer, so callers have to cope with both.
std::uint32_t GTrueTypeReader::readTable(std::uint32_t fontHandle, std::uint32_t index, std::int32_t useCache,
                                         GDataBuffer*& buffer)
{
    buffer = nullptr;
    if (index >= tableCount)
        return 0;
    if (tableCache_ && tableCache_->holds(index)) {
        if (tableCache_->sizeOf(index) == 0)
            return 0;
        return cachedTable(index, buffer);
    }
    const std::uint32_t tag = tagOf(index);
    const std::uint32_t size = platformTableSize(fontHandle, tag);
    const bool caching = useCache && cachingAllowed();
    if (size == 0) {
        // The first answer for a missing table is an empty buffer; later
        // ones come from the cached empty entry with no buffer.
        if (caching) {
            cacheTable(index, emptyBuffer());
            buffer = emptyBuffer();
        }
        return 0;
    }
    GDataBuffer* loaded = nullptr;
    const std::uint32_t got = loadTable(fontHandle, tag, loaded, size);
    // A short load is treated as a failure and leaves no cache entry, unlike a table of size 0, so
    // the next call asks the platform again.
    if (got != size || !loaded || loaded->length() != size) {
        delete loaded;
        return 0;
    }
    // A larger table is still handed to the caller but not kept. After the transfer `loaded` stays
    // readable and remains the caller's to delete.
    if (caching && size < tableCacheLimit) {
        if (GDataBuffer* owned = loaded->transfer())
            cacheTable(index, owned);
    }
    buffer = loaded;
    return size;
}

// ---- Metrics -------------------------------------------------------------------------

template <typename Record>
bool GTrueTypeReader::readRecordPart(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t at,
                                     sfnttables::FieldRange range, std::int32_t useCache, Record& record)
{
    // Table bytes are copied straight over the record, so it has to be trivially copyable and free
    // of alignment padding. The byte order is dealt with when a field's get() is called.
    static_assert(std::is_trivially_copyable_v<Record> && std::alignment_of_v<Record> == 1);
    // Added in 64 bits so that a sum past the 32-bit range is noticed by the check below instead
    // of wrapping round to a small offset.
    const std::uint64_t offset = std::uint64_t{at} + range.offset;
    if (!rwbytes::fits(range.offset, range.length, sizeof(Record)) ||
        !rwbytes::inRange<std::uint32_t>(offset))
        return false;
    // The bytes land at the same place in the record as in the table. Fields outside the range
    // keep what the caller put there, which is why callers start from a zeroed record.
    auto* fields = static_cast<std::uint8_t*>(static_cast<void*>(&record)) + range.offset;
    const auto length = static_cast<std::uint32_t>(range.length);
    return readTablePart(fontHandle, index, static_cast<std::uint32_t>(offset), useCache, fields, length) ==
           length;
}

template <typename Record>
bool GTrueTypeReader::readRecord(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t at,
                                 std::int32_t useCache, Record& record)
{
    return readRecordPart(fontHandle, index, at, {0, sizeof(Record)}, useCache, record);
}

std::int32_t GTrueTypeReader::boundingBox(std::uint32_t fontHandle, std::int16_t& xMin, std::int16_t& yMin,
                                          std::int16_t& xMax, std::int16_t& yMax)
{
    sfnttables::Head head{};
    // Reads just the eight bytes from xMin to yMax, bytes 36 to 43 of `head`. Bypassing the cache
    // means that the table is not loaded whole for this; a copy already cached is still used.
    if (!readRecordPart(fontHandle, T::head, 0,
                        sfnttables::fieldRange(&sfnttables::Head::xMin, &sfnttables::Head::yMax),
                        kCacheBypassed, head))
        return 0;
    xMin = head.xMin.get();
    yMin = head.yMin.get();
    xMax = head.xMax.get();
    yMax = head.yMax.get();
    // The number of bytes read for the four values, so success is 8 here and not 1.
    return 8;
}

template <typename Record, typename Field>
std::int32_t GTrueTypeReader::cachedValue(std::uint32_t fontHandle, std::uint32_t index, Field Record::*field,
                                          std::int32_t& known, std::uint16_t& value)
{
    // Once known, a value is not read again until merge or restore replaces the flag. A failed
    // read leaves flag and value alone, so the next call tries again.
    if (known)
        return 1;
    Record record{};
    if (!readRecordPart(fontHandle, index, 0, sfnttables::fieldRange(field), kCacheBypassed, record))
        return 0;
    // Signed fields travel as their bit pattern: a descender of -200 is kept as 65336, and
    // typoDescender casts it back to -200.
    value = static_cast<std::uint16_t>((record.*field).get());
    known = 1;
    bumpVersion();
    return 1;
}

std::int32_t GTrueTypeReader::glyphCount(std::uint32_t fontHandle, std::uint16_t& count)
{
    if (!cachedValue(fontHandle, T::maxp, &sfnttables::Maxp::numGlyphs, numGlyphsKnown_, numGlyphs_))
        return 0;
    count = numGlyphs_;
    return 1;
}

std::int32_t GTrueTypeReader::typoDescender(std::uint32_t fontHandle, std::int16_t& descender)
{
    if (!cachedValue(fontHandle, T::os2, &sfnttables::Os2::sTypoDescender, typoDescenderKnown_,
                     typoDescender_))
        return 0;
    descender = static_cast<std::int16_t>(typoDescender_);
    return 1;
}

std::int32_t GTrueTypeReader::longMetrics(std::uint32_t fontHandle, std::uint32_t metrics,
                                          std::uint16_t count, std::uint16_t glyph, std::uint16_t& advance,
                                          std::int16_t& sideBearing)
{
    using sfnttables::LongHorMetric;
    const std::uint32_t n = count;
    // Without long metrics there is no advance to repeat.
    if (n == 0)
        return 0;
    // Past the long entries the last advance repeats and the side bearings
    // stand alone after them.
    LongHorMetric entry{};
    sfnttables::LeftSideBearing bearing{};
    // With 3 long entries, glyph 5 takes its advance from entry 2 at byte 8 and its bearing from
    // byte 4 x 3 + 2 x 2 = 16. The advance is read first because that read may cache the whole
    // table, and the bearing then comes from the cache without a platform call.
    const bool ok =
        glyph < n ? readRecordPart(fontHandle, metrics, 4u * glyph,
                                   sfnttables::fieldRange(&LongHorMetric::advanceWidth), kCacheUsed, entry) &&
                        readRecordPart(fontHandle, metrics, 4u * glyph,
                                       sfnttables::fieldRange(&LongHorMetric::lsb), kCacheBypassed, entry)
                  : readRecordPart(fontHandle, metrics, 4u * (n - 1),
                                   sfnttables::fieldRange(&LongHorMetric::advanceWidth), kCacheUsed, entry) &&
                        readRecord(fontHandle, metrics, 4u * n + 2u * (glyph - n), kCacheBypassed, bearing);
    if (!ok)
        return 0;
    advance = entry.advanceWidth.get();
    sideBearing = glyph < n ? entry.lsb.get() : bearing.lsb.get();
    return 1;
}

std::int32_t GTrueTypeReader::horizontalMetrics(std::uint32_t fontHandle, std::uint16_t glyph,
                                                std::uint16_t& advance, std::int16_t& sideBearing)
{
    // The count from `hhea` is needed first: it is what divides `hmtx` into long entries and bare
    // side bearings.
    if (!cachedValue(fontHandle, T::hhea, &sfnttables::Hhea::numberOfHMetrics, hMetricsKnown_,
                     numberOfHMetrics_))
        return 0;
    return longMetrics(fontHandle, T::hmtx, numberOfHMetrics_, glyph, advance, sideBearing);
}

std::int32_t GTrueTypeReader::verticalMetrics(std::uint32_t fontHandle, std::uint16_t glyph,
                                              std::uint16_t& advance, std::int16_t& sideBearing)
{
    if (!cachedValue(fontHandle, T::vhea, &sfnttables::Vhea::numOfLongVerMetrics, vMetricsKnown_,
                     numOfLongVerMetrics_))
        return 0;
    return longMetrics(fontHandle, T::vmtx, numOfLongVerMetrics_, glyph, advance, sideBearing);
}

// ---- Glyph outlines ------------------------------------------------------------------

std::int32_t GTrueTypeReader::locaEntry(std::uint32_t fontHandle, std::uint16_t glyph, std::uint32_t& offset,
                                        std::uint32_t& next)
{
    // 255 means the format has not been read yet. After that `head` is not asked again unless a
    // merge or restore brings 255 back.
    if (locFormat_ == 255) {
        sfnttables::Head head{};
        if (!readRecordPart(fontHandle, T::head, 0,
                            sfnttables::fieldRange(&sfnttables::Head::indexToLocFormat), kCacheBypassed,
                            head))
            return 0;
        // The low byte: any other value than 1 reads short offsets.
        locFormat_ = static_cast<std::uint8_t>(head.indexToLocFormat.get());
    }
    if (locFormat_ == 1) {
        // Reads two neighbouring entries, the start of this glyph and the start of the next. The
        // outline's length is their difference, so even the last glyph needs an entry after its
        // own.
        Be32 entries[2] = {};
        if (!readRecord(fontHandle, T::loca, 4u * glyph, kCacheUsed, entries))
            return 0;
        offset = entries[0].get();
        next = entries[1].get();
    } else {
        Be16 entries[2] = {};
        if (!readRecord(fontHandle, T::loca, 2u * glyph, kCacheUsed, entries))
            return 0;
        // Short entries hold half the byte offset: 100 and 150 stand for bytes 200 up to 300, an
        // outline of 100 bytes.
        offset = 2u * entries[0].get();
        next = 2u * entries[1].get();
    }
    return 1;
}

std::uint32_t GTrueTypeReader::glyphOffset(std::uint32_t fontHandle, std::uint16_t glyph)
{
    std::uint32_t offset = 0, next = 0;
    // A failed read also gives 0, so 0 does not tell a failure from a glyph at the very start of
    // `glyf`.
    return locaEntry(fontHandle, glyph, offset, next) ? offset : 0;
}

// A return of 0 has two meanings, told apart by the buffer: an empty buffer is a glyph without an
// outline, and null is a failure. prepareOutline depends on this difference.
std::uint32_t GTrueTypeReader::glyphData(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                                         GDataBuffer*& buffer)
{
    buffer = nullptr;
    if (cachedGlyphData(glyph, buffer))
        return buffer->length();
    std::uint32_t offset = 0, next = 0;
    if (!locaEntry(fontHandle, glyph, offset, next))
        return 0;
    // Equal entries mean no outline. Entries in falling order, such as 300 and 200, count as empty
    // too; subtracting them unsigned would give a huge length.
    const std::uint32_t length = next > offset ? next - offset : 0;
    GDataBuffer* data = nullptr;
    if (length == 0) {
        data = emptyBuffer();
    } else {
        // A `loca` entry past the end of `glyf` is refused before anything
        // is allocated for it.
        if (!rwbytes::fits(offset, length, tableSize(fontHandle, T::glyf)))
            return 0;
        // Held until the buffer object exists: making it may throw.
        std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[length]);
        if (!bytes)
            return 0;
        if (readTablePart(fontHandle, T::glyf, offset, kCacheUsed, bytes.get(), length) != length)
            return 0;
        data = new GDataBuffer(bytes.get(), length, GDataBuffer::Ownership::owned);
        (void)bytes.release();
    }
    // Empty outlines are not cached, so a later call finds them through `loca` again. If the
    // transfer yields nothing, the caller still gets its buffer.
    if (useCache && length != 0) {
        if (GDataBuffer* owned = data->transfer())
            cacheGlyph(glyph, owned, nullptr);
    }
    buffer = data;
    return length;
}

std::uint32_t GTrueTypeReader::cacheGlyph(std::uint16_t glyph, GDataBuffer* data, GDataBuffer* image)
{
    if (!glyphCache_)
        glyphCache_ = new GGlyphCache;
    // The node takes both buffers. `image` is null when only the outline is being kept, as in
    // glyphData.
    glyphCache_->put(glyph, new GGlyphCacheNode(data, image));
    // Moves on every call, even when the glyph was cached before, unlike the count check in
    // cacheTable.
    bumpVersion();
    return glyphCache_->count();
}

// Looks at the node's first block, the one that cacheGlyph fills with outline data;
// cachedGlyphImage looks at the second. A node without the wanted block counts as not cached.
std::int32_t GTrueTypeReader::cachedGlyphData(std::uint16_t glyph, GDataBuffer*& buffer) const
{
    buffer = nullptr;
    GGlyphCacheNode* node = glyphCache_ ? glyphCache_->find(glyph) : nullptr;
    buffer = node ? node->firstBlock() : nullptr;
    return buffer ? 1 : 0;
}

std::int32_t GTrueTypeReader::cachedGlyphImage(std::uint16_t glyph, GDataBuffer*& buffer) const
{
    buffer = nullptr;
    GGlyphCacheNode* node = glyphCache_ ? glyphCache_->find(glyph) : nullptr;
    buffer = node ? node->secondBlock() : nullptr;
    return buffer ? 1 : 0;
}

// What one prepareGlyph has seen of a composite's tree. Each component
// glyph is read once; later references reuse the component count it added,
// so a font that nests many copies of one glyph costs one read per glyph
// and still counts every copy towards maxCompositeComponents.
struct GTrueTypeReader::CompositeWalk {
    std::map<std::uint16_t, std::uint32_t> prepared; ///< glyph -> components below it
    std::vector<std::uint16_t> path;                 ///< composites being walked, outermost first
    std::uint32_t components = 0;                    ///< component copies counted so far
};

std::int32_t GTrueTypeReader::prepareGlyph(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t code,
                                           std::int32_t render, std::int32_t encoding, const GFontInfo& info,
                                           std::int32_t isComponent)
{
    // A fresh walk for each call, so the component limit applies to one requested glyph with
    // everything below it and does not add up over several calls.
    CompositeWalk walk;
    const Outline outline = prepareOutline(fontHandle, glyph, walk);
    if (outline == Outline::failed)
        return 0;
    // An empty outline (a space) has nothing to render.
    if (outline == Outline::empty || isComponent || !render)
        return 1;
    GDataBuffer* image = nullptr;
    // In the other encodings the character code takes the place of the glyph index as well; the
    // index has then served only to load the outline.
    if (rendersByGlyphIndex(encoding))
        renderGlyph(fontHandle, kCacheUsed, glyph, code, image, 0, encoding, info);
    else
        renderGlyph(fontHandle, kCacheUsed, code, code, image, 0, encoding, info);
    // The image is wanted here only as proof that rendering worked.
    const bool ok = image != nullptr;
    delete image;
    return ok ? 1 : 0;
}

// Loads a glyph's outline and, for a composite, calls itself for the components. `walk` is shared
// by all levels, so the limits on depth and number of components hold for the whole tree.
GTrueTypeReader::Outline GTrueTypeReader::prepareOutline(std::uint32_t fontHandle, std::uint16_t glyph,
                                                         CompositeWalk& walk)
{
    GDataBuffer* raw = nullptr;
    const std::uint32_t length = glyphData(fontHandle, kCacheUsed, glyph, raw);
    const std::unique_ptr<GDataBuffer> outline(raw);
    if (length == 0)
        return outline ? Outline::empty : Outline::failed;
    if (!outline)
        return Outline::failed;

    const std::span<const std::uint8_t> p(outline->data(), outline->length());
    if (!glyfcomponents::isComposite(p))
        return Outline::present;
    // Checked after simple glyphs have returned, so a simple glyph may still stand below the
    // deepest composite allowed.
    if (walk.path.size() >= static_cast<std::size_t>(maxCompositeDepth))
        return Outline::failed;
    const glyfcomponents::Components components = glyfcomponents::readComponents(p);
    // A component list that could not be read to its end fails the glyph, so no part of it is
    // prepared from an incomplete list.
    if (!components.whole)
        return Outline::failed;
    walk.path.push_back(glyph);
    for (const glyfcomponents::Record& record : components.records) {
        const std::uint16_t component = record.glyph;
        // A glyph that contains itself has no outline.
        if (std::find(walk.path.begin(), walk.path.end(), component) != walk.path.end())
            return Outline::failed;
        const auto seen = walk.prepared.find(component);
        // Say A uses B twice, and B uses C and D. The first B brings the count to 1, its parts
        // bring it to 3, and B is noted with 2 below it. The second B gives 3 + 1 + 2 = 6 without
        // reading B again. The sum is 64-bit so that it cannot wrap before the limit is checked.
        const std::uint64_t total =
            std::uint64_t{walk.components} + 1 + (seen != walk.prepared.end() ? seen->second : 0);
        if (total > maxCompositeComponents)
            return Outline::failed;
        walk.components = static_cast<std::uint32_t>(total);
        if (seen == walk.prepared.end()) {
            // Taken after the component itself was counted, so the difference noted below covers
            // what lies under it and not the component.
            const std::uint32_t mark = walk.components;
            // An empty component is accepted; only a failure stops the walk.
            if (prepareOutline(fontHandle, component, walk) == Outline::failed)
                return Outline::failed;
            walk.prepared.emplace(component, walk.components - mark);
        }
    }
    // The path is restored only on success. A failure is passed up through every level and ends
    // the whole walk, so what it leaves in the path is not looked at again.
    walk.path.pop_back();
    return Outline::present;
}

// Fills the table cache ahead of use and then runs once: later calls return at the flag. The
// answer is 1 even if some tables or glyphs could not be loaded.
std::int32_t GTrueTypeReader::preloadTables(std::uint32_t fontHandle, std::int32_t characterSet)
{
    if (preloaded_)
        return 1;
    for (T t : preloadedTables) {
        if (tableCache_ && tableCache_->holds(t))
            continue;
        const std::uint32_t size = platformTableSize(fontHandle, tagOf(t));
        if (size == 0) {
            cacheTable(t, emptyBuffer());
            continue;
        }
        GDataBuffer* loaded = nullptr;
        const std::uint32_t got = loadTable(fontHandle, tagOf(t), loaded, size);
        // A table that did not load completely is left out of the cache without an error, so a
        // later reader asks for it again. Neither the size limit nor cachingAllowed is consulted
        // here, unlike in readTable.
        if (got == size && loaded && loaded->length() == size) {
            if (GDataBuffer* owned = loaded->transfer())
                cacheTable(t, owned);
        }
        delete loaded;
    }
    const GFontInfo none{};
    // No rendering is asked for; the aim is the outline of glyph 0, and on the way there the
    // `loca` format and entries are read too.
    prepareGlyph(fontHandle, 0, 0, 0, 0, none, 0);
    if (characterSet == 17) {
        // This lookup also fills the remembered character tables, so the first real lookup finds
        // them ready.
        const std::uint16_t glyph = glyphIndex(fontHandle, 0, 0xA5, 17);
        prepareGlyph(fontHandle, glyph, 0xA5, 0, 0, none, 0);
    }
    preloaded_ = 1;
    return 1;
}

// ---- Character mapping ---------------------------------------------------------------

std::int32_t GTrueTypeReader::selectCmapSubtable(std::span<const std::uint8_t> cmapBytes,
                                                 std::int32_t encoding, GTTCmapChoice& choice)
{
    // The leading :: picks the free function. Without it the name would find this member, which
    // would call itself without end.
    return ::selectCmapSubtable(cmapBytes, encoding, choice);
}

namespace {

// Makes a null buffer and an empty one look the same, since readTable may give either for a
// missing table.
std::span<const std::uint8_t> bytesOf(const std::unique_ptr<GDataBuffer>& b)
{
    return b && b->data() ? std::span<const std::uint8_t>(b->data(), b->length())
                          : std::span<const std::uint8_t>();
}

} // namespace

GTrueTypeReader::CharacterTables& GTrueTypeReader::characterTables()
{
    if (!characterTables_)
        characterTables_ = std::make_unique<CharacterTables>();
    return *characterTables_;
}

std::uint16_t GTrueTypeReader::glyphIndex(std::uint32_t fontHandle, std::int32_t vertical, std::uint16_t code,
                                          std::int32_t encoding)
{
    CharacterTables& tables = characterTables();
    GDataBuffer* raw = nullptr;
    // In this encoding a code below the glyph count is itself the glyph index and returns without
    // `cmap` or the vertical form. Larger codes go on to the map. Without a usable `maxp` the code
    // comes back unchanged, and the table is asked for again next time.
    if (encoding == 1) {
        if (!tables.numGlyphsRead) {
            readTable(fontHandle, T::maxp, kCacheUsed, raw);
            const std::unique_ptr<GDataBuffer> maxpTable(raw);
            const auto maxp = sfnttables::parse<sfnttables::Maxp>(bytesOf(maxpTable));
            if (!maxp.ok())
                return code;
            tables.numGlyphs = maxp.fields.numGlyphs.get();
            tables.numGlyphsRead = true;
        }
        if (code < tables.numGlyphs)
            return code;
    }
    if (!tables.mapRead) {
        // readTable overwrites `raw` at once, so the `OS/2` buffer has to be in its unique_ptr
        // before the same variable is used for `cmap`.
        readTable(fontHandle, T::os2, kCacheUsed, raw);
        const std::unique_ptr<GDataBuffer> os2Table(raw);
        readTable(fontHandle, T::cmap, kCacheUsed, raw);
        const std::unique_ptr<GDataBuffer> cmapTable(raw);
        // A short `OS/2` reads as zeros past its end.
        const auto os2 = sfnttables::parsePrefix<sfnttables::Os2>(bytesOf(os2Table));
        const auto cmapBytes = bytesOf(cmapTable);
        if (!os2.ok() || cmapBytes.empty())
            return 0;
        tables.firstChar = os2.fields.usFirstCharIndex.get();
        tables.lastChar = os2.fields.usLastCharIndex.get();
        tables.cmap.assign(cmapBytes.begin(), cmapBytes.end());
        tables.mapRead = true;
    }
    const std::span<const std::uint8_t> cmapBytes(tables.cmap);
    const auto known = std::find_if(tables.choices.begin(), tables.choices.end(),
                                    [encoding](const auto& c) { return c.first == encoding; });
    GTTCmapChoice choice;
    if (known != tables.choices.end()) {
        choice = known->second;
    } else {
        // A failed search is remembered as well, so that an encoding the font cannot serve does
        // not cause a new search for every character.
        if (!selectCmapSubtable(cmapBytes, encoding, choice))
            choice.found = 0;
        // A font is asked in one or two encodings; any number of them is
        // answered, but only the first few are kept.
        if (tables.choices.size() < CharacterTables::keptChoices)
            tables.choices.emplace_back(encoding, choice);
    }
    if (!choice.found)
        return 0;

    const std::uint16_t first = tables.firstChar;
    const std::uint16_t last = tables.lastChar;
    // The top four bits of the font's first character code: 0xF020 gives 0xF000, and 0x0020 gives
    // 0.
    const std::uint16_t high = first & 0xF000;
    GUnicodeConverter* converter = nullptr;
    auto toUnicode = [&converter](std::uint16_t c, std::int32_t enc) -> std::uint16_t {
        if (!converter)
            converter = GUnicodeConverter::instance();
        return converter ? converter->toUnicode(c, static_cast<std::uint32_t>(enc)) : c;
    };

    // Platform 3 with encoding 0 is a symbol map, whose codes often lie from 0xF000 upwards. If
    // the first character is 0xF020, code 0x41 is looked up as 0xF041, while a code of 256 or more
    // is taken to be in place already.
    if (choice.platformId == 3 && choice.encodingId == 0) {
        if (high != 0) {
            if (code < 256)
                code = static_cast<std::uint16_t>(code | high);
        } else if (last >= 256 && encoding != 16) {
            code = toUnicode(code, encoding);
        }
    } else if (choice.platformId == 3 && choice.encodingId == 1) {
        if (convertsToUnicode(encoding)) {
            // Here the high part must be exactly 0xF000. A font starting at 0x3000, say, goes to
            // the ordinary conversion instead of having bits added to its codes.
            if (high == 0xF000) {
                if (code < 256)
                    code = static_cast<std::uint16_t>(code | 0xF000);
            } else {
                code = toUnicode(code, encoding);
            }
        }
    } else if (encoding == 16) {
        std::uint32_t target = 0;
        switch (choice.encodingId) {
        case 2:
            target = 17;
            break;
        case 3:
            target = 18;
            break;
        case 4:
            target = 23;
            break;
        case 5:
            target = 21;
            break;
        case 6:
            target = 22;
            break;
        default:
            return 0;
        }
        converter = GUnicodeConverter::instance();
        if (!converter)
            return 0;
        code = converter->fromUnicode(code, target);
    }

    // Steps over the subtable's format, length and language, two bytes each, because the lookups
    // start at the fields after them. An offset too close to the end gives an empty span instead
    // of one outside the table.
    const auto data = choice.offset + 6u <= cmapBytes.size() ? cmapBytes.subspan(choice.offset + 6u)
                                                             : std::span<const std::uint8_t>();
    std::uint16_t glyph = 0;
    if (choice.format == 4)
        glyph = cmapFormat4Glyph(data, code);
    else if (choice.format == 2)
        glyph = cmapFormat2Glyph(data, code);
    else
        return 0;
    return vertical ? verticalForm(fontHandle, glyph) : glyph;
}

std::uint16_t GTrueTypeReader::verticalForm(std::uint32_t fontHandle, std::uint16_t glyph)
{
    using Vertical = CharacterTables::Vertical;
    CharacterTables& tables = characterTables();
    // `mort` takes precedence: `GSUB` is read only when `mort` is missing or empty. With neither
    // table the glyph is returned unchanged.
    if (tables.vertical == Vertical::unread) {
        GDataBuffer* raw = nullptr;
        readTable(fontHandle, T::mort, kCacheUsed, raw);
        std::unique_ptr<GDataBuffer> table(raw);
        Vertical kind = Vertical::mort;
        if (bytesOf(table).empty()) {
            readTable(fontHandle, T::gsub, kCacheUsed, raw);
            table.reset(raw);
            kind = Vertical::gsub;
        }
        const auto bytes = bytesOf(table);
        if (bytes.empty())
            return glyph;
        tables.verticalTable.assign(bytes.begin(), bytes.end());
        tables.vertical = kind;
    }
    return tables.vertical == Vertical::mort ? mortVerticalForm(tables.verticalTable, glyph)
                                             : gsubVerticalForm(tables.verticalTable, glyph);
}

// ---- Sessions ------------------------------------------------------------------------

namespace {

// A session stands in the list at most once, so a single removal undoes any number of additions.
// Removing an unknown session does nothing.
void addOnce(std::vector<std::uint32_t>& list, std::uint32_t session)
{
    if (std::find(list.begin(), list.end(), session) == list.end())
        list.push_back(session);
}

void removeFrom(std::vector<std::uint32_t>& list, std::uint32_t session)
{
    if (auto it = std::find(list.begin(), list.end(), session); it != list.end())
        list.erase(it);
}

} // namespace

void GTrueTypeReader::addSavingSession(std::uint32_t session)
{
    addOnce(saving_, session);
}

void GTrueTypeReader::removeSavingSession(std::uint32_t session)
{
    removeFrom(saving_, session);
}

std::int32_t GTrueTypeReader::isSavingFor(std::uint32_t session) const
{
    return std::find(saving_.begin(), saving_.end(), session) != saving_.end() ? 1 : 0;
}

void GTrueTypeReader::addLoadingSession(std::uint32_t session)
{
    addOnce(loading_, session);
}

void GTrueTypeReader::removeLoadingSession(std::uint32_t session)
{
    removeFrom(loading_, session);
}

// ---- Merge, comparison and stored form -------------------------------------------------

void GTrueTypeReader::merge(GTrueTypeReader& other)
{
    if (&other == this)
        return;
    // Dropped first, because the remembered map and choices were taken from tables that the merge
    // may replace.
    characterTables_.reset();
    if (other.tableCache_) {
        if (!tableCache_)
            tableCache_ = new GTTTableCache;
        tableCache_->merge(*other.tableCache_);
    }
    if (other.glyphCache_) {
        if (!glyphCache_)
            glyphCache_ = new GGlyphCache;
        glyphCache_->merge(*other.glyphCache_);
    }
    // Flags and values are taken over in pairs, even where `other` does not know a value. Such a
    // value becomes unknown here too and is read from the font when next asked for. The id stays
    // this reader's own.
    locFormat_ = other.locFormat_;
    extraMetrics1 = other.extraMetrics1;
    extraMetrics2 = other.extraMetrics2;
    numGlyphsKnown_ = other.numGlyphsKnown_;
    numGlyphs_ = other.numGlyphs_;
    typoDescenderKnown_ = other.typoDescenderKnown_;
    typoDescender_ = other.typoDescender_;
    hMetricsKnown_ = other.hMetricsKnown_;
    numberOfHMetrics_ = other.numberOfHMetrics_;
    vMetricsKnown_ = other.vMetricsKnown_;
    numOfLongVerMetrics_ = other.numOfLongVerMetrics_;
}

namespace {

// Two null pointers are equal, and a null one differs from any object, even an empty cache.
template <typename C> bool sameOrEqual(const C* a, const C* b)
{
    if (a == b)
        return true;
    return a && b && a->equalTo(b);
}

} // namespace

int GTrueTypeReader::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GTrueTypeReader*>(other);
    if (!o || !GObject::equalTo(other))
        return 0;
    // The id, the version counter, the session lists and the remembered character tables take no
    // part, so two readers with different ids can be equal here.
    const bool same = locFormat_ == o->locFormat_ && extraMetrics1 == o->extraMetrics1 &&
                      extraMetrics2 == o->extraMetrics2 && numGlyphsKnown_ == o->numGlyphsKnown_ &&
                      numGlyphs_ == o->numGlyphs_ && typoDescenderKnown_ == o->typoDescenderKnown_ &&
                      typoDescender_ == o->typoDescender_ && hMetricsKnown_ == o->hMetricsKnown_ &&
                      numberOfHMetrics_ == o->numberOfHMetrics_ && vMetricsKnown_ == o->vMetricsKnown_ &&
                      numOfLongVerMetrics_ == o->numOfLongVerMetrics_;
    return same && sameOrEqual(tableCache_, o->tableCache_) && sameOrEqual(glyphCache_, o->glyphCache_) ? 1
                                                                                                        : 0;
}

std::uint32_t GTrueTypeReader::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // 57 is the size of the fixed fields that saveParts writes after the GObject part, and it has
    // to change whenever one is added there. The four known flags with their 16-bit values alone
    // take 4 x (4 + 2) = 24 of it.
    return GObject::binaryStoreSize() + 57 + RWCollectable::recordStoreSize(tableCache_) +
           RWCollectable::recordStoreSize(glyphCache_);
}

namespace {

template <typename Out> void putExtra(Out& out, const GTrueTypeReader::ExtraMetrics& m)
{
    gstored::put(out, m.known);
    gstored::put(out, m.a);
    gstored::put(out, m.b);
    gstored::put(out, m.c);
}

template <typename In> bool getExtra(In& in, GTrueTypeReader::ExtraMetrics& m)
{
    // && reads the fields from left to right in the order putExtra wrote them and stops at the
    // first that fails.
    return gstored::get(in, m.known) && gstored::get(in, m.a) && gstored::get(in, m.b) &&
           gstored::get(in, m.c);
}

} // namespace

template <typename Out> void GTrueTypeReader::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    // This order is the stored form: restoreParts reads the same fields in the same sequence, and
    // a change to one side needs the same change on the other.
    gstored::put(out, storedVersion());
    gstored::put(out, version_);
    gstored::put(out, id_);
    gstored::put(out, locFormat_);
    putExtra(out, extraMetrics1);
    putExtra(out, extraMetrics2);
    gstored::put(out, numGlyphsKnown_);
    gstored::put(out, numGlyphs_);
    gstored::put(out, typoDescenderKnown_);
    gstored::put(out, typoDescender_);
    gstored::put(out, hMetricsKnown_);
    gstored::put(out, numberOfHMetrics_);
    gstored::put(out, vMetricsKnown_);
    gstored::put(out, numOfLongVerMetrics_);
    // A null cache is written as well, so a reader of the stored form finds an entry for both
    // caches in any case.
    out << static_cast<const RWCollectable*>(tableCache_);
    out << static_cast<const RWCollectable*>(glyphCache_);
}

void GTrueTypeReader::saveGuts(RWvostream& s) const
{
    saveParts(s);
}

void GTrueTypeReader::saveGuts(RWFile& f) const
{
    saveParts(f);
}

template <typename In> void GTrueTypeReader::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!gstored::good(in) || !acceptVersion(in, storedVersion(), OnFailedRead::refuse))
        return;
    if (!gstored::get(in, version_) || !gstored::get(in, id_) || !gstored::get(in, locFormat_) ||
        !getExtra(in, extraMetrics1) || !getExtra(in, extraMetrics2) || !gstored::get(in, numGlyphsKnown_) ||
        !gstored::get(in, numGlyphs_) || !gstored::get(in, typoDescenderKnown_) ||
        !gstored::get(in, typoDescender_) || !gstored::get(in, hMetricsKnown_) ||
        !gstored::get(in, numberOfHMetrics_) || !gstored::get(in, vMetricsKnown_) ||
        !gstored::get(in, numOfLongVerMetrics_))
        return;
    // The member is null before the old cache is deleted, so a return further down leaves no
    // pointer to a deleted object behind.
    delete std::exchange(tableCache_, nullptr);
    delete std::exchange(glyphCache_, nullptr);
    characterTables_.reset();
    tableCache_ = GClassRegistration::restoreAs<GTTTableCache>(in);
    // If the table cache failed to load, the input no longer stands at the start of the glyph
    // cache. The glyph cache then stays null instead of being read from the wrong place.
    if (!gstored::good(in))
        return;
    glyphCache_ = GClassRegistration::restoreAs<GGlyphCache>(in);
}

void GTrueTypeReader::restoreGuts(RWvistream& s)
{
    restoreParts(s);
}

void GTrueTypeReader::restoreGuts(RWFile& f)
{
    restoreParts(f);
}
