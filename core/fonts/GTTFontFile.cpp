/*
 * Gives many font implementations counted, locked access to one shared reader. Most operations go
 * through withReader, which answers a failure value without a reader and otherwise runs one reader
 * call under its lock. Constructors raise the reader's use count, and releaseReader gives that
 * share back through the pool, or directly when there is none. The stored form holds only the
 * reader's id and change counter, so restoring looks the reader up in the pool again. Where pool
 * and reader are both involved, the reader's lock is not held while the pool is called.
 */
#include "GTTFontFile.h"

#include "GDataBuffer.h"
#include "GFontFilePool.h"
#include "GFontInfo.h"
#include "GStoredFields.h"
#include "GTrueTypeReader.h"
#include "RWByteOrder.h"

#include <functional>
#include <utility>

GOBJECT_DEFINE(GTTFontFile)

namespace {

// Scope guard for the reader's lock: taken on construction and dropped on every way out,
// exceptions included. It keeps a reference, so the reader must outlive it.
class Locked {
public:
    explicit Locked(GTrueTypeReader& r) : r_(r) { r_.lock(); }
    ~Locked() { r_.unlock(); }
    // A copy would unlock the same reader a second time.
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    GTrueTypeReader& r_;
};

// Runs `f` on the locked reader; `failure` without one.
template <typename R, typename F> R withReader(GTrueTypeReader* reader, R failure, F&& f)
{
    if (!reader)
        return failure;
    // Declared before the call, so the lock is dropped only after the result has been built.
    const Locked held(*reader);
    return std::invoke(std::forward<F>(f), *reader);
}

} // namespace

GTTFontFile::GTTFontFile() noexcept = default;

// The reader may be null, which gives a handle that fails every operation. The pool pointer is
// only remembered, not owned.
GTTFontFile::GTTFontFile(GFontFilePool* pool, GTrueTypeReader* reader) : reader_(reader), pool_(pool)
{
    if (reader_) {
        const Locked held(*reader_);
        // The sum is an int and is cast back to the 16-bit counter. Reading and writing under one
        // lock keeps two new holders from both storing the same count.
        reader_->setUseCount(static_cast<std::int16_t>(reader_->useCount() + 1));
    }
}

GTTFontFile::GTTFontFile(const GTTFontFile& other)
    : GObject(other), reader_(other.reader_), pool_(other.pool_)
{
    // The copy is a holder in its own right and will release once in its own destructor, so it
    // needs its own share of the count.
    if (reader_) {
        const Locked held(*reader_);
        reader_->setUseCount(static_cast<std::int16_t>(reader_->useCount() + 1));
    }
}

GTTFontFile::~GTTFontFile()
{
    releaseReader();
}

void GTTFontFile::releaseReader() noexcept
{
    // The member is cleared before anything else, so a second call, such as the destructor's after
    // a restore that found no reader, does nothing.
    GTrueTypeReader* r = std::exchange(reader_, nullptr);
    if (!r)
        return;
    // The current pool instance is asked, not pool_, so a handle that outlives its pool does not
    // call through the remembered pointer.
    if (GFontFilePool* pool = GFontFilePool::instance()) {
        pool->releaseReader(r);
        return;
    }
    // No pool: nobody else can hold the reader through a dictionary.
    r->lock();
    // The count before the decrement is kept in a local, since the reader cannot be consulted
    // after the unlock. With 2 holders it becomes 1 and the reader stays; with 1 it becomes 0 and
    // the reader is deleted.
    const std::int16_t count = r->useCount();
    r->setUseCount(static_cast<std::int16_t>(count - 1));
    // Unlocked before the delete because the lock belongs to the reader itself.
    r->unlock();
    if (count <= 1)
        delete r;
}

std::int32_t GTTFontFile::hasRequiredTables(std::uint32_t fontHandle)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) { return r.hasRequiredTables(fontHandle); });
}

std::int32_t GTTFontFile::queryAtCellHeight1(std::uint32_t fontHandle, std::int16_t height, std::int32_t a,
                                             std::int32_t b)
{
    return withReader(reader_, 0,
                      [&](GTrueTypeReader& r) { return r.queryAtCellHeight1(fontHandle, height, a, b); });
}

std::int32_t GTTFontFile::queryAtCellHeight2(std::uint32_t fontHandle, std::int16_t height,
                                             std::int32_t& value, std::int32_t a)
{
    return withReader(reader_, 0,
                      [&](GTrueTypeReader& r) { return r.queryAtCellHeight2(fontHandle, height, value, a); });
}

