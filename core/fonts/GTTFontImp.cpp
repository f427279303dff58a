/*
 * Joins a bitmap font implementation to its TrueType font file and prepares glyphs for download.
 * Queries add the font handle and go to the owned GTTFontFile, answering 0 without one.
 * Preparation maps a code to a glyph and has the file read its outline or render it; if
 * remembering is switched on, successes are kept as bits per encoding, in one map for whole glyphs
 * and one for outlines. A mutex guards both maps, and changing the font file clears them because
 * the bits describe the old file.
 */
#include "GTTFontImp.h"

#include "GDataBuffer.h"
#include "GFontFilePool.h"
#include "GStoredFields.h"
#include "GTTFontFile.h"
#include "GTextString.h"
#include "GTrueTypeReader.h"
#include "GUnicodeConverter.h"

#include <algorithm>
#include <utility>

GOBJECT_DEFINE(GTTFontImp)

GTTFontImp::GTTFontImp() noexcept = default;

GTTFontImp::GTTFontImp(std::uint32_t fontHandle, const GFontInfo& info, const GFontRequest& request)
    : GBitmapFontImp(fontHandle, info, request)
{
    // Without a pool no file is attached here, and the font still works as a plain bitmap font.
    if (GFontFilePool* pool = GFontFilePool::instance())
        fontFile_ = pool->fontFileFor(fontHandle);
}

// Only the base part is copied. The font file is owned by one implementation and deleted in its
// destructor, so sharing the pointer would delete it twice.
GTTFontImp::GTTFontImp(const GTTFontImp& other) noexcept : GBitmapFontImp(other) {}

GTTFontImp::~GTTFontImp()
{
    delete std::exchange(fontFile_, nullptr);
}

// Takes ownership of the file, which may be null. Passing the file already held changes nothing;
// without that test it would be deleted while still in use.
void GTTFontImp::setFontFile(GTTFontFile* file)
{
    if (file != fontFile_) {
        delete std::exchange(fontFile_, file);
        forgetPrepared();
    }
}

std::uint32_t GTTFontImp::readTable(std::uint32_t index, std::int32_t useCache, GDataBuffer*& buffer)
{
    buffer = nullptr;
    return fontFile_ ? fontFile_->readTable(fontHandle(), index, useCache, buffer) : 0;
}

std::uint32_t GTTFontImp::readTablePart(std::uint32_t index, std::uint32_t offset, std::int32_t useCache,
                                        std::uint8_t* destination, std::uint32_t length)
{
    return fontFile_ ? fontFile_->readTablePart(fontHandle(), index, offset, useCache, destination, length)
                     : 0;
}

std::uint32_t GTTFontImp::glyphData(std::int32_t useCache, std::uint16_t glyph, GDataBuffer*& buffer)
{
    buffer = nullptr;
    return fontFile_ ? fontFile_->glyphData(fontHandle(), useCache, glyph, buffer) : 0;
}

std::int32_t GTTFontImp::glyphImage(std::int32_t useCache, std::uint16_t glyph, std::uint16_t value,
                                    GDataBuffer*& image, std::int32_t value5, std::int32_t value6,
                                    const GFontInfo& info)
{
    image = nullptr;
    return fontFile_
               ? fontFile_->glyphImage(fontHandle(), useCache, glyph, value, image, value5, value6, info)
               : 0;
}

std::int32_t GTTFontImp::platformGlyphQuery(std::uint16_t code, std::uint16_t value, std::uint32_t value32,
                                            const GFontInfo& info)
{
    return fontFile_ ? fontFile_->platformGlyphQuery(fontHandle(), code, value, value32, info) : 0;
}

std::uint32_t GTTFontImp::glyphOffset(std::uint16_t glyph)
{
    return fontFile_ ? fontFile_->glyphOffset(fontHandle(), glyph) : 0;
}

std::int32_t GTTFontImp::boundingBox(std::int16_t& xMin, std::int16_t& yMin, std::int16_t& xMax,
                                     std::int16_t& yMax)
{
    return fontFile_ ? fontFile_->boundingBox(fontHandle(), xMin, yMin, xMax, yMax) : 0;
}

std::uint16_t GTTFontImp::glyphIndex(std::uint16_t code, std::int32_t encoding)
{
    // The font's vertical flag goes along, so the same code may give different glyphs in a
    // vertical and a horizontal font.
    return fontFile_ ? fontFile_->glyphIndex(fontHandle(), isVertical(), code, encoding) : 0;
}

std::int32_t GTTFontImp::glyphCount(std::uint16_t& count)
{
    return fontFile_ ? fontFile_->glyphCount(fontHandle(), count) : 0;
}

std::int32_t GTTFontImp::typoDescender(std::int16_t& descender)
{
    return fontFile_ ? fontFile_->typoDescender(fontHandle(), descender) : 0;
}

std::int32_t GTTFontImp::horizontalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                           std::int16_t& sideBearing)
{
    return fontFile_ ? fontFile_->horizontalMetrics(fontHandle(), glyph, advance, sideBearing) : 0;
}

std::int32_t GTTFontImp::verticalMetrics(std::uint16_t glyph, std::uint16_t& advance,
                                         std::int16_t& sideBearing)
{
    return fontFile_ ? fontFile_->verticalMetrics(fontHandle(), glyph, advance, sideBearing) : 0;
}

std::uint32_t GTTFontImp::tableSize(std::uint32_t index)
{
    return fontFile_ ? fontFile_->tableSize(fontHandle(), index) : 0;
}

std::uint16_t GTTFontImp::downloadKinds() const
{
    return bitmapGlyphs | trueTypeData;
}

std::int32_t GTTFontImp::isComplete() const
{
    // Without a font file the font counts as incomplete.
    return fontFile_ ? fontFile_->hasRequiredTables(fontHandle()) : 0;
}

void GTTFontImp::markForSaving(std::uint32_t session)
{
    GBitmapFontImp::markForSaving(session);
    // The file's result is dropped: this method has no way to report that the reader could not be
    // entered in a pool.
    if (fontFile_)
        (void)fontFile_->markForSaving(session);
}

std::int32_t GTTFontImp::queryAtCellHeight1(std::int32_t a, std::int32_t b)
{
    return fontFile_ ? fontFile_->queryAtCellHeight1(fontHandle(), height(), a, b) : 0;
}

std::int32_t GTTFontImp::queryAtCellHeight2(std::int32_t a, std::int32_t b)
{
    if (!fontFile_)
        return 0;
    a = ascent();
    return fontFile_->queryAtCellHeight2(fontHandle(), height(), a, b);
}

std::int32_t GTTFontImp::widthsForText(const GTextString& text, Widths& widths)
{
    const std::int32_t e = text.encoding();
    // Widths are measured in Unicode only if the font was requested that way, the text is in an
    // encoding the reader can convert, and a converter exists. In all other cases the text goes to
    // the base as it is.
    if (request().requestValue1 != GTextString::unicodeEncoding || e == 1 ||
        e == GTextString::downloadedFontEncoding || !GTrueTypeReader::convertsToUnicode(e) ||
        !GUnicodeConverter::instance())
        return GBitmapFontImp::widthsForText(text, widths);
    const GTextString unicode(text, GTextString::unicodeEncoding, nullptr);
    return GBitmapFontImp::widthsForText(unicode, widths);
}

std::int32_t GTTFontImp::prepareDownload()
{
    // Preloading is only a head start, so its failure is ignored and the download goes on.
    if (fontFile_)
        (void)fontFile_->preloadTables(fontHandle(), characterSet());
    return 1;
}