std::uint32_t GTTFontFile::readTablePart(std::uint32_t fontHandle, std::uint32_t index, std::uint32_t offset,
                                         std::int32_t useCache, std::uint8_t* destination,
                                         std::uint32_t length)
{
    return withReader(reader_, 0u, [&](GTrueTypeReader& r) {
        return r.readTablePart(fontHandle, index, offset, useCache, destination, length);
    });
}

std::uint32_t GTTFontFile::readTable(std::uint32_t fontHandle, std::uint32_t index, std::int32_t useCache,
                                     GDataBuffer*& buffer)
{
    // withReader skips the lambda when there is no reader, so the output has to be cleared out
    // here.
    buffer = nullptr;
    return withReader(reader_, 0u,
                      [&](GTrueTypeReader& r) { return r.readTable(fontHandle, index, useCache, buffer); });
}

std::uint32_t GTTFontFile::tableSize(std::uint32_t fontHandle, std::uint32_t index)
{
    return withReader(reader_, 0u, [&](GTrueTypeReader& r) { return r.tableSize(fontHandle, index); });
}

std::int32_t GTTFontFile::platformGlyphQuery(std::uint32_t fontHandle, std::uint16_t code,
                                             std::uint16_t value, std::uint32_t value32,
                                             const GFontInfo& info)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) {
        return r.platformGlyphQuery(fontHandle, code, value, value32, info);
    });
}

std::uint32_t GTTFontFile::glyphData(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                                     GDataBuffer*& buffer)
{
    buffer = nullptr;
    return withReader(reader_, 0u,
                      [&](GTrueTypeReader& r) { return r.glyphData(fontHandle, useCache, glyph, buffer); });
}

std::uint32_t GTTFontFile::glyphOffset(std::uint32_t fontHandle, std::uint16_t glyph)
{
    return withReader(reader_, 0u, [&](GTrueTypeReader& r) { return r.glyphOffset(fontHandle, glyph); });
}

std::int32_t GTTFontFile::boundingBox(std::uint32_t fontHandle, std::int16_t& xMin, std::int16_t& yMin,
                                      std::int16_t& xMax, std::int16_t& yMax)
{
    return withReader(reader_, 0,
                      [&](GTrueTypeReader& r) { return r.boundingBox(fontHandle, xMin, yMin, xMax, yMax); });
}

std::uint16_t GTTFontFile::glyphIndex(std::uint32_t fontHandle, std::int32_t vertical, std::uint16_t code,
                                      std::int32_t encoding)
{
    // The failure value fixes the template's return type, so the zero is spelled as 16 bits to
    // match the glyph number.
    return withReader(reader_, std::uint16_t{0},
                      [&](GTrueTypeReader& r) { return r.glyphIndex(fontHandle, vertical, code, encoding); });
}

std::int32_t GTTFontFile::prepareGlyph(std::uint32_t fontHandle, std::uint16_t glyph, std::uint16_t code,
                                       std::int32_t render, std::int32_t encoding, const GFontInfo& info,
                                       std::int32_t isComponent)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) {
        return r.prepareGlyph(fontHandle, glyph, code, render, encoding, info, isComponent);
    });
}

// Takes over both buffers whatever happens. That is why it does not use withReader: without a
// reader they must be deleted here or they would leak. The caller must not touch them afterwards.
std::uint32_t GTTFontFile::cacheGlyph(std::uint16_t glyph, GDataBuffer* data, GDataBuffer* image)
{
    if (!reader_) {
        delete data;
        delete image;
        return 0;
    }
    const Locked held(*reader_);
    return reader_->cacheGlyph(glyph, data, image);
}

std::int32_t GTTFontFile::cachedGlyphData(std::uint16_t glyph, GDataBuffer*& buffer)
{
    buffer = nullptr;
    return withReader(reader_, 0, [&](GTrueTypeReader& r) { return r.cachedGlyphData(glyph, buffer); });
}

std::int32_t GTTFontFile::cachedGlyphImage(std::uint16_t glyph, GDataBuffer*& buffer)
{
    buffer = nullptr;
    return withReader(reader_, 0, [&](GTrueTypeReader& r) { return r.cachedGlyphImage(glyph, buffer); });
}

std::int32_t GTTFontFile::preloadTables(std::uint32_t fontHandle, std::int32_t characterSet)
{
    return withReader(reader_, 0,
                      [&](GTrueTypeReader& r) { return r.preloadTables(fontHandle, characterSet); });
}

std::int32_t GTTFontFile::glyphCount(std::uint32_t fontHandle, std::uint16_t& count)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) { return r.glyphCount(fontHandle, count); });
}

std::int32_t GTTFontFile::typoDescender(std::uint32_t fontHandle, std::int16_t& descender)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) { return r.typoDescender(fontHandle, descender); });
}