std::int32_t GTTFontImp::prepareGlyph(std::uint16_t code, std::int32_t characterSet)
{
    if (!fontFile_)
        return 0;
    // Only whole preparations count here. A code known merely from prepareText has just its
    // outline and still has to go through the reader.
    if (remembersPrepared_ && preparedBefore(code, characterSet))
        return 1;
    const std::uint16_t glyph = glyphIndex(code, characterSet);
    const GFontInfo copied = info();
    const std::int32_t result =
        fontFile_->prepareGlyph(fontHandle(), glyph, code, characterSet, request().requestValue1, copied, 0);
    // Failures are not remembered, so the next request tries the code again.
    if (result && remembersPrepared_)
        rememberPrepared(code, characterSet);
    return result;
}

void GTTFontImp::setRemembersPrepared(bool remember)
{
    // Turning this off also drops what was remembered, so turning it on again starts empty.
    remembersPrepared_ = remember;
    if (!remember)
        forgetPrepared();
}

bool GTTFontImp::preparedBefore(std::uint16_t code, std::int32_t characterSet) const
{
    const std::lock_guard guard(preparedMutex_);
    const auto found = prepared_.find(characterSet);
    // Each encoding has one bit per 16-bit code, in 64-bit words. Code 65 gives word 65 >> 6 = 1
    // and bit 65 & 63 = 1. The shift binds tighter than the mask, so the word is shifted first and
    // its lowest bit tested.
    return found != prepared_.end() && (found->second[code >> 6] >> (code & 63) & 1u) != 0;
}

void GTTFontImp::rememberPrepared(std::uint16_t code, std::int32_t characterSet)
{
    const std::lock_guard guard(preparedMutex_);
    std::vector<std::uint64_t>& codes = prepared_[characterSet];
    // A new map entry starts as an empty vector. It gets its full 1024 words at once, since the
    // lookups index by code without a bounds check.
    if (codes.empty())
        codes.assign(65536 / 64, 0);
    codes[code >> 6] |= std::uint64_t{1} << (code & 63);
}

void GTTFontImp::forgetPrepared()
{
    const std::lock_guard guard(preparedMutex_);
    prepared_.clear();
    outlined_.clear();
}

// Prepares the 224 codes from 32 to 255. One failure makes the result 0, but the remaining codes
// are still tried.
std::int32_t GTTFontImp::prepareRange(std::uint16_t kinds, std::int32_t characterSet)
{
    if (!(kinds & trueTypeData))
        return 1;
    std::int32_t result = 1;
    for (std::uint32_t code = 32; code <= 255; ++code)
        if (!prepareGlyph(static_cast<std::uint16_t>(code), characterSet))
            result = 0;
    return result;
}

// Neither consults nor updates the remembered codes; prepareText does both around it.
std::int32_t GTTFontImp::prepareOutline(std::uint16_t code, std::int32_t encoding)
{
    if (!fontFile_)
        return 0;
    const std::uint16_t glyph = glyphIndex(code, encoding);
    const GFontInfo copied = info();
    // Render argument 0: the outline (and its components) only.
    return fontFile_->prepareGlyph(fontHandle(), glyph, code, 0, request().requestValue1, copied, 0);
}

std::int32_t GTTFontImp::prepareText(const GTextString& text, std::uint16_t kinds)
{
    // A back-end sending TrueType data reads outlines only; an image is
    // rendered when one is asked for (glyphImage), and fails there.
    if (!(kinds & trueTypeData))
        return 1;
    const std::int32_t encoding = text.encoding();
    // With remembering off, every character is prepared again, repeated ones included.
    if (!remembersPrepared_) {
        std::int32_t result = 1;
        for (std::uint32_t i = 0; i < text.length(); ++i)
            if (!prepareOutline(text.codeAt(i), encoding))
                result = 0;
        return result;
    }
    // One look at what was prepared before for the whole text: a code
    // prepared whole (rendered) has its outline too. Every character of
    // every run comes here: the codes are read in place, as codeAt reads
    // them (0 past the codes).
    std::vector<std::uint16_t> missing;
    {
        const std::lock_guard guard(preparedMutex_);
        const auto whole = prepared_.find(encoding);
        const auto outlines = outlined_.find(encoding);
        // These pointers reach into the maps' vectors and hold only under this lock, since
        // forgetPrepared may free them from another thread. They must not be used past this block.
        const std::uint64_t* wholeBits = whole != prepared_.end() ? whole->second.data() : nullptr;
        const std::uint64_t* outlineBits = outlines != outlined_.end() ? outlines->second.data() : nullptr;
        // Outlines first: what text commands prepare.
        const auto check = [&](std::uint16_t code) {
            const std::uint64_t bit = std::uint64_t{1} << (code & 63);
            // A null bit array means nothing was prepared for the encoding. Bits are set only
            // after the scan, so a new code occurring twice in the text is listed twice.
            if (!(outlineBits && (outlineBits[code >> 6] & bit)) && !(wholeBits && (wholeBits[code >> 6] & bit)))
                missing.push_back(code);
        };
        const auto collect = [&](const auto* codes, std::uint32_t count) {
            const std::uint32_t n = text.length();
            // The text's length can exceed the codes its buffer holds. With length 5 and 3 codes,
            // the last two characters are checked as code 0.
            const std::uint32_t held = std::min(n, count);
            for (std::uint32_t i = 0; i < held; ++i)
                check(codes[i]);
            for (std::uint32_t i = held; i < n; ++i)
                check(0);
        };
        // One-byte and two-byte codes share the same loop through the generic lambda. If no
        // matching buffer exists, the count of 0 turns every character into code 0 and the null
        // pointer is never read.
        if (const auto* bytes = text.codeSize() == 1 ? text.bytes() : nullptr)
            collect(bytes->data(), bytes->count());
        else if (const auto* words = text.codeSize() == 2 ? text.words() : nullptr)
            collect(words->data(), words->count());
        else
            collect(static_cast<const std::uint16_t*>(nullptr), 0);
    }
    std::int32_t result = 1;
    for (const std::uint16_t code : missing) {
        // Runs without the mutex, so slow reader work does not block other threads' lookups.
        // Another thread may prepare the same code meanwhile; setting its bit twice changes
        // nothing.
        if (!prepareOutline(code, encoding)) {
            result = 0;
            continue;
        }
        const std::lock_guard guard(preparedMutex_);
        std::vector<std::uint64_t>& codes = outlined_[encoding];
        if (codes.empty())
            codes.assign(65536 / 64, 0);
        codes[code >> 6] |= std::uint64_t{1} << (code & 63);
    }
    return result;
}

std::uint32_t GTTFontImp::binaryStoreSize() const
{
    const StoreSizeScope sizes(this);
    // The 4 bytes are the version word, followed by the font file's own record, in the order
    // saveParts writes them.
    return GBitmapFontImp::binaryStoreSize() + 4 + RWCollectable::recordStoreSize(fontFile_);
}

template <typename Out> void GTTFontImp::saveParts(Out& out) const
{
    GBitmapFontImp::saveGuts(out);
    gstored::put(out, version());
    out << static_cast<const RWCollectable*>(fontFile_);
}

template <typename In> void GTTFontImp::restoreParts(In& in)
{
    GBitmapFontImp::restoreGuts(in);
    if (!gstored::good(in) || !acceptVersion(in, version(), OnFailedRead::refuse))
        return;
    // Goes through setFontFile so that the previous file is deleted and the codes remembered for
    // it are forgotten. A refused version returns earlier and keeps the old file.
    setFontFile(GClassRegistration::restoreAs<GTTFontFile>(in));
}

GSTORED_FORM_DEFINE(GTTFontImp)

int GTTFontImp::equalTo(const GObject* other) const
{
    if (other == this)
        return 1;
    const auto* o = dynamic_cast<const GTTFontImp*>(other);
    if (!o || o->isA() != isA() || !GBitmapFontImp::equalTo(other))
        return 0;
    // Covers the same file and also two fonts that both have none. With only one file missing, the
    // next line answers 0 before the null pointer could be used.
    if (fontFile_ == o->fontFile_)
        return 1;
    return fontFile_ && o->fontFile_ && fontFile_->equalTo(o->fontFile_) ? 1 : 0;
}