std::int32_t GTTFontFile::horizontalMetrics(std::uint32_t fontHandle, std::uint16_t glyph,
                                            std::uint16_t& advance, std::int16_t& sideBearing)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) {
        return r.horizontalMetrics(fontHandle, glyph, advance, sideBearing);
    });
}

std::int32_t GTTFontFile::verticalMetrics(std::uint32_t fontHandle, std::uint16_t glyph,
                                          std::uint16_t& advance, std::int16_t& sideBearing)
{
    return withReader(reader_, 0, [&](GTrueTypeReader& r) {
        return r.verticalMetrics(fontHandle, glyph, advance, sideBearing);
    });
}

std::int32_t GTTFontFile::glyphImage(std::uint32_t fontHandle, std::int32_t useCache, std::uint16_t glyph,
                                     std::uint16_t value, GDataBuffer*& image, std::int32_t value5,
                                     std::int32_t value6, const GFontInfo& info)
{
    image = nullptr;
    // Lookup, rendering and caching share one hold of the lock, so another handle cannot render
    // the same glyph in between. The calls go to the reader directly, not through this class's own
    // locking methods.
    return withReader(reader_, 0, [&](GTrueTypeReader& r) -> std::int32_t {
        // On a hit the result is the image's length, limited to what a signed 32-bit value can
        // hold.
        if (r.cachedGlyphImage(glyph, image))
            return rwbytes::clampTo<std::int32_t>(image->length());
        const std::int32_t result =
            r.renderGlyph(fontHandle, useCache, glyph, value, image, value5, value6, info);
        // Empty or absent images are not cached, so such a glyph is rendered again next time.
        if (useCache != kCacheBypassed && image && image->length() != 0) {
            // Ownership of the bytes moves into the cache while the caller keeps its buffer
            // object. A null transfer just skips caching, and the rendering result still stands.
            // The null data argument means only the image is handed over.
            if (GDataBuffer* owned = image->transfer())
                r.cacheGlyph(glyph, nullptr, owned);
        }
        return result;
    });
}

std::int32_t GTTFontFile::markForSaving(std::uint32_t session)
{
    if (!reader_)
        return 0;
    {
        // The block ends the reader's lock before the pool is entered. Releasing takes the pool's
        // lock first and then the reader's, so holding the reader here could deadlock.
        const Locked held(*reader_);
        reader_->addSavingSession(session);
    }
    GFontFilePool* pool = pool_ ? pool_ : GFontFilePool::instance();
    return pool ? pool->add(reader_) : 0;
}

std::uint32_t GTTFontFile::binaryStoreSize() const
{
    // Three 32-bit words: version, reader id and change counter, 3 x 4 = 12.
    return GObject::binaryStoreSize() + 12;
}

template <typename Out> void GTTFontFile::saveParts(Out& out) const
{
    GObject::saveGuts(out);
    std::uint32_t id = 0, readerVersion = 0;
    if (reader_) {
        // Both values are read under one lock so that they describe the same state; the stream is
        // written after it is dropped.
        const Locked held(*reader_);
        id = reader_->id();
        readerVersion = reader_->version();
    }
    gstored::put(out, version());
    gstored::put(out, id);
    gstored::put(out, readerVersion);
}

template <typename In> void GTTFontFile::restoreParts(In& in)
{
    GObject::restoreGuts(in);
    if (!gstored::good(in) || !acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    std::uint32_t id = 0, readerVersion = 0;
    if (!gstored::get(in, id) || !gstored::get(in, readerVersion))
        return;
    // The old reader is given up only once all fields have been read, so a truncated stream leaves
    // the handle bound as it was.
    releaseReader();
    pool_ = GFontFilePool::instance();
    // Id 0 is never handed out, so a handle stored without a reader stays
    // without one.
    if (pool_ && id != 0)
        reader_ = pool_->find(id, readerVersion);
}

GSTORED_FORM_DEFINE(GTTFontFile)

int GTTFontFile::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GTTFontFile*>(other);
    if (!o || o->isA() != isA() || !GObject::equalTo(other))
        return 0;
    GTrueTypeReader* a = reader_;
    GTrueTypeReader* b = o->reader_;
    // Besides being quick, this test keeps the code below from locking one reader twice.
    if (a == b)
        return 1;
    if (!a || !b)
        return 0;
    // Two comparisons of the same pair from two threads must not lock in
    // opposite orders.
    GTrueTypeReader* firstLocked = a < b ? a : b;
    GTrueTypeReader* secondLocked = a < b ? b : a;
    const Locked one(*firstLocked);
    const Locked two(*secondLocked);
    // Both guards are still held here, so neither reader can change while their contents are
    // compared.
    return a->equalTo(b);
}
